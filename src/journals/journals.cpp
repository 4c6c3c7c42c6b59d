#include "journals.h"

#include "analysis/chartpoint.h"
#include "journaltext.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/storeerror.h"

#include <algorithm>
#include <vector>

namespace velentor::journals {

QString enterRow(store::Query& query, const std::function<void(store::Query&)>& fill, const QDateTime& moment,
                 const QString& failurePrefix)
{
    QString failure;
    try {
        query.insert();
        fill(query);
        query.fieldByName(QStringLiteral("Дата")).setAsDateTime(moment);
        query.post();
    } catch (const store::StoreError& e) {
        // The reason, where the store knows it (a file closed for writing, a full disk), follows the message.
        failure = e.reason().isEmpty() ? e.message() : e.message() + QLatin1Char('\r') + e.reason();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isNull())
        return QStringLiteral("Введено.");
    return failurePrefix + failure;
}

void findContaining(store::Query& query, const QString& table, const QString& column, const QString& typed)
{
    // table and column are the program's own names; only the typed text comes from the user, and it is bound.
    query.close();
    query.clearSql();
    query.addSql(QStringLiteral("SELECT * FROM %1 WHERE %2 LIKE :pattern ORDER BY Дата DESC").arg(table, column));
    query.bindValue(QStringLiteral("pattern"), containsPattern(typed));
    query.open();
}

QString volumeChartTitle(store::Query& findings)
{
    return neoplasmChartTitle(findings.fieldByName(QStringLiteral("Где")).asString());
}

QString allVolumesChartTitle()
{
    return neoplasmChartTitle(QStringLiteral("все новообразования и увеличения"));
}

QList<QPointF> volumePoints(store::Query& findings)
{
    struct Point
    {
        double serial;
        double volume;
    };
    std::vector<Point> points;
    const store::Query::RowWalk walk(findings);
    const int count = findings.recordCount();
    points.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) {
        findings.setRecNo(n);
        const double volume = findings.fieldByName(QStringLiteral("Объём")).asFloat();
        if (volume != 0) {
            const double serial = findings.fieldByName(QStringLiteral("Дата")).asDaySerial();
            if (store::dayserial::isValid(serial)) // a row with an invalid date has no place on the axis
                points.push_back({serial, volume});
        }
    }
    // The line runs from left to right through the dates, while the rows come newest first.
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.serial < b.serial; });
    QList<QPointF> chartPoints;
    chartPoints.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points)
        chartPoints.append(analysis::chartPoint(p.serial, p.volume));
    return chartPoints;
}

} // namespace velentor::journals
