#!/usr/bin/env bash
# Usage: scripts/check-deps.sh BUILD_DIR
#
# Checks, after configuring, that a fresh Debian machine gets everything this build used from
# scripts/install-deps.sh. It maps every file the build found to the Debian package that holds it (dpkg -S):
#   - the CMake package files (the *_DIR entries of CMakeCache.txt),
#   - the pkg-config files of the modules checked (and of the modules they require),
#   - the libraries on the link lines,
#   - the compilers, the build program, pkg-config and cmake,
# and fails when a package is neither in the install list (scripts/install-deps.sh --list) nor pulled in by one
# that is through Depends or Pre-Depends (Recommends do not count: the list is installed without them).
#
# VELENTOR_DEPS_WITHOUT="pkg ..." leaves those packages out of the list (to see the check catch a gap);
# VELENTOR_DEPS_VERBOSE=1 prints every file with its package.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "Usage: $0 BUILD_DIR   (a configured build folder, holding CMakeCache.txt)" >&2
  exit 2
fi
build_dir="$(cd "$1" && pwd)"
cache="$build_dir/CMakeCache.txt"
root="$(cd "$(dirname "$0")/.." && pwd)"
for tool in dpkg-query apt-cache; do
  command -v "$tool" >/dev/null || { echo "check-deps: $tool is missing (not a Debian system?)" >&2; exit 2; }
done

cache_value() { # KEY -> the value of KEY:TYPE=VALUE in the cache, or nothing
  sed -n "s/^$1:[A-Z]*=//p" "$cache" | head -n 1
}

# --- What the build used: "path<TAB>what" lines -------------------------------------------------------------
used=()
add() { [ -e "$1" ] && used+=("$1"$'\t'"$2"); return 0; }

while IFS='=' read -r key dir; do
  name="${key%_DIR:PATH}"
  lower="$(echo "$name" | tr '[:upper:]' '[:lower:]')"
  for f in "$dir/${name}Config.cmake" "$dir/${lower}-config.cmake"; do
    if [ -f "$f" ]; then add "$f" "CMake package $name"; break; fi
  done
done < <(grep -E '^[A-Za-z0-9_.+-]+_DIR:PATH=/' "$cache")

pc_seen=" "
add_pc() { # MODULE: its .pc file and those of the modules it requires
  local mod="$1" path req
  case "$pc_seen" in *" $mod "*) return 0 ;; esac
  pc_seen+="$mod "
  path="$(pkg-config --path "$mod" 2>/dev/null)" || { echo "check-deps: pkg-config does not know $mod" >&2; return 0; }
  add "$path" "pkg-config module $mod"
  for req in $(pkg-config --print-requires --print-requires-private "$mod" 2>/dev/null | awk '{print $1}'); do
    add_pc "$req"
  done
}
while read -r mod; do
  [ -n "$mod" ] && add_pc "$mod"
done < <(sed -n 's/^[A-Za-z0-9_]*_MODULE_NAME:INTERNAL=//p' "$cache" | tr ';' '\n')
while IFS='=' read -r key lib; do
  add "$lib" "library of pkg-config ${key#pkgcfg_lib_}"
done < <(grep -E '^pkgcfg_lib_[^:]*:FILEPATH=/' "$cache" | sed 's/:FILEPATH=/=/')

compiler="$(cache_value CMAKE_CXX_COMPILER)"
link_words=()
if [ -f "$build_dir/build.ninja" ]; then
  mapfile -t link_words < <(sed -n 's/^ *LINK_LIBRARIES = //p' "$build_dir/build.ninja" | tr ' ' '\n' | sort -u)
else
  mapfile -t link_words < <(find "$build_dir" -name link.txt -exec cat {} + | tr ' ' '\n' | sort -u)
