#pragma once

#include "reportdata.h"
#include "request.h"

#include <QString>

namespace velentor::store {
class Connection;
}

namespace velentor::report {

// Draws the report as an A4 PDF in Russian: page 1 a summary alone (person, sex, period; per analysis kind the
// latest examination, the indicators out of range at their latest value with the previous one, those that moved out
// of or back into range; the densitometry class per site; the reminders still to do; the person's recent medications
// and visits), then per kind a dynamics table, the charts of the indicators that need a look, and the journals'
// entries whole. Text stays real text (DejaVu Sans, embedded as a subset), long tables continue on the next page
// under their heading row, and nothing stands alone at a page's foot. The file is written under a temporary name
// (mode 0600) and renamed into place; a failure throws exports::ExportError with the reason and leaves no file
// behind. Needs a QGuiApplication (fonts); throws exports::ExportError without one.
void writeReportPdf(const QString& path, const ReportData& data, const ReportProgress& progress = {});

// The titles of the charts the report draws, in their order («БАК: Глюкоза», «Денситометрия, T-критерий: …»).
QStringList reportChartTitles(const ReportData& data);

// gatherReport and writeReportPdf in one. Progress runs from 0 to 1 over both.
void writeReport(const store::Connection& connection, const ReportRequest& request, const QString& path,
                 const ReportProgress& progress = {});

} // namespace velentor::report
