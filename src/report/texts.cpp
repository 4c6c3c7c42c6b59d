/*
 * Turns day serials, numbers, reference ranges and codes into the Russian texts the report prints.
 * The functions keep no state, and the day functions build on one another, from serial to date to
 * date with age. Where there is nothing to show, a date becomes an empty text and a range a dash,
 * so callers can print the result without checking first.
 */
#include "texts.h"

#include "reportdata.h"
#include "rules.h"

#include "store/dayserial.h"

#include <cmath>

namespace velentor::report {

namespace dayserial = store::dayserial;

QString reportDateText(double serial)
{
    if (!std::isfinite(serial))
        return {};
    const QDateTime dt = dayserial::toDateTime(serial);
    if (!dt.isValid())
        return {};
    // Midnight stands for a date without a time, so an examination at exactly 00:00 is shown by
    // its day alone.
    if (dt.time().msecsSinceStartOfDay() == 0)
        return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
    return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString reportDayText(double serial)
{
    return reportDayText(dayserial::toDate(serial));
}

QString reportDayText(const QDate& day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString reportDayWithAge(double serial, const QDate& today)
{
    const QString day = reportDayText(serial);
    // Zero years means recent enough to need no age.
    const int years = staleYears(dayserial::toDate(serial), today);
    return years > 0 ? day + QStringLiteral(", ") + ageText(years) : day;
}

QString reportRangeText(const ReportIndicator& indicator)
{
    // T-scores have one fixed limit, so the bounds are not consulted.
    if (indicator.tScore)
        return QStringLiteral("T ≥ −1");
    const auto& b = indicator.bounds;
    if (b.min && b.max)
        return analysis::russianNumber(*b.min) + QStringLiteral(" – ") + analysis::russianNumber(*b.max);
    if (b.min)
        return QStringLiteral("не ниже ") + analysis::russianNumber(*b.min);
    if (b.max)
        return QStringLiteral("не выше ") + analysis::russianNumber(*b.max);
    return QStringLiteral("—");
}

QString reportIndicatorText(const QString& name)
{
    QString text = name;
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString reportValueText(double value, analysis::RangeFlag flag)
{
    const QString text = analysis::russianNumber(value);
    // Each sign, blanks included, is three characters long.
    switch (flag) {
    case analysis::RangeFlag::Above:
        return text + QStringLiteral("  ↑");
    case analysis::RangeFlag::Below:
    case analysis::RangeFlag::Osteopenia:
        return text + QStringLiteral("  ↓");
    case analysis::RangeFlag::Osteoporosis:
        return text + QStringLiteral(" ↓↓");
    case analysis::RangeFlag::None:
        break;
    }
    return text;
}

QString tScoreClassText(double value)
{
    // Tested first because these values are also below −1. The limits themselves count as follows:
    // −2.5 is osteoporosis, −1 is normal, and −1.8 lies between.
    if (value <= -2.5)
        return QStringLiteral("остеопороз");
    if (value < -1)
        return QStringLiteral("остеопения");
    return QStringLiteral("норма");
}

QString reportSexText(const QString& sex)
{
    if (analysis::sexOf(sex) == analysis::Sex::Man)
        return QStringLiteral("мужской («м»)");
    if (analysis::sexOf(sex) == analysis::Sex::Woman)
        return QStringLiteral("женский («ж»)");
    // An empty text gets its own wording instead of empty quotation marks.
    if (sex.isEmpty())
        return QStringLiteral("не указан");
    return QStringLiteral("«%1» — не «м» и не «ж», норма не применяется").arg(sex);
}

} // namespace velentor::report
