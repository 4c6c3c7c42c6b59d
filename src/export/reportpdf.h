#pragma once

#include "report.h"

#include <QString>

namespace velentor::store {
class Connection;
}

namespace velentor::exports {

// Draws the report as an A4 PDF in Russian: page 1 a summary alone (person, sex, period; per analysis kind the
// indicators out of range at their latest value with the previous one and the direction, those that moved out of or
// back into range; the densitometry class per site; upcoming reminders; the family's recent medications and visits),
// then per kind a dynamics table (indicators as rows, examinations as columns, newest on the left, out-of-range
// cells in colour and with ↑/↓), small charts two to a row (indicators out of range at their latest value or asked
// for; one T-score chart per densitometry site group), then the journal sections as lists. Text stays real text (DejaVu
// Sans, embedded as a subset), long tables continue on the next page under their heading row, and a period without any
// of the person's rows gives a page that says so. The file is written under a temporary name (mode 0600) and renamed
// into place; a failure throws ExportError with the reason and leaves no file behind. Needs a QGuiApplication (fonts);
// throws ExportError without one.
void writeReportPdf(const QString& path, const ReportData& data, const ReportProgress& progress = {});

// gatherReport and writeReportPdf in one.
// Progress runs from 0 to 1 over both.
void writeReport(const store::Connection& connection, const ReportRequest& request, const QString& path,
                 const ReportProgress& progress = {});

} // namespace velentor::exports
