/*
 * Checks the workbook export from three sides: the written file, the strings that name it, and the
 * rows read from a query. The file tests write into a fresh temporary folder and read the result
 * back through xlsxcheck::readFirstSheet, so they judge what was stored in the archive. Row 1
 * holds the title and row 2 the headings, so input row i (from 0) stands in sheet row i + 3; the
 * expected cell references rest on that. The query tests fill a small database and check how
 * missing values, column choice and a closed query come out of readSeriesRows.
 */
#include "export/exporterror.h"
#include "export/workbook.h"

#include "xlsxreader.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace velentor;
using exports::LabKind;
using exports::SeriesRow;
using exports::WorkbookLayout;
using xlsxcheck::Sheet;

namespace {

const QString tnr = QStringLiteral("Times New Roman");

double serial(int y, int m, int d)
{
    return store::dayserial::fromDate(QDate(y, m, d));
}

// Gives each test its own folder, removed with the fixture. Repeated writes within a test go to
// the same path, so a later one replaces the earlier file. The folder member has to stay declared
// before the path, whose initializer uses it.
class Workbook : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to a path
    // without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Writes and reads back in one step; an exception from either half passes through to the test,
    // which the failure test relies on.
    Sheet write(LabKind kind, const std::vector<SeriesRow>& rows, const QString& title = "Заголовок")
    {
        exports::writeWorkbook(path, exports::workbookLayout(kind), title, rows);
        return xlsxcheck::readFirstSheet(path);
    }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also
    // show up.
    QStringList folderEntries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString path = dir.filePath("Таблица.xlsx");
};

// Follows the cell's style index into the sheet's style table. A reference without a cell yields a
// default Cell with style 0, so this does not prove that the cell exists. The result points into
// the sheet, which must outlive it.
const xlsxcheck::Style& styleOf(const Sheet& sheet, const QString& ref)
{
    return sheet.styles.at(static_cast<std::size_t>(sheet.cells.value(ref).style));
}

TEST_F(Workbook, TitleHeadingsAndColumnsFollowTheKind)
{
    struct Case
    {
        LabKind kind;
        QString sheetName;
        double titleSize;
        double headingSize;
    };
    const Case cases[] = {
        {LabKind::БАК, "Таблица БАК", 18, 16},
        {LabKind::ОАК, "Таблица ОАК", 16, 14},
        {LabKind::ОАМ, "Таблица ОАМ", 16, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheetName.toStdString());
        // The title says X where a kind would stand, which shows that A1 takes the text passed in
        // and does not build it from the layout.
        const Sheet sheet = write(c.kind, {}, "Таблица X Анна показателя Глюкоза");
        EXPECT_EQ(sheet.name, c.sheetName);
        EXPECT_EQ(sheet.cells.value("A1").value, "Таблица X Анна показателя Глюкоза");
        EXPECT_EQ(sheet.cells.value("A2").value, "Дата");
        EXPECT_EQ(sheet.cells.value("B2").value, "Значение");
        // An empty export has the title and the two headings only.
        EXPECT_EQ(sheet.cells.keys(), (QStringList{"A1", "A2", "B2"}));
        // No third row may be stored either, not even an empty one that carries a format.
        EXPECT_EQ(sheet.rows.keys(), (QList<int>{1, 2}));

        const auto& title = styleOf(sheet, "A1");
        EXPECT_TRUE(title.font.bold);
        EXPECT_EQ(title.font.name, tnr);
        EXPECT_EQ(title.font.size, c.titleSize);
        for (const char* ref : {"A2", "B2"}) {
            const auto& heading = styleOf(sheet, ref);
            EXPECT_FALSE(heading.font.bold) << ref;
            EXPECT_EQ(heading.font.name, tnr) << ref;
            EXPECT_EQ(heading.font.size, c.headingSize) << ref;
        }
        // The whole of rows 1 and 2 carries the font, not just the written cells.
        EXPECT_EQ(sheet.rows.value(1).style, sheet.cells.value("A1").style);
        EXPECT_EQ(sheet.rows.value(2).style, sheet.cells.value("A2").style);
        // The reader gives 0 when the row stores no height, so this also requires an explicit one.
        EXPECT_GT(sheet.rows.value(1).height, 15);

        // Width 15 in the spreadsheet's unit is stored with the cell padding added.
        ASSERT_EQ(sheet.columnWidths.keys(), (QList<int>{1, 2}));
        for (int col : {1, 2})
            EXPECT_NEAR(sheet.columnWidths.value(col), 15.71, 0.01);
    }
}

