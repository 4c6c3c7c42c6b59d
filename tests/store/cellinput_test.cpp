// Reading typed cell values: what each kind of column takes, and what it says, in Russian, when it does not.
#include "store/cellinput.h"
#include "store/dayserial.h"

#include <gtest/gtest.h>

namespace {

using velentor::store::FieldType;
using velentor::store::cellinput::read;
using velentor::store::cellinput::Reading;
namespace dayserial = velentor::store::dayserial;

// Stands in for the current date in each call of read(), so the limit of one year ahead does not
// move with the machine's clock. The question about a late date quotes it as 16.12.2026.
const QDate kToday(2026, 12, 16);

TEST(CellInput, ReadsWhatEachColumnTakesAndSaysWhatItTakesOtherwise)
{
    // One row is one call of read() with its whole answer: state, value and message are all
    // compared, so a change of wording in a message fails here just as a wrong value does.
    struct Case
    {
        const char* column;
        FieldType type;
        const char* typed;
        // Decides what an entry with nothing in it becomes: Refused when set, Empty when not, as
        // the date rows show.
        bool required;
        Reading::State state;
        // Numbers and dates are expected as doubles, even 250 from an Integer column. Refused and
        // Empty go with an invalid QVariant, while Unusual carries the date it asks about, so the
        // caller can still keep it.
        QVariant value;
        const char* message; // for a refusal or a question
    };
    // A date is a day serial held in a double, with the time of day as its fraction: 12:00:00 is
    // half a day, hence march15 + 0.5 below.
    const double march15 = dayserial::fromDate(QDate(2024, 3, 15));
    // Blanks around a number are dropped, those around a text are kept. The last date rows sit on
    // both sides of the upper limit: with today at 16.12.2026, 16.12.2027 still passes as a plain
    // value and 17.12.2027 is asked about.
    const Case cases[] = {
        {"Глюкоза", FieldType::Float, "5,4", false, Reading::State::Value, 5.4, ""},
        {"Глюкоза", FieldType::Float, " 5.4 ", false, Reading::State::Value, 5.4, ""},
        {"Глюкоза", FieldType::Float, "-0,125", false, Reading::State::Value, -0.125, ""},
        {"Глюкоза", FieldType::Float, "", false, Reading::State::Empty, QVariant(), ""},
        {"Глюкоза", FieldType::Float, "   ", false, Reading::State::Empty, QVariant(), ""},
        {"Глюкоза", FieldType::Float, "пять", false, Reading::State::Refused, QVariant(),
         "«Глюкоза»: здесь нужно число, например 5,5 или 5.5 (введено: «пять»)."},
        {"Глюкоза", FieldType::Float, "Ольга Петрова", false, Reading::State::Refused, QVariant(),
         "«Глюкоза»: здесь нужно число, например 5,5 или 5.5 (введено: «Ольга Петрова»)."},
        // Group separators could mean another number: refused, not guessed.
        {"Глюкоза", FieldType::Float, "1 234", false, Reading::State::Refused, QVariant(),
         "«Глюкоза»: здесь нужно число, например 5,5 или 5.5 (введено: «1 234»)."},
        {"Глюкоза", FieldType::Float, "9,9,9", false, Reading::State::Refused, QVariant(),
         "«Глюкоза»: здесь нужно число, например 5,5 или 5.5 (введено: «9,9,9»)."},
        {"Тромбоциты", FieldType::Integer, "250", false, Reading::State::Value, 250.0, ""},
        {"Тромбоциты", FieldType::Integer, "250,5", false, Reading::State::Refused, QVariant(),
         "«Тромбоциты»: здесь нужно целое число, например 250 (введено: «250,5»)."},
        {"Имя", FieldType::Text, " Ольга ", false, Reading::State::Value, QStringLiteral(" Ольга "), ""},
        {"Имя", FieldType::Text, "", true, Reading::State::Refused, QVariant(),
         "«Имя»: здесь нужно значение: без него запись не сохраняется."},
        {"Дата", FieldType::Date, "15.03.2024", true, Reading::State::Value, march15, ""},
        {"Дата", FieldType::Date, "5.3.2024", true, Reading::State::Value, dayserial::fromDate(QDate(2024, 3, 5)), ""},
        {"Дата", FieldType::Date, "2024-03-15", true, Reading::State::Value, march15, ""},
        // A date shown with its time reads back with it.
        {"Дата", FieldType::Date, "15.03.2024 12:00:00", true, Reading::State::Value, march15 + 0.5, ""},
        {"Дата", FieldType::Date, "31.02.2024", true, Reading::State::Refused, QVariant(),
         "«Дата»: здесь нужна дата в виде дд.мм.гггг, например 16.12.2026 (введено: «31.02.2024»)."},
        {"Дата", FieldType::Date, "15.03.24", true, Reading::State::Refused, QVariant(),
         "«Дата»: здесь нужна дата в виде дд.мм.гггг, например 16.12.2026 (введено: «15.03.24»)."},
        {"Дата", FieldType::Date, "", true, Reading::State::Refused, QVariant(),
         "«Дата»: здесь нужна дата: без неё запись не сохраняется; например 16.12.2026."},
        {"Дата", FieldType::Date, "", false, Reading::State::Empty, QVariant(), ""},
        // Unlikely dates are asked about, not refused.
        {"Дата", FieldType::Date, "01.01.1899", true, Reading::State::Unusual, dayserial::fromDate(QDate(1899, 1, 1)),
         "«Дата»: дата 01.01.1899 — раньше 1900 года.\rОставить эту дату?"},
        {"Дата", FieldType::Date, "17.12.2027", true, Reading::State::Unusual, dayserial::fromDate(QDate(2027, 12, 17)),
         "«Дата»: дата 17.12.2027 — больше чем через год после сегодняшнего дня (16.12.2026).\rОставить эту дату?"},
        {"Дата", FieldType::Date, "16.12.2027", true, Reading::State::Value, dayserial::fromDate(QDate(2027, 12, 16)),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " ← «" + c.typed + "»");
        const Reading r = read(QString::fromUtf8(c.column), c.type, QString::fromUtf8(c.typed), kToday, c.required);
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        // The expected value picks the comparison. Doubles may differ by rounding in the last
        // digits; the others need equal variants, which also makes a refused entry with a leftover
        // value fail.
        if (c.value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(r.value.toDouble(), c.value.toDouble());
        else
            EXPECT_EQ(r.value, c.value);
        // Nothing the user reads is in English.
        EXPECT_FALSE(r.message.contains(QStringLiteral("valid"))) << r.message.toStdString();
    }
}

} // namespace
