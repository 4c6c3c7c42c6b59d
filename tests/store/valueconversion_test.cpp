// Field values read and written as string, float and date-time under the Russian locale.

#include "storetestsupport.h"

#include "store/dayserial.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <cmath>

namespace velentor::store::test {
namespace {

// Checks how a field's value converts between the form SQLite holds and the string, float or
// date-time a caller sees. A test gets a query on a one-row table from rowWith(), then either
// reads the field or sets it and calls post(). What was written is checked twice: stored() fetches
// the raw value with its own statement, and a second query reads it back through the field. The
// day-serial arithmetic under the date columns is tested at the end without a database.
class ValueConversionTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_connection.open(path(), QString(), Connection::OpenMode::CreateIfMissing);
        createSampleTable(m_connection);
    }

    // One row whose `column` holds the SQL literal; returns the query positioned on it.
    std::unique_ptr<Query> rowWith(const QString& column, const QString& literal)
    {
        // Leaves the new row as the only one; stored() has no WHERE and reads whichever row comes
        // first.
        m_connection.exec(QStringLiteral("DELETE FROM t"));
        // The literal goes in as SQL text, so it brings its own quotes: 'Анна' is text, 5.5 a
        // number, NULL no value.
        m_connection.exec(QStringLiteral("INSERT INTO t (%1) VALUES (%2)").arg(column, literal));
        return openQuery(m_connection, QStringLiteral("SELECT * FROM t"));
    }

    // typeof() and the value as SQLite holds it, read past the store.
    std::pair<QString, QVariant> stored(const QString& column)
    {
        // One arg() call fills both %1 places, giving the type and the value of the same column.
        Statement st(m_connection, QStringLiteral("SELECT typeof(%1), %1 FROM t").arg(column));
        EXPECT_TRUE(st.step());
        return {st.columnText(0), st.columnValue(1)};
    }

    // Queries from rowWith() work on this connection; as locals of a test body they are gone
    // before the fixture destroys it.
    Connection m_connection;
};

struct GetCase
{
    const char* column;
    const char* literal;
    const char* asString;
    // NaN marks text that is no number: the float reading is then skipped here and has its own
    // test below.
    double asFloat;
};

TEST_F(ValueConversionTest, ReadsStoredValuesAsStringAndFloat)
{
    // Dates are day serials: 44197 is 01.01.2021, and the .5 in 44197.5 adds 12:00:00. A whole
    // serial shows the date alone.
    const GetCase cases[] = {
        {"Глюкоза", "5.5", "5,5", 5.5},
        {"Глюкоза", "7", "7", 7},                         // whole numbers show no decimals
        {"Глюкоза", "-0.25", "-0,25", -0.25},             // sign and leading zero kept
        {"Глюкоза", "1234567.5", "1234567,5", 1234567.5}, // no group separator, so the text reads back
        {"Глюкоза", "0.000123", "0,000123", 0.000123},
        {"Глюкоза", "NULL", "", 0},
        {"Код", "42", "42", 42},
        {"Имя", "'Анна Петровна'", "Анна Петровна", std::nan("")},
        {"Имя", "''", "", 0},
        {"Имя", "NULL", "", 0},
        {"Имя", "'12,5'", "12,5", 12.5}, // a number typed into a text column
        {"Дата", "44197", "01.01.2021", 44197},
        {"Дата", "44197.5", "01.01.2021 12:00:00", 44197.5},
        {"Дата", "NULL", "", 0},
    };
    for (const GetCase& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 = %2").arg(QString::fromUtf8(c.column), QString::fromUtf8(c.literal)).toStdString());
        auto q = rowWith(QString::fromUtf8(c.column), QString::fromUtf8(c.literal));
        const Field f = q->fieldByName(QString::fromUtf8(c.column));
        EXPECT_EQ(f.asString(), QString::fromUtf8(c.asString));
        // NaN equals nothing, itself included, so it can serve as a marker but not as an expected
        // value.
        if (!std::isnan(c.asFloat)) {
            EXPECT_DOUBLE_EQ(f.asFloat(), c.asFloat);
        }
    }
}

