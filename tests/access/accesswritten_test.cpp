// The reader on files that Microsoft Access itself wrote (from the Jackcess project's test data, see data/README.md):
// Jet 3 texts with bytes their code page leaves undefined, large Single values, Access 2019's extended dates,
// calculated columns, a table with more live rows than its definition counts, linked tables of both kinds and
// column types the reader does not know.

#include "accessjson.h"

#include "access/accessfile.h"
#include "access/accessheader.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace velentor::access::test {
namespace {

// GoogleTest builds a new fixture for each test, so each has its own temporary folder. The fixture
// is destroyed after the test body, so an AccessFile local to the test is gone before its folder
// is removed. A failed ASSERT in SetUp keeps the body from running at all.
class AccessWritten : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Gives an empty path when gzip fails, so the failure shows up where the test opens the file.
    QString file(const char* gzName) { return unpacked(QString::fromUtf8(gzName), m_dir.path()); }

    QTemporaryDir m_dir;
};

// Every row of a table, each as a map from column name to value.
QList<QHash<QString, Value>> rowsOf(AccessFile& file, const QString& tableName, qint64* read = nullptr)
{
    // A table name that is not found gives an empty list and leaves *read as it was, so the caller
    // must initialise that variable and check the number of rows.
    QList<QHash<QString, Value>> rows;
    for (const Table& table : file.tables()) {
        if (table.name != tableName)
            continue;
        const qint64 n = file.readRows(table, [&](const std::vector<Value>& values) {
            QHash<QString, Value> row;
            // Null values are stored too. A lookup with a misspelt column name returns a default
            // Value rather than failing, so names used in the tests must match the file exactly.
            for (size_t c = 0; c < values.size(); ++c)
                row.insert(table.columns.at(static_cast<qsizetype>(c)).name, values[c]);
            rows << row;
        });
        if (read)
            *read = n;
    }
    return rows;
}

// The pointer leads into the file's own table list, so it must not be used after the AccessFile is
// gone. A null result means there is no such table, which the test on linked tables relies on.
const Table* tableNamed(const AccessFile& file, const QString& name)
{
    for (const Table& table : file.tables())
        if (table.name == name)
            return &table;
    return nullptr;
}

// The pointer is tied to the table's column list in the same way, and is null when no column has
// that name.
const Column* columnNamed(const Table& table, const QString& name)
{
    for (const Column& column : table.columns)
        if (column.name == name)
            return &column;
    return nullptr;
}

// An Access 97 file with code page 1252: the five bytes that code page leaves undefined arrive as the C1 control of
// the same number, inside the value, never cutting it.
TEST_F(AccessWritten, Jet3TextKeepsBytesItsCodePageLeavesUndefined)
{
    const QString path = file("testIndexCodesV1997.mdb.gz");
    const Header header = readHeader(path);
    // Both conditions are ASSERTs because the expected characters below hold just for this format
    // and code page.
    ASSERT_EQ(header.format, Format::Jet3);
    ASSERT_EQ(header.codePage, 1252);
    AccessFile access(path);
    // Texts from all tables go into one set, so the test need not know which table or column holds
    // the special values.
    QSet<QString> texts;
    for (const Table& table : access.tables())
        access.readRows(table, [&](const std::vector<Value>& values) {
            for (const Value& v : values)
                if (v.kind == Value::Kind::Text) {
                    texts.insert(v.text);
                    // Passing an undefined byte through as its control character counts as a
                    // faithful reading, so the value must carry no note.
                    EXPECT_EQ(v.note, Value::Note::None) << v.text.toStdString();
                }
        });
    for (const char16_t undefined : {u'\u0081', u'\u008d', u'\u008f', u'\u0090', u'\u009d'}) {
        // The letters on both sides show that the text goes on after the control character; a
        // value cut there would not be in the set.
        const QString expected = QStringLiteral("AA") + QChar(undefined) + QStringLiteral("AA");
        EXPECT_TRUE(texts.contains(expected)) << "AA U+" << std::hex << static_cast<int>(undefined) << " AA";
    }
}

