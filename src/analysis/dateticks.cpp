#include "dateticks.h"

#include <algorithm>
#include <array>

namespace velentor::analysis {

namespace {

struct Step
{
    TickUnit unit;
    int step;
};

constexpr std::array kSteps = {Step{TickUnit::Day, 1},    Step{TickUnit::Day, 2},    Step{TickUnit::Day, 5},
                               Step{TickUnit::Day, 10},   Step{TickUnit::Month, 1},  Step{TickUnit::Month, 2},
                               Step{TickUnit::Month, 3},  Step{TickUnit::Month, 6},  Step{TickUnit::Year, 1},
                               Step{TickUnit::Year, 2},   Step{TickUnit::Year, 5},   Step{TickUnit::Year, 10},
                               Step{TickUnit::Year, 20},  Step{TickUnit::Year, 50},  Step{TickUnit::Year, 100},
                               Step{TickUnit::Year, 200}, Step{TickUnit::Year, 500}, Step{TickUnit::Year, 1000}};

int floorDiv(qint64 a, int b)
{
    return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b));
}

// Steps of 5 and 10 days keep to the days of the month a reader counts by (1, 6, 11 … 26; 1, 11, 21), starting
// again on the first of each month; steps of 1 and 2 days run on regardless of months.
bool daysOfMonth(Step s)
{
    return s.unit == TickUnit::Day && s.step > 2;
}
int lastDayOfMonthTick(Step s)
{
    return 1 + (27 / s.step) * s.step;
}

// The round tick on or before date for the step: a day of the step's pattern, the first of a month whose number
// (from January) is a multiple of the step, or the first of January of a year that is.
QDate roundDown(QDate date, Step s)
{
    switch (s.unit) {
    case TickUnit::Day:
        if (daysOfMonth(s))
            return QDate(date.year(), date.month(),
                         std::min(1 + (date.day() - 1) / s.step * s.step, lastDayOfMonthTick(s)));
        return QDate::fromJulianDay(static_cast<qint64>(floorDiv(date.toJulianDay(), s.step)) * s.step);
    case TickUnit::Month: {
        const int month = date.month() - 1;
        return QDate(date.year(), month - month % s.step + 1, 1);
    }
    case TickUnit::Year:
        return QDate(floorDiv(date.year(), s.step) * s.step, 1, 1);
    }
    return date;
}

QDate advance(QDate date, Step s)
{
    switch (s.unit) {
    case TickUnit::Day:
        if (daysOfMonth(s) && date.day() + s.step > lastDayOfMonthTick(s)) {
            const QDate next = date.addMonths(1);
            return QDate(next.year(), next.month(), 1);
        }
        return date.addDays(s.step);
    case TickUnit::Month:
        return date.addMonths(s.step);
    case TickUnit::Year:
        return date.addYears(s.step);
    }
    return date;
}

QList<QDate> ticksFor(QDate first, QDate last, Step s, int limit)
{
    QList<QDate> dates = {roundDown(first, s)};
    // Year 0 does not exist in QDate; a step from 1 BC would skip it. Such spans are no family's records.
    while (dates.constLast() < last || dates.size() < 2) {
        const QDate next = advance(dates.constLast(), s);
        if (!next.isValid())
            break;
        dates << next;
        if (dates.size() > limit)
            break;
    }
    return dates;
}

} // namespace

DateTicks roundDateTicks(QDate first, QDate last, int maxTicks)
{
    maxTicks = std::max(maxTicks, 2);
    if (!first.isValid() || !last.isValid())
        return {};
    if (last < first)
        std::swap(first, last);
    for (const Step& s : kSteps) {
        QList<QDate> dates = ticksFor(first, last, s, maxTicks);
        if (dates.size() <= maxTicks || &s == &kSteps.back())
            return {s.unit, s.step, std::move(dates)};
    }
    return {};
}

QString tickLabel(QDate date, TickUnit unit)
{
    switch (unit) {
    case TickUnit::Day:
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    case TickUnit::Month:
        return date.toString(QStringLiteral("MM.yyyy"));
    case TickUnit::Year:
        return date.toString(QStringLiteral("yyyy"));
    }
    return {};
}

} // namespace velentor::analysis
