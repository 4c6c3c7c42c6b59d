#pragma once

// Converting an Access file into a new Velentor database: every table and row (keys kept), Access's own tables
// left out, the tables the program needs and the file lacks created empty, everything checked before the new file
// is put in place. The report says per table what was read, written, created, named or left out, and every value
// that arrived otherwise than as stored.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace velentor::access {

class AccessFile;

struct TableReport
{
    QString name;
    qint64 rowsStored = 0; // as the table's definition in the Access file counts them
    qint64 rowsRead = 0;
    qint64 rowsWritten = 0;
    bool created = false; // not in the Access file: created empty with the standard columns
    QStringList notes;    // in Russian: what is named about the table (too few columns, text holding numbers, …)
};

struct ImportReport
{
    QString source;
    QString target;
    QString formatName;
    bool sourceHadPassword = false;
    bool encrypted = false;       // the new file has a password
    bool noProgramTables = false; // the Access file holds none of the program's tables
    QList<TableReport> tables;
    QStringList leftOut; // Access's own tables, linked tables, anything else not converted, each with the reason
    qint64 rowsWritten() const;
    QString text() const; // the report as the user reads it
};

struct ImportOptions
{
    // Called as rows are written: rows so far, rows in all (at most about 200 calls).
    std::function<void(qint64 done, qint64 total)> progress;
    // Where the report goes as a text file (mode 0600); empty: nowhere. It is written only when the new database
    // is. An existing file there is replaced only when `replaceReport` is set; otherwise, when `reportMayMove` is
    // set, the report takes the next free name («NAME (2).txt»), and else it is not written (reportProblem).
    QString reportPath;
    bool replaceReport = false;
    bool reportMayMove = false;
};

// The total number of rows the conversion copies, as the tables' definitions count them.
qint64 rowsToImport(const AccessFile& source);

// True when `name` is one of the program's tables (as the conversion matches them: letter case ignored).
bool isProgramTable(const QString& name);

// Builds `target` (which must not exist) from the open Access file; `password` is the new file's (empty: a plain
// file). Throws AccessError or store::StoreError with a Russian message naming the user's files; nothing is left
// behind then. When only the report file cannot be written, the database stays and `reportProblem` says why.
struct ImportResult
{
    ImportReport report;
    QString reportFile; // where the report was written; empty when nowhere
    QString reportProblem;
};
ImportResult importAccess(AccessFile& source, const QString& target, const QString& password,
                          const ImportOptions& options = {});

// "<target without its extension>-импорт.txt" beside the target.
QString defaultReportPath(const QString& target);
// The path itself when nothing is there, else the first free of «NAME (2).EXT», «NAME (3).EXT», …
QString freeReportPath(const QString& wanted);

} // namespace velentor::access
