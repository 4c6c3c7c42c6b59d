/*
 * Turns numbers and dates into Russian text and typed text back into values. Dates pass through
 * day serials: dateText() splits a serial into day and seconds, while parseDate() tries two
 * patterns through one shared helper that rebuilds the serial. Reading is strict: a regular
 * expression must accept the whole trimmed text before any conversion. The throwing parsers report
 * a StoreError that quotes the input as typed.
 */
#include "textformat.h"

#include "dayserial.h"
#include "storeerror.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace velentor::store::textformat {

namespace {

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Both date forms, captured as day, month, year, hour, minute, second.
struct DateForm
{
    QRegularExpression re;
    // Capture group numbers, not date values: they let one parser serve both orders. The time is
    // in groups 4 to 6 in either pattern.
    int day, month, year;
};

const DateForm& russianForm()
{
    static const DateForm f{
        QRegularExpression(QStringLiteral(
            R"(^([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{4})(?: +([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)?$)")),
        1, 2, 3};
    return f;
}

const DateForm& isoForm()
{
    static const DateForm f{QRegularExpression(QStringLiteral(
                                R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?$)")),
                            3, 2, 1};
    return f;
}

// Writes *serial only on success, so a failed first form leaves nothing behind for the next.
bool parseDateForm(const DateForm& form, const QString& text, double* serial)
{
    const QRegularExpressionMatch m = form.re.match(text);
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(form.year).toInt(), m.captured(form.month).toInt(), m.captured(form.day).toInt());
    // The pattern checks digits only; this refuses days that do not exist, such as 31.02.2024.
    if (!date.isValid())
        return false;
    int seconds = 0;
    // Group 4 is captured only when a time was typed; without one the serial stays at midnight.
    // For 06:30 the seconds are (6 * 60 + 30) * 60 = 23400, which adds 23400 / 86400, about 0.2708
    // of a day.
    if (m.hasCaptured(4)) {
        const int h = m.captured(4).toInt(), min = m.captured(5).toInt();
        const int s = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        if (h > 23 || min > 59 || s > 59)
            return false;
        seconds = (h * 60 + min) * 60 + s;
    }
    // The serial is built from the wall-clock date and time as typed; no time zone takes part.
    const double value = dayserial::fromDate(date) + seconds / 86400.0;
    if (!dayserial::isValid(value))
        return false;
    *serial = value;
    return true;
}

} // namespace

QLocale locale()
{
    QLocale l(QLocale::Russian, QLocale::Russia);
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

QString number(double value)
{
    // Infinity and NaN have no numeric text here, and tryParseNumber() refuses this wording.
    if (!std::isfinite(value))
        return QStringLiteral("неверное число");
    // Plain digits for the sizes people write, the exponent form beyond; either is the shortest text that
    // reads back as the same double.
    const double magnitude = std::fabs(value);
    // Zero needs its own test because it lies below the lower limit. 1234567.5 stays plain as
    // "1234567,5", while 1e15 already becomes "1E+15".
    const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
    QString text = QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    return text;
}

bool tryParseNumber(const QString& text, double* value)
{
    // Only ASCII digits, one decimal mark of either kind, no group separators: anything else might be read as
    // another number than the one meant.
    static const QRegularExpression numberForm(
        QStringLiteral(R"(^[+-]?(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+)(?:[eE][+-]?[0-9]+)?$)"));
    const QString trimmed = text.trimmed();
    if (!numberForm.match(trimmed).hasMatch())
        return false;
    QString c = trimmed;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = c.toDouble(&ok); // the C locale's reading, '.' as the mark
    // A well-formed text can still be too large for a double, as "1e999" is; *value is then left
    // untouched.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

double parseNumber(const QString& text)
{
    double v = 0;
    if (!tryParseNumber(text, &v))
        throw StoreError(QStringLiteral("«%1» — не число: введите число, например 5,4 или 5.4.").arg(text));
    return v;
}

QString invalidDateText()
{
    return QStringLiteral("неверная дата");
}

QString dateText(double serial)
{
    // NaN stands for no value and must be caught before the split, or it could not be told from an
    // invalid date.
    if (std::isnan(serial))
        return {};
    qint64 day = 0;
    int seconds = 0;
    if (!dayserial::splitSeconds(serial, &day, &seconds))
        return invalidDateText();
    const QDate date = dayserial::epoch().addDays(day);
    QString text = twoDigits(date.day()) + QLatin1Char('.') + twoDigits(date.month()) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    // Midnight is left out, so a pure date stays short. 23400 seconds give 23400 / 3600 = 6 hours
    // and 390 % 60 = 30 minutes: " 06:30:00".
    if (seconds != 0)
        text += QLatin1Char(' ') + twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) +
                QLatin1Char(':') + twoDigits(seconds % 60);
    return text;
}

double parseDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    double serial = 0;
    // The order of the two forms does not matter: one needs dots and the other hyphens, so no text
    // fits both.
    if (parseDateForm(russianForm(), trimmed, &serial) || parseDateForm(isoForm(), trimmed, &serial))
        return serial;
    throw StoreError(QStringLiteral("«%1» — не дата: введите дату в виде дд.мм.гггг.").arg(text));
}

QString plural(int count, const QString& one, const QString& few, const QString& many)
{
    const int lastTwo = std::abs(count) % 100;
    const int last = lastTwo % 10;
    // The teens go first, since their last digit would mislead: 111 leaves 11 and takes many,
    // while 121 leaves 21, whose last digit 1 takes one.
    if (lastTwo >= 11 && lastTwo <= 14)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}

} // namespace velentor::store::textformat