fi
for word in "${link_words[@]}"; do
  case "$word" in
    "$build_dir"/* | "$root"/*) ;;
    /*.so | /*.so.* | /*.a) add "$word" "linked library" ;;
    -l*)
      lib="$("$compiler" -print-file-name="lib${word#-l}.so" 2>/dev/null || true)"
      case "$lib" in /*) add "$lib" "linked library $word" ;; esac
      ;;
  esac
done

for key in CMAKE_C_COMPILER CMAKE_CXX_COMPILER CMAKE_MAKE_PROGRAM PKG_CONFIG_EXECUTABLE CMAKE_COMMAND; do
  value="$(cache_value "$key")"
  [ -n "$value" ] && add "$value" "program $key"
done

# --- Which package holds each file ------------------------------------------------------------------------
# A path is tried as it is (a -dev package's symlink), then resolved; each also under the other half of the
# merged /usr (dpkg knows libc's files as /lib/..., while the build sees /usr/lib/...).
candidates() {
  local p real
  real="$(realpath -e "$1")"
  for p in "$1" "$real"; do
    echo "$p"
    case "$p" in
      /usr/lib/* | /usr/bin/* | /usr/sbin/*) echo "${p#/usr}" ;;
      /lib/* | /lib64/* | /bin/* | /sbin/*) echo "/usr$p" ;;
    esac
  done
}
declare -A owner=()
all_candidates=()
for entry in "${used[@]}"; do
  mapfile -t -O "${#all_candidates[@]}" all_candidates < <(candidates "${entry%%$'\t'*}")
done
while IFS= read -r line; do
  case "$line" in diversion*) continue ;; esac
  pkgs="${line%%: /*}"
  path="/${line#*: /}"
  owner["$path"]="$(echo "$pkgs" | sed 's/:[a-z0-9]*//g; s/,/ /g')"
done < <(printf '%s\n' "${all_candidates[@]}" | sort -u | xargs -r dpkg-query -S 2>/dev/null || true)

# --- What the install list brings -------------------------------------------------------------------------
mapfile -t listed < <("$root/scripts/install-deps.sh" --list)
if [ -n "${VELENTOR_DEPS_WITHOUT:-}" ]; then
  kept=()
  for p in "${listed[@]}"; do
    case " $VELENTOR_DEPS_WITHOUT " in *" $p "*) echo "check-deps: leaving out $p (VELENTOR_DEPS_WITHOUT)" ;; *) kept+=("$p") ;; esac
  done
  listed=("${kept[@]}")
fi
declare -A is_installed=()
while read -r p status; do
  [ "$status" = "install ok installed" ] && is_installed["${p%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${listed[@]}" 2>/dev/null || true)
installed=()
for p in "${listed[@]}"; do
  if [ -n "${is_installed[$p]:-}" ]; then
    installed+=("$p")
  else
    echo "check-deps: $p is listed but not installed here; what it would pull in is not counted" >&2
  fi
done
declare -A brought=()
while IFS= read -r p; do
  brought["${p%%:*}"]=1
done < <(apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces --no-enhances \
           --recurse --installed "${installed[@]}" 2>/dev/null | grep -v '^ ' | tr -d '<>')

# --- Verdict ----------------------------------------------------------------------------------------------
failures=0
declare -A packages_used=()
for entry in "${used[@]}"; do
  path="${entry%%$'\t'*}"
  what="${entry#*$'\t'}"
  pkgs=""
  while IFS= read -r c; do
    if [ -n "${owner[$c]:-}" ]; then pkgs="${owner[$c]}"; break; fi
  done < <(candidates "$path")
  if [ -z "$pkgs" ]; then
    echo "MISSING: $path ($what) belongs to no Debian package; a fresh machine will not have it" >&2
    failures=$((failures + 1))
    continue
  fi
  [ -n "${VELENTOR_DEPS_VERBOSE:-}" ] && echo "  $path ($what): $pkgs"
  ok=false
  for p in $pkgs; do
    if [ -n "${brought[$p]:-}" ]; then ok=true; packages_used["$p"]=1; fi
  done
  if ! $ok; then
    echo "MISSING: $path ($what) comes from $pkgs, which scripts/install-deps.sh neither installs nor pulls in" >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "check-deps: $failures file(s) the build used would be missing on a fresh machine; add their packages" \
       "to scripts/install-deps.sh" >&2
  exit 1
fi
echo "check-deps: all ${#used[@]} files the build used come from ${#packages_used[@]} packages that" \
     "scripts/install-deps.sh installs or pulls in."