TEST_F(ValueConversionTest, ReadsDatesWithAndWithoutTime)
{
    struct Case
    {
        const char* literal;
        QDateTime expected;
    };
    // The fraction is the part of the day gone by: 0.75 * 24 gives 18:00. Day 0 is 30.12.1899, so
    // serial 2 is 01.01.1900.
    const Case cases[] = {
        {"44197", QDateTime(QDate(2021, 1, 1), QTime(0, 0))},
        {"44197.75", QDateTime(QDate(2021, 1, 1), QTime(18, 0))},
        {"2", QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {"NULL", QDateTime(QDate(1899, 12, 30), QTime(0, 0))}, // a missing date reads as day 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        auto q = rowWith(QStringLiteral("Дата"), QString::fromUtf8(c.literal));
        EXPECT_EQ(q->fieldByName(QStringLiteral("Дата")).asDateTime(), c.expected);
    }
}

struct SetCase
{
    const char* column;
    const char* text;
    // The name typeof() gives, except "number", which accepts both integer and real.
    const char* storedType;
    // Its type picks the comparison: a double is matched within a tolerance, anything else
    // exactly. An empty QVariant stands for NULL.
    QVariant storedValue;
    const char* readBack;
};

TEST_F(ValueConversionTest, WritesTextIntoEachColumnType)
{
    // Empty text becomes NULL in the number and date columns but stays an empty string in the text
    // column. 05.03.2021 is 63 days after serial 44197, hence 44260, and 14:30 adds 14.5 / 24.
    const SetCase cases[] = {
        {"Глюкоза", "5,5", "real", 5.5, "5,5"},
        {"Глюкоза", " 6,25 ", "real", 6.25, "6,25"},
        {"Глюкоза", "7", "real", 7.0, "7"},
        {"Глюкоза", "", "null", QVariant(), ""},
        {"Дата", "05.03.2021", "number", 44260.0, "05.03.2021"},
        {"Дата", "05.03.2021 14:30", "number", 44260.0 + 14.5 / 24, "05.03.2021 14:30:00"},
        {"Дата", "", "null", QVariant(), ""},
        {"Имя", "Анна Петровна", "text", QStringLiteral("Анна Петровна"), "Анна Петровна"},
        {"Имя", "", "text", QString(QLatin1String("")), ""},
        {"Имя", "строка 1\r\nстрока 2", "text", QStringLiteral("строка 1\r\nстрока 2"), "строка 1\r\nстрока 2"},
        {"Код", "17", "integer", qlonglong(17), "17"},
    };
    for (const SetCase& c : cases) {
        const QString column = QString::fromUtf8(c.column);
        SCOPED_TRACE(QStringLiteral("%1 <- «%2»").arg(column, QString::fromUtf8(c.text)).toStdString());
        // The row is created through a column that no case writes, so the insert does not supply
        // the value under test.
        auto q = rowWith(QStringLiteral("Пол"), QStringLiteral("'ж'"));
        q->fieldByName(column).setAsString(QString::fromUtf8(c.text));
        q->post();
        const auto [type, value] = stored(column);
        if (qstrcmp(c.storedType, "number") == 0) {
            // A DATETIME column keeps a whole-day serial as an integer; either way it is a number.
            EXPECT_TRUE(type == QLatin1String("integer") || type == QLatin1String("real")) << type.toStdString();
        } else {
            EXPECT_EQ(type, QString::fromUtf8(c.storedType));
        }
        // 14.5 / 24 has no exact binary form. The tolerance of 1e-9 day is under a tenth of a
        // millisecond.
        if (c.storedValue.typeId() == QMetaType::Double) {
            EXPECT_NEAR(value.toDouble(), c.storedValue.toDouble(), 1e-9);
        } else {
            EXPECT_EQ(value, c.storedValue);
        }
        // A fresh query takes the text from the table, not from the row q edited.
        auto reread = openQuery(m_connection, QStringLiteral("SELECT * FROM t"));
        EXPECT_EQ(reread->fieldByName(column).asString(), QString::fromUtf8(c.readBack));
    }
}

TEST_F(ValueConversionTest, WritesFloatAndDateTime)
{
    auto q = rowWith(QStringLiteral("Пол"), QStringLiteral("'м'"));
    const QDateTime when(QDate(2022, 2, 1), QTime(8, 0));
    q->fieldByName(QStringLiteral("Холестерин")).setAsFloat(4.75);
    q->fieldByName(QStringLiteral("Дата")).setAsDateTime(when);
    // One post() writes both changed fields.
    q->post();

    EXPECT_EQ(stored(QStringLiteral("Холестерин")).second.toDouble(), 4.75);
    EXPECT_NEAR(stored(QStringLiteral("Дата")).second.toDouble(), 44593.0 + 8.0 / 24, 1e-9);
    auto reread = openQuery(m_connection, QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(reread->fieldByName(QStringLiteral("Дата")).asDateTime(), when);
    EXPECT_EQ(reread->fieldByName(QStringLiteral("Дата")).asString(), QStringLiteral("01.02.2022 08:00:00"));
    EXPECT_EQ(reread->fieldByName(QStringLiteral("Холестерин")).asString(), QStringLiteral("4,75"));
}

TEST_F(ValueConversionTest, BadNumberTextIsRefusedAndNothingChanges)
{
    for (const QString& bad :
         {QStringLiteral("x"), QStringLiteral("5.5.5"), QStringLiteral("1 2"), QStringLiteral("пять")}) {
        SCOPED_TRACE(bad.toStdString());
        auto q = rowWith(QStringLiteral("Глюкоза"), QStringLiteral("3.5"));
        try {
            q->fieldByName(QStringLiteral("Глюкоза")).setAsString(bad);
            // ADD_FAILURE lets the loop go on to the other texts, where FAIL would leave the test.
            ADD_FAILURE() << "no error";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("«%1» — не число: введите число, например 5,4 или 5.4.").arg(bad));
        }
        EXPECT_EQ(q->fieldByName(QStringLiteral("Глюкоза")).asString(), QStringLiteral("3,5"));
        // Posting after the refusal shows that the rejected text was not left waiting to be
        // written.
        q->post();
        EXPECT_EQ(stored(QStringLiteral("Глюкоза")).second.toDouble(), 3.5);
    }
}

TEST_F(ValueConversionTest, TextThatIsNoNumberFailsAsFloat)
{
    auto q = rowWith(QStringLiteral("Имя"), QStringLiteral("'Анна'"));
    try {
        q->fieldByName(QStringLiteral("Имя")).asFloat();
        FAIL() << "no error";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("«Анна» — не число: введите число, например 5,4 или 5.4."));
    }
}

