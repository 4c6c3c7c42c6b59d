#pragma once

#include <QString>

#include <optional>

namespace velentor::tools {

// Exit codes of velentor-db.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the command failed or check found a problem
constexpr int kExitUsage = 2;

int commandCreate(const QString& file, bool withDemoData);
int commandCheck(const QString& file);
int commandPasswd(const QString& file);
// report FILE --person NAME [--from D] [--to D] [--kinds LIST] [--chart NAME]... -o OUT.pdf (args after "report")
int commandReport(const QStringList& args, const QString& usage);
int commandExport(const QString& file, const QString& folder);
// import [--progress] [--report-file PATH] ACCESS_FILE NEW_FILE, or import --check ACCESS_FILE (args after "import");
// exit 3 when the Access password is missing or wrong.
int commandImport(const QStringList& args);

// The password of an existing file, or nothing (after saying why) when the file is missing or none was given.
std::optional<QString> passwordOfExisting(const QString& file);

void printOut(const QString& text);
void printErr(const QString& text);

} // namespace velentor::tools