TEST_F(Workbook, DataRowsHoldRealDatesAndNumbersWithEmptyCellsLeftEmpty)
{
    // Half a day is noon and 30 of the 86400 seconds in a day are the rest, so the fraction is
    // about 0.500347.
    const double withTime = serial(2023, 3, 16) + 0.5 + 30.0 / 86400; // 12:00:30
    // The five rows become sheet rows 3 to 7: both values, a date with a time but no value, a
    // value without a date, a zero, and a leap day with a small negative number.
    const std::vector<SeriesRow> rows = {
        {serial(2023, 3, 15), 5.5}, {withTime, std::nullopt},         {std::nullopt, 7.25},
        {serial(2024, 1, 2), 0.0},  {serial(2024, 2, 29), -1.125e-3},
    };
    const Sheet sheet = write(LabKind::ОАК, rows);

    // B4 and A5 are missing because the second input row has no value and the third no date. The
    // map sorts its keys as text, which suits this order while rows have one digit.
    EXPECT_EQ(sheet.cells.keys(), (QStringList{"A1", "A2", "A3", "A4", "A6", "A7", "B2", "B3", "B5", "B6", "B7"}));
    EXPECT_EQ(sheet.cells.value("A3").value.toDouble(), 45000); // 15.03.2023 in the spreadsheet's count
    // An empty type means the date is stored as a number and gets its look from the format alone;
    // text would have type "s".
    EXPECT_EQ(sheet.cells.value("A3").type, "");
    EXPECT_EQ(styleOf(sheet, "A3").numberFormat, "dd.mm.yyyy");
    EXPECT_DOUBLE_EQ(sheet.cells.value("A4").value.toDouble(), withTime);
    // The time part selects the longer format; the whole-day date in A3 has the one without a
    // time.
    EXPECT_EQ(styleOf(sheet, "A4").numberFormat, "dd.mm.yyyy hh:mm:ss");
    // 29 February 2024 is 351 days after 15 March 2023, so 45000 + 351.
    EXPECT_EQ(sheet.cells.value("A7").value.toDouble(), 45351);

    EXPECT_EQ(sheet.cells.value("B3").value.toDouble(), 5.5);
    EXPECT_EQ(sheet.cells.value("B5").value.toDouble(), 7.25);
    EXPECT_EQ(sheet.cells.value("B6").value, "0"); // a zero is written, unlike on the chart
    EXPECT_EQ(sheet.cells.value("B7").value.toDouble(), -1.125e-3);
    for (const char* ref : {"B3", "B5", "B6"})
        EXPECT_EQ(sheet.cells.value(ref).type, "") << ref;

    // ОАК and ОАМ leave the data rows in the workbook's default font.
    for (const char* ref : {"A3", "B3"}) {
        EXPECT_NE(styleOf(sheet, ref).font.name, tnr) << ref;
        EXPECT_FALSE(styleOf(sheet, ref).font.bold) << ref;
    }
    // The reader leaves -1 for a row without a custom format, so here the row itself carries no
    // font.
    EXPECT_EQ(sheet.rows.value(3).style, -1);
}

TEST_F(Workbook, BiochemistryDataRowsAreTimesNewRoman14NotBold)
{
    const Sheet sheet = write(LabKind::БАК, {{serial(2023, 3, 15), 5.5}, {std::nullopt, std::nullopt}});
    for (const char* ref : {"A3", "B3"}) {
        const auto& style = styleOf(sheet, ref);
        EXPECT_EQ(style.font.name, tnr) << ref;
        EXPECT_EQ(style.font.size, 14) << ref;
        EXPECT_FALSE(style.font.bold) << ref;
    }
    // The date format has to be combined with the row's font in one style, since a cell refers to
    // a single style.
    EXPECT_EQ(styleOf(sheet, "A3").numberFormat, "dd.mm.yyyy");
    // The row of two empty cells is there, formatted, with nothing in it.
    EXPECT_FALSE(sheet.cells.contains("A4"));
    EXPECT_FALSE(sheet.cells.contains("B4"));
    for (int r : {3, 4}) {
        // Fatal, because -1 cast to an unsigned index would be far out of range in the next
        // statement.
        ASSERT_GE(sheet.rows.value(r).style, 0) << r;
        const auto& style = sheet.styles.at(static_cast<std::size_t>(sheet.rows.value(r).style));
        EXPECT_EQ(style.font.name, tnr);
        EXPECT_EQ(style.font.size, 14);
    }
}

