#include "dayserial.h"

#include <cmath>

namespace velentor::store::dayserial {

namespace {
constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;
}

QDate epoch()
{
    return QDate(1899, 12, 30);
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
    const double day = std::floor(serial);
    qint64 ms = std::llround((serial - day) * static_cast<double>(msPerDay));
    qint64 days = static_cast<qint64>(day);
    if (ms >= msPerDay) { // rounding up to the next midnight
        ms -= msPerDay;
        ++days;
    }
    return QDateTime(epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QDate toDate(double serial)
{
    return epoch().addDays(static_cast<qint64>(std::floor(serial)));
}

int wholeDay(double serial)
{
    return static_cast<int>(std::floor(serial));
}

bool hasTimeOfDay(double serial)
{
    return toDateTime(serial).time().msecsSinceStartOfDay() != 0;
}

} // namespace velentor::store::dayserial
