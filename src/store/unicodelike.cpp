#include "unicodelike.h"

#include "sqlite.h"

#include <QList>

#include <memory>
#include <string>

namespace velentor::store {

namespace {

std::u32string codePoints(const QString& s)
{
    const QList<uint> ucs4 = s.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// One step of a pattern once its escapes are resolved.
struct Token
{
    enum Kind { AnyRun, AnyOne, Literal } kind;
    char32_t ch = 0;
};

bool tokenize(const std::u32string& pattern, std::optional<char32_t> escape, QList<Token>* tokens)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (escape && c == *escape) {
            if (++i == pattern.size())
                return false; // a trailing escape character escapes nothing: no match at all
            tokens->append(Token{Token::Literal, pattern[i]});
        } else if (c == U'%') {
            if (tokens->isEmpty() || tokens->last().kind != Token::AnyRun) // runs of '%' are one
                tokens->append(Token{Token::AnyRun});
        } else if (c == U'_') {
            tokens->append(Token{Token::AnyOne});
        } else {
            tokens->append(Token{Token::Literal, c});
        }
    }
    return true;
}

// Wildcard matching with one backtracking point: on a mismatch, the latest '%' takes one more character. That
// suffices, since a later '%' can absorb whatever an earlier one would have.
bool matchTokens(const QList<Token>& pattern, const std::u32string& text)
{
    qsizetype p = 0, starP = -1;
    std::size_t t = 0, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p].kind == Token::AnyRun) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p].kind == Token::AnyOne || pattern[p].ch == text[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == Token::AnyRun)
        ++p;
    return p == pattern.size();
}

// A pattern ready for matching: folded, split into code points and its escapes resolved.
struct PreparedPattern
{
    bool matchesNothing = false; // it ends in the escape character
    QList<Token> tokens;
};

PreparedPattern preparePattern(const QString& pattern, std::optional<char32_t> escape)
{
    // Folding maps each code point to one code point, so the escape folds on its own the same way.
    if (escape)
        escape = QChar::toCaseFolded(*escape);
    PreparedPattern prepared;
    prepared.matchesNothing = !tokenize(codePoints(pattern.toCaseFolded()), escape, &prepared.tokens);
    return prepared;
}

bool matches(const PreparedPattern& pattern, const QString& text)
{
    return !pattern.matchesNothing && matchTokens(pattern.tokens, codePoints(text.toCaseFolded()));
}

QString text(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void deletePrepared(void* pattern)
{
    delete static_cast<PreparedPattern*>(pattern);
}

// Kept on the escape argument: only whether it is still there matters.
char escapeKept = 0;

void likeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // like(pattern, value[, escape]) is what "value LIKE pattern [ESCAPE escape]" calls. As in SQLite, a NULL
    // anywhere gives NULL.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    // The engine's guard against patterns whose matching would take very long.
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    if (patternBytes > sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    // A filter matches one pattern against every row: the engine keeps what is attached to an argument that stays
    // the same through the statement (a literal or a bound parameter) and drops it after each row otherwise. The
    // prepared pattern depends on the escape too, so it is reused only while the escape's mark is kept as well.
    const auto* kept = static_cast<const PreparedPattern*>(sqlite3_get_auxdata(context, 0));
    if (kept && (argc == 2 || sqlite3_get_auxdata(context, 2) != nullptr)) {
        sqlite3_result_int(context, matches(*kept, text(argv[1])) ? 1 : 0);
        return;
    }
    std::optional<char32_t> escape;
    if (argc == 3) {
        const std::u32string e = codePoints(text(argv[2]));
        if (e.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.front();
    }
    auto prepared = std::make_unique<PreparedPattern>(preparePattern(text(argv[0]), escape));
    sqlite3_result_int(context, matches(*prepared, text(argv[1])) ? 1 : 0);
    // Attached last: the engine may free the pattern before sqlite3_set_auxdata returns.
    sqlite3_set_auxdata(context, 0, prepared.release(), &deletePrepared);
    if (argc == 3)
        sqlite3_set_auxdata(context, 2, &escapeKept, nullptr);
}

} // namespace

bool unicodeLike(const QString& pattern, const QString& text, std::optional<char32_t> escape)
{
    return matches(preparePattern(pattern, escape), text);
}

int registerUnicodeLike(sqlite3* db)
{
    for (int args : {2, 3}) {
        const int rc = sqlite3_create_function_v2(db, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                  &likeFunction, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace velentor::store
