#pragma once

#include <QDate>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace velentor::store {
class Connection;
class Query;
} // namespace velentor::store

// The rules of the analysis filters (laboratory kinds and densitometry): which rows, which columns, what is charted.
namespace velentor::analysis {

// Whole days of the filter's two dates, as the Дата column compares them.
struct DayRange
{
    int from = 0;
    int to = 0;
};

// The texts the filters refuse with.
QString toBeforeFromText(); // a to-date before the from-date
QString pickPersonText();   // refresh pressed before any person was picked

// The days of the two dates, or nothing when the to-date lies before the from-date.
std::optional<DayRange> dayRange(const QDate& from, const QDate& to);

// A picked indicator enters SQL only as one of the table's real column names, quoted; any other name fails with
// the store's error.
QString admittedColumn(store::Connection& connection, const QString& table, const QString& column);

// The column lists of the views: the person view holds every column, the indicator views their few.
QString personViewColumns();
QString labIndicatorColumns(const QString& admitted);          // Дата, Пол and the indicator
QString densitometryIndicatorColumns(const QString& admitted); // Дата and the indicator
// The filter's statement; it binds :name, :from and :to. The picked name selects exactly that person (letter case
// included, as the picker lists the names): a name that begins another's never draws in the other's rows, and the
// empty entry of the picker selects the rows without a name.
QString filterSql(const QString& columns, const QString& table);
// Reopens query with the rows of table whose Имя is person, within the days, in date order.
void openFiltered(store::Query& query, const QString& columns, const QString& table, const QString& person,
                  const DayRange& days);
// Reopens query with sql (the whole table).
void reopenWhole(store::Query& query, const QString& sql);

QString countText(int records);
QString labChartTitle(const QString& indicator, const QString& person);
QString densitometryChartTitle(const QString& indicator, const QString& person);

// One point per row whose value is not 0 (an empty cell reads 0), in row order; the last row stays current.
QList<QPointF> indicatorPoints(store::Query& query, const QString& indicator);

} // namespace velentor::analysis