TEST(AccessCodePage, UndefinedBytesBecomeTheC1ControlOfTheirNumber)
{
    // The literal "A\x81" is split from "B" because a hex escape takes in all hex digits that
    // follow, and B is one of them.
    const struct
    {
        int codePage;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {1252,
         QByteArray("A\x81"
                    "B"),
         QStringLiteral("A\u0081B")},
        {1252, QByteArray("\x8d\x8f\x90\x9d"), QStringLiteral("\u008d\u008f\u0090\u009d")},
        {1252, QByteArray("\x80\x9f"), QStringLiteral("€Ÿ")},
        {1251, QByteArray("\xcf\xf0\xe8\x98\xe2\xe5\xf2"), QStringLiteral("При\u0098вет")},
        {1251, QByteArray("\xa8\xb8"), QStringLiteral("Ёё")},
    };
    // The undefined bytes depend on the code page: 0x98 is one in 1251, while 0x80 and 0x9f in
    // 1252 are the real characters € and Ÿ. A rule that turned the whole range 0x80 to 0x9f into
    // controls would therefore fail.
    for (const auto& c : cases)
        EXPECT_EQ(decodeCodePage(c.bytes, c.codePage), c.text) << c.bytes.toHex().toStdString();
}

// The Single column of the Access 97 file, and the rule itself: the shortest decimal at every magnitude.
TEST_F(AccessWritten, SingleIsTheShortestDecimalAtEveryMagnitude)
{
    AccessFile access(file("testIndexCodesV1997.mdb.gz"));
    QHash<QString, Value> byName;
    for (const auto& row : rowsOf(access, QStringLiteral("Table5")))
        byName.insert(row.value(QStringLiteral("name")).text, row.value(QStringLiteral("data")));
    EXPECT_EQ(byName.value(QStringLiteral("row16")).text, QStringLiteral("-8540982000"));
    // The number must equal the short decimal, not the widened float. Floats near this size are
    // 512 apart, so the stored one is really -8540981760, and real has to come from the text form.
    EXPECT_EQ(byName.value(QStringLiteral("row16")).real, -8540982000.0);
    EXPECT_EQ(byName.value(QStringLiteral("row2")).text, QStringLiteral("309841000"));
    EXPECT_EQ(byName.value(QStringLiteral("row2")).real, 309841000.0);

    // 16777217 lies halfway between two floats, so the literal itself already rounds to 16777216.
    // 1e-45 is the smallest subnormal, for which one digit is enough. The pairs also fix the
    // notation: 1e20 and 1.5e-7 are written out, while 3.4028235e38 and 1e-45 keep an exponent.
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        {5.1f, "5.1"},
        {-2.5f, "-2.5"},
        {0.0f, "0"},
        {-8540982000.0f, "-8540982000"},
        {309841000.0f, "309841000"},
        {16777217.0f, "16777216"},
        {3.4028235e38f, "3.4028235e38"},
        {1e20f, "100000000000000000000"},
        {1.5e-7f, "0.00000015"},
        {1e-45f, "1e-45"},
        {-0.00035134f, "-0.00035134"},
    };
    for (const auto& c : cases) {
        const QString text = decode::shortestSingle(c.value);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // Reading the text back must give the same float, which shows that the shortening lost
        // nothing.
        EXPECT_EQ(std::strtof(text.toLatin1().constData(), nullptr), c.value) << c.text;
    }
}

// Day serial of a text as the file's own string column writes it: "6/14/2021" or "6/14/2021 10:45:12.3456789 PM".
double serialOf(const QString& text)
{
    // The time is optional as a whole, but when present it needs exactly seven fractional digits.
    // Being static, the expression is built once and reused for later rows.
    static const QRegularExpression form(
        QStringLiteral("^(\\d+)/(\\d+)/(\\d+)(?: (\\d+):(\\d+):(\\d+)\\.(\\d{7}) (AM|PM))?$"));
    const auto m = form.match(text);
    // NAN makes the caller's EXPECT_NEAR fail, so a text in an unexpected form is reported and not
    // silently skipped.
    if (!m.hasMatch())
        return NAN;
    // The text has month, day, year, while QDate takes year, month, day.
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    // Day 0 is 30 December 1899, so 6/14/2021 gives 44361 and earlier dates are negative.
    double serial = static_cast<double>(QDate(1899, 12, 30).daysTo(date));
    if (m.captured(4).isEmpty())
        return serial;
    // The remainder turns hour 12 into 0 before the afternoon is added: 12 AM is 0, 12 PM is 12
    // and 10 PM is 22.
    const int hour = m.captured(4).toInt() % 12 + (m.captured(8) == QLatin1String("PM") ? 12 : 0);
    const double seconds = hour * 3600.0 + m.captured(5).toInt() * 60.0 + m.captured(6).toInt();
    // The seven digits are ten-millionths of a second. 10:45:12.3456789 PM is 81912.3456789
    // seconds, divided by 86400 to give the part of the day.
    return serial + (seconds + m.captured(7).toInt() / 1e7) / 86400.0;
}

