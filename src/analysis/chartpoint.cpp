#include "chartpoint.h"

#include "store/dayserial.h"

#include <QHash>

#include <cmath>

namespace velentor::analysis {

double chartX(const QDateTime& moment)
{
    return static_cast<double>(moment.toMSecsSinceEpoch());
}

QPointF chartPoint(double daySerial, double y)
{
    // Converting a local date-time to epoch milliseconds is slow; the midnight of each day is worked out once.
    static QHash<qint64, qint64> midnights;
    if (!store::dayserial::isValid(daySerial)) // callers leave rows without a valid date out
        return {qQNaN(), y};
    const double day = std::floor(daySerial);
    const auto key = static_cast<qint64>(day);
    auto it = midnights.constFind(key);
    if (it == midnights.constEnd())
        it = midnights.insert(key, QDateTime(store::dayserial::toDate(day), QTime(0, 0)).toMSecsSinceEpoch());
    const double ms = std::round((daySerial - day) * 24.0 * 3600 * 1000);
    return {static_cast<qreal>(*it + static_cast<qint64>(ms)), y};
}

} // namespace velentor::analysis
