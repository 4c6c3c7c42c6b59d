#pragma once

// The reader's parts, shared by reader.cpp and the files that read one kind of table.

#include "reportdata.h"
#include "request.h"

#include <QString>

namespace velentor::store {
class Connection;
class Statement;
} // namespace velentor::store

namespace velentor::report::detail {

// The period as day serials: from the start of the from-day up to (not including) the day after the to-day, so
// entries stamped with a time of day on the last day are in.
struct Period
{
    double from = 0;
    double until = 0;
};

int columnOf(const store::Statement& st, const QString& name);
// Whether the table is there with a `Дата` column and, when byPerson, an `Имя` column.
bool tableUsable(const store::Connection& connection, const QString& table, bool byPerson);

ReportAnalysis gatherAnalysis(const store::Connection& connection, const ReportRequest& request, const Period& period,
                              ReportSection section, const ReportProgress& progress);

ReportJournal gatherJournal(const store::Connection& connection, const ReportRequest& request, const Period& period,
                            ReportSection section, const QStringList& family);

} // namespace velentor::report::detail
