#include "dayserial.h"

#include <cmath>

namespace velentor::store::dayserial {

namespace {
constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;
constexpr qint64 secondsPerDay = 24LL * 60 * 60;

// Day and units of the day (ms or seconds) of a serial, the units rounded; false outside the valid range.
// Only range-checked doubles are converted to integers.
bool split(double serial, qint64 unitsPerDay, qint64* day, qint64* units)
{
    if (!isValid(serial))
        return false;
    const double whole = std::floor(serial);
    qint64 d = static_cast<qint64>(whole);
    qint64 u = std::llround((serial - whole) * static_cast<double>(unitsPerDay));
    if (u >= unitsPerDay) { // rounding up to the next midnight
        u -= unitsPerDay;
        ++d;
    }
    if (d >= static_cast<qint64>(endValid)) { // the last instant of 31.12.9999 stays on that day
        d = static_cast<qint64>(endValid) - 1;
        u = unitsPerDay - 1;
    }
    *day = d;
    *units = u;
    return true;
}
} // namespace

QDate epoch()
{
    return QDate(1899, 12, 30);
}

bool isValid(double serial)
{
    // NaN fails both comparisons.
    return serial >= firstValid && serial < endValid;
}

double fromDate(const QDate& date)
{
    return static_cast<double>(epoch().daysTo(date));
}

double fromDateTime(const QDateTime& dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    const qint64 ms = local.time().msecsSinceStartOfDay();
    return fromDate(local.date()) + static_cast<double>(ms) / static_cast<double>(msPerDay);
}

QDateTime toDateTime(double serial)
{
    qint64 day = 0, ms = 0;
    if (!split(serial, msPerDay, &day, &ms))
        return {};
    return QDateTime(epoch().addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QDate toDate(double serial)
{
    if (!isValid(serial))
        return {};
    return epoch().addDays(static_cast<qint64>(std::floor(serial)));
}

int wholeDay(double serial)
{
    if (serial < firstValid)
        return static_cast<int>(firstValid) - 1;
    if (!isValid(serial))
        return static_cast<int>(endValid);
    return static_cast<int>(std::floor(serial));
}

bool splitSeconds(double serial, qint64* day, int* seconds)
{
    qint64 s = 0;
    if (!split(serial, secondsPerDay, day, &s))
        return false;
    *seconds = static_cast<int>(s);
    return true;
}

bool hasTimeOfDay(double serial)
{
    qint64 day = 0;
    int seconds = 0;
    return splitSeconds(serial, &day, &seconds) && seconds != 0;
}

} // namespace velentor::store::dayserial
