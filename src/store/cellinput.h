#pragma once

#include "connection.h"

#include <QDate>
#include <QString>
#include <QVariant>

// Reading what a user types into one value of a record (a grid cell or a field of the examination form): the one
// place that turns typed text into a stored value, and says in Russian, naming the column, what a column takes when
// the text is not that.
namespace velentor::store::cellinput {

struct Reading
{
    enum class State {
        Empty,   // nothing but blanks: the value is cleared
        Value,   // value holds what is stored
        Unusual, // a value that reads, but is so unlikely that the user is asked first (message: the question)
        Refused  // message: what the column takes
    };
    State state = State::Empty;
    QVariant value; // a double for number and date columns (a date as its day serial), the text for text columns
    QString message;
    bool isRefused() const { return state == State::Refused; }
};

// Why a date that reads is still asked about before it is kept: before 1900, or more than a year after today.
enum class DateOddity { None, Before1900, OverAYearAhead };
DateOddity dateOddity(const QDate& day, const QDate& today);

// Numbers with a decimal comma or point whatever the system's locale; integer columns whole numbers only; dates
// dd.MM.yyyy (with the time of day where one is given, as a date with a time is shown), also yyyy-MM-dd; a date
// before 1900 or more than a year after today is Unusual. Text columns take any text as typed. A required column
// refuses to be emptied.
Reading read(const QString& column, FieldType type, const QString& typed, const QDate& today, bool required = false);

} // namespace velentor::store::cellinput
