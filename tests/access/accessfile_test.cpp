// The Access reader against the test files' catalogues: every value of every table, and the traps of libmdb.

#include "accessjson.h"

#include "access/accessfile.h"
#include "access/accessheader.h"

#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velentor::access::test {
namespace {

// Compares one table's rows as read with the catalogue; returns the number of differences (each reported).
int compareTable(AccessFile& file, const Table& table, const QJsonObject& expected)
{
    int differences = 0;
    const QJsonArray columns = expected.value(QStringLiteral("columns")).toArray();
    EXPECT_EQ(columns.size(), table.columns.size()) << table.name.toStdString();
    // Stops at the shorter of the two lists so that at() stays in range when the counts differ.
    // The check above has then already reported the mismatch but, being an EXPECT, has not ended
    // the function.
    for (qsizetype c = 0; c < std::min<qsizetype>(columns.size(), table.columns.size()); ++c) {
        const QJsonObject col = columns.at(c).toObject();
        EXPECT_EQ(col.value(QStringLiteral("name")).toString(), table.columns.at(c).name);
        EXPECT_EQ(col.value(QStringLiteral("type")).toString(), table.columns.at(c).typeName())
            << table.name.toStdString() << " " << table.columns.at(c).name.toStdString();
    }
    QHash<qint64, QJsonArray> rowsByKey;
    // Rows are looked up by their first value, so the order in which the reader delivers them does
    // not matter. insert() replaces an earlier row with the same key, so the catalogue's keys must
    // be unique for the size checks to hold.
    for (const QJsonValue& row : expected.value(QStringLiteral("rows")).toArray())
        rowsByKey.insert(row.toArray().at(0).toInteger(), row.toArray());
    EXPECT_EQ(table.rowCount, rowsByKey.size()) << table.name.toStdString();
    QSet<qint64> deleted;
    for (const QJsonValue& key : expected.value(QStringLiteral("deleted_keys")).toArray())
        deleted.insert(key.toInteger());

    qint64 seen = 0;
    file.readRows(table, [&](const std::vector<Value>& values) {
        ++seen;
        // The key is taken from the integer member, so a table compared here has to start with an
        // integer column.
        const qint64 key = values.at(0).integer;
        EXPECT_FALSE(deleted.contains(key)) << "deleted row read: " << key;
        // The return leaves just this callback, so reading goes on with the next row. Without it
        // the row would be compared with an empty array and pass unnoticed.
        if (!rowsByKey.contains(key)) {
            ADD_FAILURE() << table.name.toStdString() << ": unexpected key " << key;
            ++differences;
            return;
        }
        const QJsonArray row = rowsByKey.value(key);
        for (size_t c = 0; c < values.size() && static_cast<qsizetype>(c) < row.size(); ++c) {
            const Value& v = values.at(c);
            const QJsonValue e = row.at(static_cast<qsizetype>(c));
            const Column& column = table.columns.at(static_cast<qsizetype>(c));
            // Starts as false, so a column type that has no case in the switch counts as a
            // difference instead of passing unchecked.
            bool same = false;
            QString got;
            if (e.isNull()) {
                same = v.isNull();
            } else {
                switch (column.type) {
                case ColumnType::Bool:
                    // True has to arrive as 1. The value -1, which Access expressions use for
                    // True, would count as a difference.
                    same = v.kind == Value::Kind::Integer && v.integer == (e.toBool() ? 1 : 0);
                    break;
                case ColumnType::Byte:
                case ColumnType::Integer:
                case ColumnType::Long:
                    same = v.kind == Value::Kind::Integer && v.integer == e.toInteger();
                    got = QString::number(v.integer);
                    break;
                case ColumnType::Double:
                case ColumnType::DateTime:
                case ColumnType::Single:
                    // Compares bits, so there is no tolerance and 0.0 differs from -0.0. For a
                    // Single given as 5.1 in the catalogue, real must be the double 5.1; the float
                    // merely widened, about 5.0999999046, would fail.
                    same = v.kind == Value::Kind::Real && sameBits(v.real, parseDouble(e.toString()));
                    got = QString::number(v.real, 'g', 17) + QLatin1Char(' ') + v.text;
                    break;
                case ColumnType::Money:
                case ColumnType::Decimal:
                    // Both forms are checked: the exact decimal text and the double nearest to it.
                    // normalDecimal first drops trailing zeros from the catalogue's text, so
                    // "12.3400" is compared as "12.34".
                    same = v.kind == Value::Kind::Real && v.text == normalDecimal(e.toString()) &&
                           sameBits(v.real, parseDouble(e.toString()));
                    got = v.text;
                    break;
                case ColumnType::Text:
                case ColumnType::Memo:
                    same = v.kind == Value::Kind::Text && v.text == e.toString();
                    // Shortened for the failure message alone; the comparison above uses the whole
                    // text.
                    got = v.text.left(80);
                    break;
                case ColumnType::Ole:
                    // toHex() writes lower-case digits, so the catalogue's hex text must be in
                    // lower case too.
                    same = v.kind == Value::Kind::Bytes && QString::fromLatin1(v.bytes.toHex()) == e.toString();
                    got = QString::number(v.bytes.size()) + QStringLiteral(" bytes");
                    break;
                default:
                    break;
                }
            }
            if (!same) {
                ++differences;
                ADD_FAILURE() << table.name.toStdString() << " key " << key << " column " << column.name.toStdString()
                              << ": got «" << got.toStdString() << "» (null " << v.isNull() << "), expected "
                              << QJsonDocument(QJsonArray{e}).toJson().toStdString();
            }
        }
    });
    // A row the reader skips triggers no check inside the callback; it shows here as a count that
    // is too low.
    EXPECT_EQ(seen, rowsByKey.size()) << table.name.toStdString();
    return differences;
}

// Returns void because ASSERT macros leave the function with a plain return. A failed ASSERT ends
// this function, not its caller.
void compareFile(const QString& path)
{
    const QJsonObject catalogue = loadCatalogue(path);
    // loadCatalogue gives an empty object both for a missing file and for one that does not parse,
    // so this stops before tables are compared with nothing.
    ASSERT_FALSE(catalogue.isEmpty()) << path.toStdString();
    const QJsonObject tables = catalogue.value(QStringLiteral("tables")).toObject();
    AccessFile file(path);
    QStringList names;
    for (const Table& table : file.tables())
        names << table.name;
    QStringList expectedNames = tables.keys();
    // Both lists are sorted because the order of tables in the file is not under test. They stay
    // lists rather than sets, so a table listed twice still fails.
    names.sort();
    expectedNames.sort();
    EXPECT_EQ(names, expectedNames);
    for (const Table& table : file.tables()) {
        // A table the catalogue lacks has already failed the comparison of names; comparing it
        // with an empty object would just add noise.
        if (!tables.contains(table.name))
            continue;
        EXPECT_EQ(compareTable(file, table, tables.value(table.name).toObject()), 0) << table.name.toStdString();
    }
    EXPECT_FALSE(file.systemTables().isEmpty());
}

class SmallFileTest : public ::testing::TestWithParam<SmallFile>
{
};

TEST_P(SmallFileTest, EveryValueOfEveryTableIsAsStored)
{
    compareFile(accessTestData() + QLatin1Char('/') + QString::fromUtf8(GetParam().name));
}

TEST_P(SmallFileTest, HeaderGivesFormatAndPassword)
{
    const QString path = accessTestData() + QLatin1Char('/') + QString::fromUtf8(GetParam().name);
    EXPECT_TRUE(isAccessFile(path));
    const Header header = readHeader(path);
    EXPECT_FALSE(header.encrypted);
    EXPECT_EQ(header.password, QString::fromUtf8(GetParam().password));
    EXPECT_EQ(header.hasPassword, !header.password.isEmpty());
    EXPECT_TRUE(passwordMatches(header, QString::fromUtf8(GetParam().password)));
    // This also runs for the file whose password is empty, so a file without a password must still
    // refuse a wrong one.
    EXPECT_FALSE(passwordMatches(header, QStringLiteral("не тот")));
    // Both .mdb files in the list, v2000 and v2003, are expected to be Jet4, so the extension is
    // enough to tell the formats apart here.
    EXPECT_EQ(header.format, path.endsWith(QLatin1String(".accdb")) ? Format::Ace : Format::Jet4);
}

// testName replaces the dots of the file names, since GoogleTest accepts just letters, digits and
// underscores in a parameter's name.
INSTANTIATE_TEST_SUITE_P(TrapFiles, SmallFileTest, ::testing::ValuesIn(kSmallFiles), testName);

TEST(AccessLifetimeFile, EveryValueOfEveryTableIsAsStored)
{
    const QString path = sharedAccessFolder() + QStringLiteral("/lifetime_v2003.mdb");
    // GTEST_SKIP returns from the test, so nothing below runs without the file.
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "the lifetime file is not beside the project";
    EXPECT_EQ(readHeader(path).password, QStringLiteral("family1985"));
    compareFile(path);
}

// The traps of libmdb, each on a value the catalogue holds.
TEST(AccessTraps, ValuesLibmdbWouldChangeArriveWhole)
{
    AccessFile file(accessTestData() + QStringLiteral("/traps_v2003.mdb"));
    QString longest;
    bool emoji = false;
    for (const Table& table : file.tables()) {
        file.readRows(table, [&](const std::vector<Value>& values) {
            for (const Value& v : values) {
                // Searches all tables for the longest text, so the test does not depend on which
                // column holds it. size() counts UTF-16 units.
                if (v.kind == Value::Kind::Text && v.text.size() > longest.size())
                    longest = v.text;
                if (v.kind == Value::Kind::Text && v.text.contains(QString::fromUtf8("💊")))
                    emoji = true;
            }
        });
    }
    EXPECT_GE(longest.size(), 70000); // not cut at a bind size
    EXPECT_TRUE(emoji);               // not "??"
}

TEST(AccessDecode, ShortestSingleAndDecimals)
{
    EXPECT_EQ(decode::shortestSingle(5.1f), QStringLiteral("5.1"));
    EXPECT_EQ(decode::shortestSingle(-2.5f), QStringLiteral("-2.5"));
    // The argument counts ten-thousandths: -1 is -0.0001 and 123456789 is 12345.6789.
    EXPECT_EQ(decode::money(-1), QStringLiteral("-0.0001"));
    EXPECT_EQ(decode::money(123456789), QStringLiteral("12345.6789"));
    EXPECT_EQ(decode::money(0), QStringLiteral("0"));
    // The first byte carries the sign. Bytes 13 and 14 form the low 16 bits, low byte first:
    // 0x3039 is 12345, and scale 2 puts the point before the last two digits.
    unsigned char dec[17] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x39, 0x30, 0, 0}; // -12345 scale 2
    EXPECT_EQ(decode::decimal(dec, 2), QStringLiteral("-123.45"));
    // After the two-byte mark, characters take one byte until a zero byte switches to two-byte
    // units. The units D83D and DC8A form the surrogate pair of the emoji, and the next zero
    // switches back for the "c".
    const unsigned char compressed[] = {0xff, 0xfe, 'a', 'b', 0x00, 0x3d, 0xd8, 0x8a, 0xdc, 0x00, 'c'};
    EXPECT_EQ(decode::jet4Text(compressed, sizeof compressed), QString::fromUtf8("ab💊c"));
    // Jet 3 texts in their code page; a Cyrillic sort order means CP1251.
    EXPECT_EQ(decodeCodePage(QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2 \xa8\xb8"), 1251), QString::fromUtf8("Привет Ёё"));
    EXPECT_EQ(decodeCodePage(QByteArray("caf\xe9"), 1252), QString::fromUtf8("café"));
}

} // namespace
} // namespace velentor::access::test
