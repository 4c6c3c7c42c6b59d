#pragma once

#include <QString>

#include <optional>

namespace velentor::store {
class StoreError;
}

namespace velentor::tools {

// Exit codes of velentor-db.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the command failed or check found a problem
constexpr int kExitUsage = 2;

// Each command takes the arguments after its name and reads them with parseOptions (options.h).
int commandCreate(const QStringList& args, bool withDemoData);
int commandCheck(const QStringList& args);
int commandPasswd(const QStringList& args);
// report FILE --person NAME [--from D] [--to D | --all] [--kinds LIST] [--chart NAME]... -o OUT.pdf
int commandReport(const QStringList& args);
// export FILE DIR [--replace]
int commandExport(const QStringList& args);
// import [--progress] [--report-file PATH] ACCESS_FILE NEW_FILE, or import --check ACCESS_FILE; exit 3 when the
// Access password is missing or wrong.
int commandImport(const QStringList& args);

// import-results FILE SHEET --person NAME --kind KIND [--date D] [--sex м|ж] [--write]: a laboratory's sheet read
// and printed; one examination written only with --write; a sheet of another kind refused with exit 1.
int commandImportResults(const QStringList& args);

// Says what is wrong with the call on stderr, with a pointer to the help; returns kExitUsage.
int usageError(const QString& message);

// The password of an existing file, or nothing (after saying why) when the file is missing or none was given.
std::optional<QString> passwordOfExisting(const QString& file);

void printOut(const QString& text);
void printErr(const QString& text);
// A store failure in Russian; the database engine's own English words, where the message carries them, follow on a
// line of their own, marked as such.
void printStoreError(const store::StoreError& e);

} // namespace velentor::tools
