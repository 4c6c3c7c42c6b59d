#include "journals.h"

#include "analysis/charts.h"
#include "app/dialogservice.h"
#include "journaltext.h"
#include "store/query.h"
#include "store/storeerror.h"

#include <QChartView>
#include <QLineSeries>
#include <QPlainTextEdit>

#include <algorithm>
#include <vector>

namespace velentor::journals {

void remindersPass(store::Query& reminders, const QDateTime& startMoment, const Clock& now, app::DialogService& dialogs,
                   QPlainTextEdit& memo)
{
    const store::Query::RowWalk walk(reminders);
    const int count = reminders.recordCount();
    for (int n = 1; n <= count; ++n) {
        reminders.setRecNo(n);
        const store::Field date = reminders.fieldByName(QStringLiteral("Дата"));
        const double serial = date.asDaySerial();
        if (isOverdue(serial, startMoment) &&
            reminders.fieldByName(QStringLiteral("Отметка_выполнения")).asString().isEmpty()) {
            dialogs.plain(
                overdueAnnouncement(reminders.fieldByName(QStringLiteral("Имя")).asString(), date.asString()));
        }
        QString line =
            daysLeftLine(reminders.fieldByName(QStringLiteral("Что_сделать")).asString(), daysLeft(serial, now()));
        line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        memo.appendPlainText(line);
    }
}

void enterRow(store::Query& query, const std::function<void(store::Query&)>& fill, const QDateTime& moment,
              app::DialogService& dialogs, const QString& failurePrefix)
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
        dialogs.information(QStringLiteral("Введено."));
    else
        dialogs.information(failurePrefix + failure);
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

void chartVolumes(store::Query& findings, QChartView& chart, QLineSeries& series)
{
    series.clear();
    analysis::setChartTitle(&chart, neoplasmChartTitle(findings.fieldByName(QStringLiteral("Где")).asString()));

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
            const store::Field date = findings.fieldByName(QStringLiteral("Дата"));
            points.push_back({date.asDaySerial(), volume});
        }
    }
    // The line runs from left to right through the dates, while the rows come newest first.
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.serial < b.serial; });
    QList<QPointF> chartPoints;
    for (const Point& p : points)
        chartPoints.append(analysis::chartPoint(p.serial, p.volume));
    series.replace(chartPoints);
    analysis::rescaleAxes(&chart);
    chart.show();
}

} // namespace velentor::journals
