#pragma once

#include <QDateTime>
#include <QPointF>

namespace velentor::analysis {

// The X of a chart point: the moment in milliseconds since the epoch, as a date-time axis keeps it.
double chartX(const QDateTime& moment);
// The chart point of a day serial; cheap enough to call for every row of a large table.
QPointF chartPoint(double daySerial, double y);

} // namespace velentor::analysis
