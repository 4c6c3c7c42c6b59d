#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The ticks of a chart's date axis on round dates: every day or every few days, the first of every month or every
// few months, or the first of January of every year or every few years, chosen by the span shown.
namespace velentor::analysis {

enum class TickUnit { Day, Month, Year };

struct DateTicks
{
    TickUnit unit = TickUnit::Day;
    int step = 1;       // in units: 1, 2, 5 or 10 days; 1, 2, 3 or 6 months; 1, 2, 5, 10, 20, 50 or 100 years
    QList<QDate> dates; // the ticks from the first to the last, at least two; the axis runs from first to last
};

// The fewest-step round ticks that enclose first..last (last not before first) with at most maxTicks ticks
// (at least 2 are always given): the first tick is on or before first, the last on or after last.
DateTicks roundDateTicks(QDate first, QDate last, int maxTicks);

// A tick's label as the axis shows it: "dd.MM.yyyy" for days, "MM.yyyy" for months, "yyyy" for years.
QString tickLabel(QDate date, TickUnit unit);

} // namespace velentor::analysis
