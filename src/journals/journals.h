#pragma once

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

namespace velentor::store {
class Query;
}

// The journal pages' work on their queries; the pages show what these return or report.
namespace velentor::journals {

using Clock = std::function<QDateTime()>;

// Inserts one row, lets fill set its texts, stamps Дата with moment and posts it, so the row is on disk at once.
// Returns the text to show: "Введено.", or on a failure failurePrefix and the failure's message; the failed row is
// left pending in the query to be posted again or cancelled from the navigator bar.
QString enterRow(store::Query& query, const std::function<void(store::Query&)>& fill, const QDateTime& moment,
                 const QString& failurePrefix);

// Reloads query with the rows of table whose column contains the typed text (a bound LIKE pattern), newest first.
void findContaining(store::Query& query, const QString& table, const QString& column, const QString& typed);

// The title of the volume chart: after the place (Где) of the findings' current row.
QString volumeChartTitle(store::Query& findings);
// The title of the volume chart of every finding, before any search.
QString allVolumesChartTitle();
// The non-zero volumes (Объём) of the rows against their Дата, in date order whatever the rows' order. Visits
// every row; the last one is current afterwards.
QList<QPointF> volumePoints(store::Query& findings);

} // namespace velentor::journals
