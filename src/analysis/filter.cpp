/*
 * Narrows an analysis table to one person and a span of days, and turns the resulting rows into
 * chart points. The dates pass through dayRange and a picked indicator through admittedColumn;
 * openFiltered then puts the column list into filterSql, binds person and days and opens the
 * query, which indicatorPoints can walk. Table and column names enter the SQL as text, the person
 * and the days only as parameters.
 */
#include "filter.h"

#include "chartpoint.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/storeerror.h"

namespace velentor::analysis {

QString toBeforeFromText()
{
    return QStringLiteral("Не бывает чтобы \"с\" было меньше \"до\" !");
}

QString pickPersonText()
{
    return QStringLiteral("Выберите имя в списке \"По имени:\".");
}

std::optional<DayRange> dayRange(const QDate& from, const QDate& to)
{
    const DayRange days{store::dayserial::wholeDay(store::dayserial::fromDate(from)),
                        store::dayserial::wholeDay(store::dayserial::fromDate(to))};
    // Equal dates pass and give a range of one day.
    if (days.to < days.from)
        return std::nullopt;
    return days;
}

QString admittedColumn(store::Connection& connection, const QString& table, const QString& column)
{
    // The name returned is the table's own, quoted, and the comparison minds letter case.
    for (const store::ColumnInfo& c : connection.columns(table))
        if (c.name == column)
            return store::quoteIdentifier(c.name);
    throw store::StoreError(QStringLiteral("В таблице «%1» нет столбца «%2».").arg(table, column));
}

QString personViewColumns()
{
    return QStringLiteral("*");
}

QString labIndicatorColumns(const QString& admitted)
{
    return QStringLiteral("Дата, Пол, ") + admitted;
}

QString densitometryIndicatorColumns(const QString& admitted)
{
    return QStringLiteral("Дата, ") + admitted;
}

QString filterSql(const QString& columns, const QString& table)
{
    // BETWEEN includes both ends, so from and to both 45000 still select the rows dated 45000. The
    // column list is inserted as it stands, so an indicator in it must already be quoted.
    return QStringLiteral("SELECT %1 FROM %2 WHERE IFNULL(Имя, '') = :name AND Дата BETWEEN :from AND :to "
                          "ORDER BY Дата")
        .arg(columns, store::quoteIdentifier(table));
}

void openFiltered(store::Query& query, const QString& columns, const QString& table, const QString& person,
                  const DayRange& days)
{
    // The old statement is closed and its text cleared before the new one is built, and the three
    // parameters must be bound before open runs it.
    query.close();
    query.clearSql();
    query.addSql(filterSql(columns, table));
    query.bindValue(QStringLiteral("name"), person);
    query.bindValue(QStringLiteral("from"), static_cast<double>(days.from));
    query.bindValue(QStringLiteral("to"), static_cast<double>(days.to));
    query.open();
}

void reopenWhole(store::Query& query, const QString& sql)
{
    query.close();
    query.clearSql();
    query.addSql(sql);
    query.open();
}

QString countText(int records)
{
    return QStringLiteral("Всего записей: ") + QString::number(records);
}

QString labChartTitle(const QString& indicator, const QString& person)
{
    return QStringLiteral("График анализа: ") + indicator + QStringLiteral(" от ") + person;
}

QString densitometryChartTitle(const QString& indicator, const QString& person)
{
    return QStringLiteral("График денситометрии: ") + indicator + QStringLiteral(" от ") + person;
}

QList<QPointF> indicatorPoints(store::Query& query, const QString& indicator)
{
    const store::Query::RowWalk walk(query);
    QList<QPointF> points;
    const int n = query.recordCount();
    const int valueField = query.fieldIndex(indicator);
    const int dateField = query.fieldIndex(QStringLiteral("Дата"));
    // Record numbers start at 1 here, unlike the row indexes of cellValue and rowId, which start
    // at 0.
    for (int r = 1; r <= n; ++r) {
        query.setRecNo(r);
        // Missing fields fail as fieldByName fails; looking them up once per row would cost a name search each.
        const double value =
            valueField >= 0 ? query.field(valueField).asFloat() : query.fieldByName(indicator).asFloat();
        // Zero stands for not measured; charting it would draw a false drop to the axis.
        if (value != 0) {
            const double day = dateField >= 0 ? query.field(dateField).asDaySerial()
                                              : query.fieldByName(QStringLiteral("Дата")).asDaySerial();
            if (store::dayserial::isValid(day)) // a row with an invalid date has no place on the axis
                points.append(chartPoint(day, value));
        }
        query.next();
    }
    return points;
}

} // namespace velentor::analysis
