// Numbers and dates as text: one Russian form whatever the process locale is, and what is shown reads back.

#include "storetestsupport.h"

#include "store/dayserial.h"
#include "store/statement.h"
#include "store/storeerror.h"
#include "store/textformat.h"

#include <cmath>
#include <limits>

namespace velentor::store::test {
namespace {

using namespace textformat;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The locales under which a short date has a two-digit year (en_US M/d/yy, uk_UA dd.MM.yy), and the others.
const char* const kLocales[] = {"en_US", "uk_UA", "de_DE", "C", "ru_RU"};

class TextFormatTest : public StoreTest
{
protected:
    void TearDown() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
};

TEST_F(TextFormatTest, DatesShowFourDigitYearsAndReadBackUnderEveryLocale)
{
    struct Case
    {
        double serial;
        const char* text;
    };
    const Case cases[] = {
        {45296, "05.01.2024"},
        {45297 + 14.5 / 24, "06.01.2024 14:30:00"},
        {8772, "06.01.1924"},                               // the date a two-digit year used to turn 06.01.2024 into
        {-657434, "01.01.0100"},                            // first valid day
        {2958465 + 86399.0 / 86400, "31.12.9999 23:59:59"}, // last valid second
        {2958465.99999999, "31.12.9999 23:59:59"},          // rounding stays inside the range
        {44197 + 0.4 / 86400, "01.01.2021"},                // under half a second: no time part, not " 00:00:00"
        {44197 + 0.6 / 86400, "01.01.2021 00:00:01"},
        {44197.9999999, "02.01.2021"}, // rounds up to the next midnight
        {-0.25, "29.12.1899 18:00:00"},
    };
    for (const char* name : kLocales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.text);
            const QString shown = dateText(c.serial);
            EXPECT_EQ(shown, QString::fromUtf8(c.text));
            // Read back to the second that was shown (the very last instant of the range stays on its last second).
            EXPECT_EQ(dateText(parseDate(shown)), shown);
            EXPECT_NEAR(parseDate(shown), c.serial, 1.0 / 86400);
            EXPECT_EQ(dayserial::hasTimeOfDay(c.serial), shown.contains(QLatin1Char(':')));
        }
    }
}

TEST_F(TextFormatTest, DateTextIsReadInOnlyTheFormsShownAndIso)
{
    struct Case
    {
        const char* text;
        double serial; // NaN: refused
    };
    const Case cases[] = {
        {"06.01.2024", 45297},
        {"6.1.2024", 45297},
        {" 06.01.2024 ", 45297},
        {"06.01.2024 14:30", 45297 + 14.5 / 24},
        {"06.01.2024 14:30:15", 45297 + (14.5 * 3600 + 15) / 86400},
        {"2024-01-06", 45297},
        {"2024-01-06 08:00:00", 45297 + 8.0 / 24},
        {"1/6/24", kNaN},     // the en_US short form: its year lost the century
        {"06.01.24", kNaN},   // the uk_UA short form
        {"06.01.0024", kNaN}, // a four-digit year before 100 lies outside the range
        {"31.12.99999", kNaN},
        {"32.01.2024", kNaN},
        {"29.02.2023", kNaN},
        {"06.01.2024 24:00", kNaN},
        {"06.01.2024 12:60", kNaN},
        {"06.01.2024 1", kNaN},
        {"завтра", kNaN},
        {"", kNaN},
    };
    for (const char* name : kLocales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " «" + c.text + "»");
            if (std::isnan(c.serial)) {
                EXPECT_THROW(parseDate(QString::fromUtf8(c.text)), StoreError);
            } else {
                EXPECT_NEAR(parseDate(QString::fromUtf8(c.text)), c.serial, 1e-9);
            }
        }
    }
}

TEST_F(TextFormatTest, SerialsOutsideTheCalendarAreInvalidDatesNotUndefinedBehaviour)
{
    for (const double serial : {1e20, -1e20, kInf, -kInf, -657434.5, 2958466.0, 1e300, -9.3e18}) {
        SCOPED_TRACE(serial);
        EXPECT_FALSE(dayserial::isValid(serial));
        EXPECT_EQ(dateText(serial), QStringLiteral("неверная дата"));
        EXPECT_FALSE(dayserial::toDateTime(serial).isValid());
        EXPECT_FALSE(dayserial::toDate(serial).isValid());
        EXPECT_FALSE(dayserial::hasTimeOfDay(serial));
        // Saturated, so that day differences stay defined.
        EXPECT_EQ(dayserial::wholeDay(serial), serial < 0 ? -657435 : 2958466);
    }
    EXPECT_EQ(dateText(kNaN), QString()); // no value at all
    EXPECT_FALSE(dayserial::toDateTime(kNaN).isValid());
    EXPECT_EQ(dayserial::wholeDay(kNaN), 2958466);
}

