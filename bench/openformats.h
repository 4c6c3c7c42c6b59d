#pragma once

#include <QDate>
#include <QString>

namespace velentor::bench {

// The measured side of the open-format items, in a child process (see children.h):
//   report: the report for the doctor of one person over the dates, written --repeat times (RESULT report_s …);
//   csv:    every table of the database as CSV into <dir>/../work/csv-ours (RESULT csv_s, csv_bytes).
int openFormatsChild(const QString& mode, const QString& dir, int repeat, const QString& person, const QDate& from,
                     const QDate& to);

} // namespace velentor::bench
