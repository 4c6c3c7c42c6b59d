#pragma once

#include <QDate>
#include <QString>

namespace velentor::bench {

// The measured side of the open-format items, in a child process (see children.h):
//   report: the report for the doctor of one person over the dates, written --repeat times (RESULT report_s …);
//   csv:    every table of the database as CSV into <dir>/../work/csv-ours (RESULT csv_s, csv_bytes).
int openFormatsChild(const QString& mode, const QString& dir, int repeat, const QString& person, const QDate& from,
                     const QDate& to);

struct Settings;
// Items 7 and 8: the report for the doctor (the lifetime database's person over the last two years and over the
// whole history, the stress database's busiest person over the whole history) against the same rows read by bare
// SQL, and
// the CSV export of the stress database against the sqlcipher shell writing the same tables.
void itemReport(const Settings& s, const QString& lifetime, const QString& stress);
void itemCsv(const Settings& s, const QString& folder);

} // namespace velentor::bench
