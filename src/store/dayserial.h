#pragma once

#include <QDate>
#include <QDateTime>

namespace velentor::store {

// Dates are kept as day serials: days since 30 December 1899, the time of day as the fraction.
//
// A serial is a valid date only from 1 January 100 to 31 December 9999 (serials -657434 up to, not including,
// 2958466), the range spreadsheets and OLE dates share. Anything else a foreign file may hold (1e20, NaN, inf)
// is no date: the conversions below then answer an invalid QDate/QDateTime instead of casting it to an integer.
namespace dayserial {

constexpr double firstValid = -657434; // 01.01.0100
constexpr double endValid = 2958466;   // 01.01.10000, the first serial past the range

QDate epoch();
bool isValid(double serial);
double fromDate(const QDate& date);
double fromDateTime(const QDateTime& dateTime);
// An invalid QDateTime / QDate for a serial that is not valid.
QDateTime toDateTime(double serial);
QDate toDate(double serial);
// The whole-day part, as the date filters compare it. A serial that is not valid saturates to one day before
// the range (below it) or one day past it (above it, NaN), so that differences of two stay defined.
int wholeDay(double serial);
// The serial rounded to whole seconds, as dates are shown: the day and the seconds since its midnight.
// False for a serial that is not valid.
bool splitSeconds(double serial, qint64* day, int* seconds);
// True when the time of day shows in whole seconds, i.e. does not round to midnight.
bool hasTimeOfDay(double serial);

} // namespace dayserial
} // namespace velentor::store
