#pragma once

#include "analysis/referencerange.h"

#include <QDate>
#include <QString>

// Dates, numbers and names as the report writes them.
namespace velentor::report {

struct ReportIndicator;

// dd.MM.yyyy, with HH:mm when the time is not midnight; empty for no date.
QString reportDateText(double serial);
// dd.MM.yyyy of the day alone.
QString reportDayText(double serial);
QString reportDayText(const QDate& day);
// The day with the value's age when it is older than a year before today: «01.08.2014, 12 лет назад».
QString reportDayWithAge(double serial, const QDate& today);
// The reference range of the indicator for the sex of its latest examination: «3,9 – 6,1», «не выше 5», «T ≥ −1».
QString reportRangeText(const ReportIndicator& indicator);
// An indicator's name as the reader sees it: underscores shown as blanks.
QString reportIndicatorText(const QString& name);
// A value with its out-of-range sign: «7,25 ↑», «3,5 ↓»; T-scores «−1,8 ↓» (osteopenia), «−2,7 ↓↓» (osteoporosis).
QString reportValueText(double value, analysis::RangeFlag flag);
// «норма», «остеопения» or «остеопороз» for a T-score.
QString tScoreClassText(double value);
// The sex as written, for the reader: «женский («ж»)», «не указан», or what it says when it is neither letter.
QString reportSexText(const QString& sex);

} // namespace velentor::report