// The spreadsheet counts from 1 January 1900 = 1 with a 29 February 1900 that never was, and holds no earlier date.
TEST_F(Workbook, DatesAroundTheStartOfTheSpreadsheetCalendar)
{
    // 1 March and 28 February 1900 are neighbouring days, yet 61 and 59 are expected, since 60
    // belongs to the invented 29 February. 31 December 1899 falls before day 1 and is kept as
    // text. NaN and infinity are treated like missing values and leave no cell.
    const std::vector<SeriesRow> rows = {
        {serial(1900, 3, 1), 1.0},
        {serial(1900, 2, 28), 2.0},
        {serial(1900, 1, 1), 3.0},
        {serial(1899, 12, 31), 4.0},
        {std::nullopt, std::numeric_limits<double>::quiet_NaN()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    };
    const Sheet sheet = write(LabKind::ОАМ, rows);
    EXPECT_EQ(sheet.cells.value("A3").value, "61");
    EXPECT_EQ(sheet.cells.value("A4").value, "59");
    EXPECT_EQ(sheet.cells.value("A5").value, "1");
    // Type "s" marks a shared string, so the date is readable text here and not a number.
    EXPECT_EQ(sheet.cells.value("A6").type, "s");
    EXPECT_EQ(sheet.cells.value("A6").value, "31.12.1899");
    for (const char* ref : {"A7", "B7", "A8", "B8"})
        EXPECT_FALSE(sheet.cells.contains(ref)) << ref;
}

TEST_F(Workbook, ReplacesAnEarlierFileAndIsPrivate)
{
    write(LabKind::БАК, {{serial(2020, 1, 1), 1.0}, {serial(2020, 1, 2), 2.0}});
    const Sheet sheet = write(LabKind::ОАК, {{serial(2021, 5, 5), 9.0}});
    EXPECT_EQ(sheet.name, "Таблица ОАК");
    // The first workbook had two data rows and the second has one, so an A4 would be left over
    // from the first.
    EXPECT_FALSE(sheet.cells.contains("A4"));
    // A single entry shows that no temporary file stays behind after a successful write.
    EXPECT_EQ(folderEntries(), QStringList{"Таблица.xlsx"});
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permission and special bits, so only reading
    // and writing by the owner may be set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Covers two failures: one in the middle of writing, where the earlier workbook must survive byte
// for byte, and one where the target folder does not exist.
TEST_F(Workbook, FailureLeavesNothingHalfWritten)
{
    write(LabKind::БАК, {{serial(2020, 1, 1), 1.0}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray earlier = f.readAll();
    f.close();

    // A title longer than a cell can hold fails inside the writer, after the file was begun.
    try {
        // 40000 characters exceed the 32767 a cell can hold, the number looked for in the message
        // below.
        write(LabKind::БАК, {{serial(2021, 1, 1), 2.0}}, QString(40000, QLatin1Char('x')));
        ADD_FAILURE() << "no failure";
    } catch (const exports::ExportError& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
        EXPECT_TRUE(e.message().contains("32 767")) << e.what(); // the library's reason, in Russian
    }
    // Opened anew after the failed write, so the bytes come from whatever file now stands at the
    // path.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), earlier);
    EXPECT_EQ(folderEntries(), QStringList{"Таблица.xlsx"});

    const QString nowhere = dir.filePath("missing/Таблица.xlsx");
    EXPECT_THROW(exports::writeWorkbook(nowhere, exports::workbookLayout(LabKind::ОАК), "T", {}), exports::ExportError);
    EXPECT_FALSE(QFile::exists(nowhere));
}

// Neither trims nor skips parts: the spaces around the second name end up doubled beside the
// separators, and an empty person and indicator still leave theirs in place.
TEST(WorkbookTitle, JoinsKindPersonAndIndicatorAsTheyAre)
{
    const struct
    {
        LabKind kind;
        QString person, indicator, title;
    } cases[] = {
        {LabKind::БАК, "Иванова Анна", "Глюкоза", "Таблица БАК Иванова Анна показателя Глюкоза"},
        {LabKind::ОАК, " Пётр ", "Гемоглобин_HGB", "Таблица ОАК  Пётр  показателя Гемоглобин_HGB"},
        {LabKind::ОАМ, "", "", "Таблица ОАМ  показателя "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exports::workbookTitle(exports::workbookLayout(c.kind), c.person, c.indicator), c.title);
}

// The match ignores case and needs the dot: t.XlsX stays as it is, while a file called just xlsx
// gets the extension. Trailing dots are kept, so three dots are followed by .xlsx, making four.
TEST(XlsxExtension, IsAppendedUnlessTheNameEndsInIt)
{
    const std::pair<QString, QString> cases[] = {
        {"/home/u/Таблица...", "/home/u/Таблица....xlsx"},
        {"/home/u/t.xlsx", "/home/u/t.xlsx"},
        {"/home/u/t.XlsX", "/home/u/t.XlsX"},
        {"/home/u/t.xls", "/home/u/t.xls.xlsx"},
        {"/home/u/t.xlc", "/home/u/t.xlc.xlsx"},
        {"/home/u/t.xlsx.bak", "/home/u/t.xlsx.bak.xlsx"},
        {"/home/u/xlsx", "/home/u/xlsx.xlsx"},
    };
    for (const auto& [chosen, result] : cases)
        EXPECT_EQ(exports::withXlsxExtension(chosen), result) << chosen.toStdString();
}

// Runs real SQL against a database created for each test. Members are destroyed in reverse order,
// so the query goes before its connection and the connection before the folder that holds the
// database file.
class SeriesFromQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.filePath("DB_Velentor.mdb"), "", store::Connection::OpenMode::CreateIfMissing);
        db.exec("CREATE TABLE Таб_БАК (Код INTEGER PRIMARY KEY AUTOINCREMENT, Имя TEXT, Дата DATETIME, Пол TEXT, "
                "Глюкоза REAL, Холестерин REAL)");
        // The three rows of one person cover a full row, a missing value and a missing date beside
        // a zero; the fourth row belongs to another person and shows whether a filter applied.
        db.exec("INSERT INTO Таб_БАК (Имя, Дата, Пол, Глюкоза, Холестерин) VALUES "
                "('Анна', 45000, 'Ж', 5.5, 4.0), ('Анна', 45001.25, 'Ж', NULL, 4.5), "
                "('Анна', NULL, 'Ж', 0, NULL), ('Пётр', 45003, 'М', 6.0, 5.0)");
    }
    // Reuses one query object for several statements, so it is closed and its old SQL cleared
    // before the new text goes in.
    void reload(const QString& sql)
    {
        query.close();
        query.clearSql();
        query.addSql(sql);
        query.open();
    }

    QTemporaryDir dir;
    store::Connection db;
    store::Query query{db, "Query_БАК"};
};

TEST_F(SeriesFromQuery, ReadsDateAndIndicatorOfEveryRowEndingOnTheLast)
{
    // Ordering by the autoincrement key gives insertion order, which puts the row without a date
    // last.
    reload("SELECT Дата, Пол, Глюкоза FROM Таб_БАК WHERE Имя = 'Анна' ORDER BY Код");
    const auto rows = exports::readSeriesRows(query, "Глюкоза");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].date, 45000);
    EXPECT_EQ(rows[0].value, 5.5);
    EXPECT_EQ(rows[1].date, 45001.25);
    EXPECT_EQ(rows[1].value, std::nullopt);
    // A NULL date becomes nullopt, while the 0 in the same row stays a real value; the two must
    // not be confused.
    EXPECT_EQ(rows[2].date, std::nullopt);
    EXPECT_EQ(rows[2].value, 0.0);
    // Reading moves the query's own cursor, which is left on the third and last row.
    EXPECT_EQ(query.recNo(), 3);
}

TEST_F(SeriesFromQuery, AnIndicatorTheQueryDoesNotHoldGivesTheStoreError)
{
    // The indicator view holds one indicator; another picked after the run is not there.
    reload("SELECT Дата, Пол, Глюкоза FROM Таб_БАК ORDER BY Дата");
    try {
        exports::readSeriesRows(query, "Холестерин");
        ADD_FAILURE() << "no failure";
    } catch (const store::StoreError& e) {
        EXPECT_TRUE(e.message().contains("Холестерин")) << e.what();
    }
    // The person view holds every column.
    reload("SELECT * FROM Таб_БАК ORDER BY Код");
    // All four rows come back because this statement has no WHERE clause. It also shows that the
    // query is usable again after the failed read.
    EXPECT_EQ(exports::readSeriesRows(query, "Холестерин").size(), 4u);

    query.close();
    EXPECT_THROW(exports::readSeriesRows(query, "Глюкоза"), store::StoreError);
}

} // namespace