TEST_F(ValueConversionTest, BadDateTextIsRefused)
{
    auto q = rowWith(QStringLiteral("Дата"), QStringLiteral("44197"));
    EXPECT_THROW(q->fieldByName(QStringLiteral("Дата")).setAsString(QStringLiteral("32.13.2021")), StoreError);
    EXPECT_THROW(q->fieldByName(QStringLiteral("Дата")).setAsString(QStringLiteral("завтра")), StoreError);
    // The field still shows the old date after two refused texts.
    EXPECT_EQ(q->fieldByName(QStringLiteral("Дата")).asString(), QStringLiteral("01.01.2021"));
}

TEST(DaySerialTest, ConvertsBothWays)
{
    EXPECT_EQ(dayserial::fromDate(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(dayserial::fromDate(QDate(2021, 1, 1)), 44197);
    // The fraction is cut off, not rounded: 44197.99 is still 01.01.2021.
    EXPECT_EQ(dayserial::toDate(44197.99), QDate(2021, 1, 1));
    EXPECT_EQ(dayserial::wholeDay(44197.99), 44197);
    EXPECT_FALSE(dayserial::hasTimeOfDay(44197));
    EXPECT_TRUE(dayserial::hasTimeOfDay(44197.25));
    // A time just short of midnight must not show as 24:00 of the same day.
    EXPECT_EQ(dayserial::toDateTime(44197.9999999999), QDateTime(QDate(2021, 1, 2), QTime(0, 0)));
    // 13:45:30 is 49530 / 86400 of a day, which a double cannot hold exactly, so the way back has
    // to restore the whole second.
    const QDateTime t(QDate(2023, 7, 15), QTime(13, 45, 30));
    EXPECT_EQ(dayserial::toDateTime(dayserial::fromDateTime(t)), t);
}

} // namespace
} // namespace velentor::store::test
