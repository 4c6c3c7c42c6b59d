#pragma once

#include <QLocale>
#include <QString>

namespace velentor::store {

// Numbers and dates as text, in the program's one Russian form whatever the system locale says: dates as
// dd.MM.yyyy (four-digit years, so an edited date keeps its century), times as HH:mm:ss, decimal comma, no group
// separators. What is written here reads back through the parse functions as the value it came from.
namespace textformat {

// The Russian locale, without group separators, for whoever must show a number the same way.
QLocale locale();
// The shortest text that reads back as exactly this value: "5,5", "1234567,5", "1,7976931348623157E+308".
QString number(double value);
// Reads a number as a user types it: an optional sign, digits with either ',' or '.' as the decimal mark, an
// optional exponent; surrounding blanks are ignored. Group separators ("1 234", "1.234,5") are refused rather than
// guessed. Throws StoreError, saying in Russian that the text is no number, for text that is no such number.
double parseNumber(const QString& text);
bool tryParseNumber(const QString& text, double* value);
// dd.MM.yyyy, with " HH:mm:ss" only when the time of day does not round to 00:00:00; NaN (no value) gives "",
// a serial outside the valid date range (see dayserial) the text invalidDateText().
QString dateText(double serial);
QString invalidDateText();
// Accepts dd.MM.yyyy (day and month may have one digit), optionally followed after spaces by H:mm or H:mm:ss, and
// yyyy-MM-dd, optionally followed after one ' ' or 'T' by HH:mm or HH:mm:ss. The year must have four digits and lie
// in the valid range (see dayserial). Throws StoreError when the text is no such date.
double parseDate(const QString& text);

// The Russian word form a count takes: one for 1, 21, 101…; few for 2–4, 22–24…; many for 0, 5–20, 25–30…
// ("1 день", "3 дня", "11 дней").
QString plural(int count, const QString& one, const QString& few, const QString& many);

} // namespace textformat
} // namespace velentor::store
