#pragma once

#include <QLocale>
#include <QString>

namespace velentor::store {

// Numbers and dates as text follow the user's locale (QLocale's default), without group separators so that
// what is written can be read back.
namespace textformat {

QLocale locale();
QString number(double value);
// Throws StoreError "'<text>' is not a valid floating point value" for text that is not a number.
double parseNumber(const QString& text);
bool tryParseNumber(const QString& text, double* value);
// The locale's short date, with the time only when the serial has one; NaN (no value) gives "".
QString dateText(double serial);
// Accepts the locale's short date, optionally followed by a time; throws StoreError when it is no date.
double parseDate(const QString& text);

} // namespace textformat
} // namespace velentor::store
