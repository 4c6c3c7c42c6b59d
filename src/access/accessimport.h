#pragma once

// Converting an Access file into a new Velentor database: every table and row (keys kept), Access's own tables
// left out, the tables the program needs and the file lacks created empty, everything checked before the new file
// is put in place. The report says per table what was read, written, created, named or left out.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace velentor::access {

class AccessFile;

struct TableReport
{
    QString name;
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
    bool encrypted = false; // the new file has a password
    QList<TableReport> tables;
    QStringList leftOut; // Access's own tables, and anything else not converted, each with the reason
    qint64 rowsWritten() const;
    QString text() const; // the report as the user reads it
};

struct ImportOptions
{
    // Called as rows are written: rows so far, rows in all (at most about 200 calls).
    std::function<void(qint64 done, qint64 total)> progress;
    // Where the report goes as a text file (mode 0600); empty: nowhere. It is written only when the new database is.
    QString reportPath;
};

// The total number of rows the conversion copies.
qint64 rowsToImport(const AccessFile& source);

// Builds `target` (which must not exist) from the open Access file; `password` is the new file's (empty: a plain
// file). Throws AccessError or store::StoreError with a Russian message naming the file; nothing is left behind
// then. When only the report file cannot be written, the database stays and the returned `reportProblem` says why.
struct ImportResult
{
    ImportReport report;
    QString reportProblem;
};
ImportResult importAccess(AccessFile& source, const QString& target, const QString& password,
                          const ImportOptions& options = {});

// "<target without its extension>-импорт.txt" beside the target.
QString defaultReportPath(const QString& target);

} // namespace velentor::access
