#pragma once

#include "report.h"

#include <QString>

namespace velentor::store {
class Connection;
}

namespace velentor::exports {

// Draws the report as an A4 PDF in Russian: a header (person, period, date made), per analysis kind a table of the
// indicators with values in the period (date, value, the person's reference range, the flag) and a chart of each
// indicator out of range at least once or asked for (densitometry T-scores with their classification lines), then
// the journal sections as lists. Text stays real text (DejaVu Sans, embedded as a subset), long tables continue on
// the next page under their heading row, and a period without any of the person's rows gives a page that says so.
// The file is written under a temporary name (mode 0600) and renamed into place; a failure throws ExportError with
// the reason and leaves no file behind. Needs a QGuiApplication (fonts); throws ExportError without one.
void writeReportPdf(const QString& path, const ReportData& data);

// gatherReport and writeReportPdf in one.
void writeReport(const store::Connection& connection, const ReportRequest& request, const QString& path);

} // namespace velentor::exports
