#pragma once

#include <QDate>
#include <QDateTime>

namespace velentor::store {

// Dates are kept as day serials: days since 30 December 1899, the time of day as the fraction.
namespace dayserial {

QDate epoch();
double fromDate(const QDate& date);
double fromDateTime(const QDateTime& dateTime);
QDateTime toDateTime(double serial);
QDate toDate(double serial);
// The whole-day part, as the date filters compare it.
int wholeDay(double serial);
bool hasTimeOfDay(double serial);

} // namespace dayserial
} // namespace velentor::store