// Access 2019's "Date/Time Extended" arrives as a date with the day serial, checked against the text column the
// file keeps beside it; a calculated Date column arrives as its stored result.
TEST_F(AccessWritten, ExtendedDatesAndCalculatedDatesArriveAsDates)
{
    AccessFile access(file("extDateTestV2019.accdb.gz"));
    const Table* table = tableNamed(access, QStringLiteral("Table1"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(columnNamed(*table, QStringLiteral("DateExt"))->type, ColumnType::DateTimeExtended);
    const Column* calculated = columnNamed(*table, QStringLiteral("DateNormalCalc"));
    EXPECT_TRUE(calculated->calculated);
    // The type of a calculated column is that of its result; that it is calculated is told by a
    // separate flag.
    EXPECT_EQ(calculated->type, ColumnType::DateTime);
    int withValue = 0;
    int finer = 0;
    for (const auto& row : rowsOf(access, QStringLiteral("Table1"))) {
        const Value ext = row.value(QStringLiteral("DateExt"));
        const Value text = row.value(QStringLiteral("DateExtStr"));
        const QString key = row.value(QStringLiteral("Field1")).text;
        // The text column decides whether a date is expected: where it is null, the extended date
        // must be null as well.
        if (text.isNull()) {
            EXPECT_TRUE(ext.isNull()) << key.toStdString();
        } else {
            ++withValue;
            ASSERT_EQ(ext.kind, Value::Kind::Real) << key.toStdString();
            // At serial 44361 the tolerance is about 4.4e-11 of a day, roughly 4 microseconds.
            // Below 1000 days from day 0 the fixed floor of 1e-12 applies.
            const double expected = serialOf(text.text);
            // Within what a day serial resolves near that date.
            EXPECT_NEAR(ext.real, expected, std::max(1e-12, std::abs(expected) * 1e-15)) << text.text.toStdString();
            finer += ext.note == Value::Note::FinerThanKept;
        }
        const Value normal = row.value(QStringLiteral("DateNormal"));
        const Value result = row.value(QStringLiteral("DateNormalCalc"));
        // The kind is compared as well as the number, so a null on one side and a date on the
        // other cannot pass as equal.
        EXPECT_EQ(result.kind, normal.kind) << key.toStdString();
        EXPECT_EQ(result.real, normal.real) << key.toStdString();
    }
    // The checks in the loop would also pass with no rows or with all dates null; this count rules
    // that out.
    EXPECT_EQ(withValue, 8);
    EXPECT_EQ(finer, 2); // 10:45:12.3456789 PM and 12:45:00.1234567 PM
}

// Calculated columns of every result type, against the values their Access expressions give (as the Jackcess
// project lists them for this file); the table holds 4 live rows while its definition counts 3.
TEST_F(AccessWritten, CalculatedColumnsArriveAsTheirStoredResults)
{
    AccessFile access(file("calcFieldTestV2010.accdb.gz"));
    const Table* table = tableNamed(access, QStringLiteral("Table1"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount, 3);
    qint64 read = 0;
    const auto rows = rowsOf(access, QStringLiteral("Table1"), &read);
    EXPECT_EQ(read, 4);
    // An ASSERT, because rows.at(r) below reaches index 3 for each expected column.
    ASSERT_EQ(rows.size(), 4);
    const struct
    {
        const char* column;
        ColumnType type;
        // The values are matched by position, so they stand in the order in which the reader
        // delivers the rows. Written as strings, they let one array type serve all result types
        // and keep the digits exact: 83333.3333 is a twelfth of 1000000 at the four decimals of
        // Money.
        const char* values[4]; // text, integer or exact decimal
    } expected[] = {
        {"LastFirst", ColumnType::Text, {"Wayne, Bruce", "Simpson, Bart", "Doe, John", "User, Test"}},
        {"LastFirstLen", ColumnType::Long, {"12", "13", "9", "10"}},
        {"MonthlySalary", ColumnType::Money, {"83333.3333", "-0.0833", "0", "8.3333"}},
        {"IsRich", ColumnType::Bool, {"1", "0", "0", "0"}},
        {"AllNames",
         ColumnType::Memo,
         {"Wayne, Bruce=Wayne, Bruce", "Simpson, Bart=Simpson, Bart", "Doe, John=Doe, John", "User, Test=User, Test"}},
        {"WeeklySalary", ColumnType::Decimal, {"19230.7692307692", "-0.0192307692307692", "0", "1.92307692307692"}},
        {"SalaryTest", ColumnType::Money, {"1000000", "-1", "0", "100"}},
        {"BoolTest", ColumnType::Bool, {"1", "1", "1", "1"}},
        {"DecimalTest", ColumnType::Decimal, {"50.325", "-36.2222", "0.0123", "102030405060.654321"}},
        {"FloatTest", ColumnType::Single, {"2583.2092", "0.0035889593", "0", "1.27413e-10"}},
        {"BigNumTest",
         ColumnType::Decimal,
         {"56505085819.42479129657228018", "-0.0784734499180612994241100748", "0", "0.000000278701928982421698083"}},
    };
    for (const auto& e : expected) {
        const QString name = QString::fromLatin1(e.column);
        const Column* column = columnNamed(*table, name);
        ASSERT_NE(column, nullptr) << e.column;
        EXPECT_TRUE(column->calculated) << e.column;
        EXPECT_EQ(column->type, e.type) << e.column;
        for (int r = 0; r < 4; ++r) {
            const Value v = rows.at(r).value(name);
            const QString want = QString::fromUtf8(e.values[r]);
            // Brings all kinds to one text form. Bool results are integers 1 or 0. A Real is
            // compared by its decimal text; if that is empty, 17 digits of the number are used,
            // enough to identify the double in a failure message.
            QString got;
            if (v.kind == Value::Kind::Integer)
                got = QString::number(v.integer);
            else if (v.kind == Value::Kind::Real)
                got = v.text.isEmpty() ? QString::number(v.real, 'g', 17) : v.text;
            else
                got = v.text;
            EXPECT_EQ(got.toStdString(), want.toStdString()) << e.column << " row " << r + 1;
            EXPECT_EQ(v.note, Value::Note::None) << e.column << " row " << r + 1;
        }
    }
    // A plain column of the same table must not carry the flag, otherwise a reader that set it
    // everywhere would pass.
    EXPECT_FALSE(columnNamed(*table, QStringLiteral("Salary"))->calculated);
}

// Linked tables of both kinds are named, ODBC ones too; a report (whose catalogue type shares its low bits with an
// ODBC link) is not.
TEST_F(AccessWritten, LinkedTablesOfBothKindsAreNamed)
{
    {
        AccessFile access(file("odbcLinkerTestV2007.accdb.gz"));
        // An ASSERT, since first() needs a list that is not empty.
        ASSERT_EQ(access.linkedTables().size(), 1);
        EXPECT_EQ(access.linkedTables().first().name, QStringLiteral("Ordrar"));
        EXPECT_TRUE(access.linkedTables().first().odbc);
        // A linked table must not appear among the file's own tables, where its rows would be
        // expected; the local table beside it must.
        EXPECT_EQ(tableNamed(access, QStringLiteral("Ordrar")), nullptr);
        EXPECT_NE(tableNamed(access, QStringLiteral("Lokal")), nullptr);
    }
    {
        AccessFile access(file("linkerTestV2007.accdb.gz"));
        ASSERT_EQ(access.linkedTables().size(), 1);
        EXPECT_EQ(access.linkedTables().first().name, QStringLiteral("Table2"));
        EXPECT_FALSE(access.linkedTables().first().odbc);
        // Just the file name at the end is compared, so the folder stored before it may be
        // anything.
        EXPECT_TRUE(access.linkedTables().first().database.endsWith(QLatin1String("linkeeTest.accdb")))
            << access.linkedTables().first().database.toStdString();
    }
}

TEST_F(AccessWritten, ColumnTypesTheReaderDoesNotKnowKeepTheirBytesAndNumbers)
{
    AccessFile access(file("unsupportedFieldsTestV2007.accdb.gz"));
    const Table* table = tableNamed(access, QStringLiteral("Test"));
    ASSERT_NE(table, nullptr);
    const Column* variable = columnNamed(*table, QStringLiteral("UnknownVar"));
    const Column* fixed = columnNamed(*table, QStringLiteral("UnknownFix"));
    // Both pointers are checked before they are dereferenced below.
    ASSERT_TRUE(variable && fixed);
    EXPECT_EQ(variable->type, ColumnType::Unknown);
    // The type collapses to Unknown, but typeNumber keeps the number from the file, so the two
    // columns can still be told apart.
    EXPECT_EQ(variable->typeNumber, 70);
    EXPECT_EQ(fixed->type, ColumnType::Unknown);
    EXPECT_EQ(fixed->typeNumber, 71);
    int bytes = 0;
    for (const auto& row : rowsOf(access, QStringLiteral("Test"))) {
        for (const QString& name : {QStringLiteral("UnknownVar"), QStringLiteral("UnknownFix")}) {
            const Value v = row.value(name);
            if (v.isNull())
                continue;
            EXPECT_EQ(v.kind, Value::Kind::Bytes);
            EXPECT_FALSE(v.bytes.isEmpty());
            ++bytes;
        }
    }
    // Null values are skipped above, so without this count the test would pass even if the reader
    // returned null for all of them.
    EXPECT_GT(bytes, 0);
}

TEST(AccessDecode, TextThatMakesNoCharactersIsKeptWholeAndFlagged)
{
    // The lengths are given explicitly because the data contains zero bytes, at which QByteArray
    // would otherwise end the literal. The literals are split where a letter after a hex escape
    // would be read as another hex digit.
    const struct
    {
        QByteArray stored;
        QString text;
        bool lossy;
    } cases[] = {
        {QByteArray("a\0b\0", 4), QStringLiteral("ab"), false},
        {QByteArray("a\0b", 3), QStringLiteral("a\uFFFD"), true}, // half a code unit
        {QByteArray("a\0\x3d\xd8"
                    "b\0",
                    6),
         QStringLiteral("a\uFFFDb"), true},                                 // a lone surrogate
        {QByteArray("\x3d\xd8\x8a\xdc", 4), QString::fromUtf8("💊"), false}, // a pair
        {QByteArray("\xff\xfe"
                    "ab\0\x3d\xd8\0c",
                    9),
         QStringLiteral("ab\uFFFDc"), true}, // compressed, lone
    };
    for (const auto& c : cases) {
        // Preset to the opposite of what is expected, so a decoder that never writes the flag
        // fails in all cases.
        bool lossy = !c.lossy;
        const QString text = decode::jet4Text(reinterpret_cast<const unsigned char*>(c.stored.constData()),
                                              static_cast<size_t>(c.stored.size()), &lossy);
        EXPECT_EQ(text, c.text) << c.stored.toHex().toStdString();
        EXPECT_EQ(lossy, c.lossy) << c.stored.toHex().toStdString();
    }
}

TEST(AccessDecode, ExtendedDatesAndCalculatedWrappers)
{
    const auto ext = [](const char* text) {
        // The length of 42 is the 41 characters of the text plus its closing zero byte.
        return decode::extendedDate(reinterpret_cast<const unsigned char*>(text), 42);
    };
    auto d = ext("0000000000000737954:0000000819123456789:7");
    ASSERT_TRUE(d);
    // The first number counts days from 1 January of year 1: 737954 - 693593 = 44361. The second
    // counts ten-millionths of a second: 819123456789 is 81912.3456789 seconds.
    EXPECT_DOUBLE_EQ(d->serial, 44361 + (81912 + 0.3456789) / 86400.0);
    EXPECT_TRUE(d->finerThanMillisecond);
    d = ext("0000000000000000000:0000000000000000000:7");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->serial, -693593); // 1 January of year 1
    EXPECT_FALSE(d->finerThanMillisecond);
    d = ext("0000000000000737954:0000000819123450000:7"); // 22:45:12.345: kept to the millisecond
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->finerThanMillisecond);
    // Malformed text must give an empty result and not some date: here a wrong separator, then a
    // letter among the digits.
    EXPECT_FALSE(ext("0000000000000737954:0000000819123456789X7"));
    EXPECT_FALSE(ext("00000000000007379x4:0000000819123456789:7"));
    EXPECT_FALSE(ext("0000000000000737954:0000086400000000000:7")); // a day has no 86400th second
    // Nineteen nines exceed the largest signed 64-bit integer, so the number has to be refused and
    // not wrapped into a plausible day.
    EXPECT_FALSE(ext("9999999999999999999:0000000000000000000:7"));

    // The length of the result stands at offset 16 and its bytes begin at offset 20. In 27 bytes a
    // length of 4 is accepted and 5 is refused, although 20 + 5 is still below 27, so the last
    // bytes do not count as room for data.
    unsigned char wrapped[27] = {};
    wrapped[16] = 4;
    wrapped[20] = 0x2a;
    auto span = decode::calculatedResult(wrapped, sizeof wrapped);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->size, 4u);
    EXPECT_EQ(span->data[0], 0x2a);
    wrapped[16] = 5; // longer than the wrapper holds
    EXPECT_FALSE(decode::calculatedResult(wrapped, sizeof wrapped));
    // Ten bytes end before offset 16, so the size must be checked before the length is read.
    EXPECT_FALSE(decode::calculatedResult(wrapped, 10));
}

} // namespace
} // namespace velentor::access::test
