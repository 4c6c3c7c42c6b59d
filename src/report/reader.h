#pragma once

#include "reportdata.h"
#include "request.h"

#include <QDate>
#include <QStringList>

namespace velentor::store {
class Connection;
}

namespace velentor::report {

// Reads what the request asks for. Reversed dates throw exports::ExportError with reversedDatesMessage(); an empty
// name or an invalid date throws it too; a failure of the store throws store::StoreError.
// The data kept per analysis kind is bounded (the table's columns, a chart's points), whatever the rows read.
ReportData gatherReport(const store::Connection& connection, const ReportRequest& request,
                        const ReportProgress& progress = {});

// The earliest date among the person's rows of the chosen sections (every row of a journal without names);
// invalid when there is none. The from-date of a whole history.
QDate earliestReportDate(const store::Connection& connection, const QString& person,
                         const QList<ReportSection>& sections);

// Every name of the tables that keep names (the analyses and the reminders), each once, in the reader's
// alphabetical order; no empty or blank name.
QStringList personNames(const store::Connection& connection);

} // namespace velentor::report