TEST_F(TextFormatTest, NumbersShowTheShortestTextThatReadsBackExactly)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.7976931348623157e308, "1,7976931348623157E+308"},
        {-1.7976931348623157e308, "-1,7976931348623157E+308"},
        {5e-324, "5E-324"},
        {0.1 + 0.2, "0,30000000000000004"},
        {1234567.5, "1234567,5"},
        {1e6, "1000000"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E+15"},
        {0.00001, "0,00001"},
        {0.000001, "1E-06"},
        {-0.25, "-0,25"},
        {7, "7"},
        {0, "0"},
    };
    for (const char* name : kLocales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.text);
            EXPECT_EQ(number(c.value), QString::fromUtf8(c.text));
            EXPECT_EQ(parseNumber(number(c.value)), c.value);
        }
    }
    EXPECT_EQ(number(kInf), QStringLiteral("неверное число"));
}

TEST_F(TextFormatTest, TypedNumbersMeanWhatWasTypedWithEitherDecimalMarkOrAreRefused)
{
    struct Case
    {
        const char* text;
        double value; // NaN: refused
    };
    const Case cases[] = {
        {"99.5", 99.5}, // under the Russian form this used to read as 995
        {"99,5", 99.5},
        {" 6,25 ", 6.25},
        {"-0.25", -0.25},
        {"+3", 3},
        {".5", 0.5},
        {",5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1,5E-3", 0.0015},
        {"1,7976931348623157E+308", 1.7976931348623157e308},
        {"1.234,5", kNaN}, // group separators are refused, not guessed
        {"1,234.5", kNaN},
        {"1 234", kNaN},
        {"1\u00a0234", kNaN},
        {"1.234.567", kNaN},
        {"5.5.5", kNaN},
        {"1e400", kNaN}, // beyond the largest double
        {"inf", kNaN},
        {"nan", kNaN},
        {"0x10", kNaN},
        {"\u0661\u0662", kNaN}, // digits of another script
        {"", kNaN},
        {".", kNaN},
        {"-", kNaN},
        {"e5", kNaN},
        {"пять", kNaN},
    };
    for (const char* name : kLocales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        for (const Case& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            SCOPED_TRACE(std::string(name) + " «" + c.text + "»");
            if (std::isnan(c.value)) {
                try {
                    parseNumber(text);
                    ADD_FAILURE() << "accepted";
                } catch (const StoreError& e) {
                    EXPECT_EQ(e.message(),
                              QStringLiteral("«%1» — не число: введите число, например 5,4 или 5.4.").arg(text));
                }
            } else {
                EXPECT_EQ(parseNumber(text), c.value);
            }
        }
    }
}

// The same through a query and its file, as a grid edit goes, with the process in a two-digit-year locale.
TEST_F(TextFormatTest, GridEditUnderTwoDigitYearLocaleStoresTheDateAsTyped)
{
    Connection connection;
    connection.open(path(), QString(), Connection::OpenMode::CreateIfMissing);
    createSampleTable(connection);
    connection.exec(
        QStringLiteral("INSERT INTO t (Имя, Дата, Глюкоза) VALUES ('Анна', 45296, 1.7976931348623157e308)"));
    for (const char* name : {"en_US", "uk_UA"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        connection.exec(QStringLiteral("UPDATE t SET Дата = 45296"));
        auto q = openQuery(connection, QStringLiteral("SELECT * FROM t"));
        Field date = q->fieldByName(QStringLiteral("Дата"));
        EXPECT_EQ(date.asString(), QStringLiteral("05.01.2024"));
        date.setAsString(QStringLiteral("06.01.2024"));
        q->post();
        Statement st(connection, QStringLiteral("SELECT Дата FROM t"));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.columnDouble(0), 45297);

        // The largest double is shown in a form that is accepted again, unchanged.
        Field glucose = q->fieldByName(QStringLiteral("Глюкоза"));
        EXPECT_EQ(glucose.asString(), QStringLiteral("1,7976931348623157E+308"));
        glucose.setAsString(glucose.asString());
        q->post();
        EXPECT_EQ(
            openQuery(connection, QStringLiteral("SELECT * FROM t"))->fieldByName(QStringLiteral("Глюкоза")).asFloat(),
            1.7976931348623157e308);
    }
}

TEST_F(TextFormatTest, AbsurdStoredDateShowsAsInvalid)
{
    Connection connection;
    connection.open(path(), QString(), Connection::OpenMode::CreateIfMissing);
    createSampleTable(connection);
    connection.exec(QStringLiteral("INSERT INTO t (Имя, Дата) VALUES ('a', 1e20), ('b', -1e20), ('c', 1e999)"));
    auto q = openQuery(connection, QStringLiteral("SELECT * FROM t"));
    for (int row = 1; row <= 3; ++row) {
        q->setRecNo(row);
        const Field date = q->fieldByName(QStringLiteral("Дата"));
        EXPECT_EQ(date.asString(), QStringLiteral("неверная дата"));
        EXPECT_FALSE(date.asDateTime().isValid());
    }
}

} // namespace
} // namespace velentor::store::test
