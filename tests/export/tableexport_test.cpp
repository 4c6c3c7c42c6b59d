// Every table in open formats, read back by our own CSV parser, by the sqlcipher shell's .import, from the
// workbook's XML and by LibreOffice: the column names and the values must come back as they are in the database.
#include "export/exporterror.h"
#include "export/tableexport.h"
#include "xlsxsheets.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

namespace velentor::exports::test {
namespace {

using store::Connection;

// RFC 4180: fields separated by commas, records by CRLF; quoted fields may hold commas, quotes ("") and line breaks.
std::vector<QStringList> parseCsv(const QByteArray& bytes)
{
    // The whole file is decoded before it is split, so the loop compares characters and never cuts
    // a multi-byte Cyrillic letter in two.
    const QString text = QString::fromUtf8(bytes);
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // One pass with a single state, `quoted`, that looks one character ahead. `"a ""b""",c`
    // followed by CRLF gives the two fields `a "b"` and `c`.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one. Otherwise the first quote
            // of a pair would close the field and the second reopen it, and the quote itself would
            // be lost.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // Only CR directly followed by LF ends a record. Either of them alone is kept as part
            // of the field, so a file with bare LF line ends never completes a record and trips
            // the check after the loop.
            record << field;
            field.clear();
            records.push_back(record);
            record.clear();
            // Steps over the LF; left in, it would become the first character of the next record.
            ++i;
        } else {
            field += c;
        }
    }
    // Both are empty only when the text stops right after a CRLF. The check does not abort: the
    // finished records are still returned, and an empty text gives none.
    EXPECT_TRUE(field.isEmpty() && record.isEmpty()) << "the last record has no CRLF";
    return records;
}

// A whole serial gives the date alone, any other the date and time: 45356 becomes 2024-03-05 and
// 45356.5 becomes 2024-03-05T12:00:00. A time of exactly midnight therefore looks the same as no
// time.
QString isoOf(double serial)
{
    const QDateTime dt = store::dayserial::toDateTime(serial);
    return dt.time().msecsSinceStartOfDay() == 0 ? dt.date().toString(Qt::ISODate)
                                                 : dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// One cell of the database as the open formats must give it back.
struct Expected
{
    // The kind decides which of the other members counts. A Date fills both: the serial for the
    // workbook, the ISO text for the CSV files.
    enum Kind { Empty, Number, Date, Text } kind = Empty;
    double number = 0;
    QString text;
};

// Each row has one cell per entry of `names`, in the same order, which lets the tests use one
// column index for both.
struct TableData
{
    QStringList names;
    std::vector<std::vector<Expected>> rows;
};

// Builds the expected side straight from the database. The rows come without an ORDER BY and the
// tests compare them by position, so the export has to deliver them in this same order.
TableData readTable(const Connection& db, const QString& table)
{
    TableData t;
    // Filled in the order of db.columns() and read by the column index of the SELECT *, so the two
    // orders have to agree for dates to be recognised.
    std::vector<bool> isDate;
    for (const store::ColumnInfo& c : db.columns(table)) {
        t.names << c.name;
        isDate.push_back(c.type == store::FieldType::Date);
    }
    store::Statement st(db, QStringLiteral("SELECT * FROM %1").arg(store::quoteIdentifier(table)));
    while (st.step()) {
        std::vector<Expected> row;
        for (int c = 0; c < st.columnCount(); ++c) {
            const QVariant v = st.columnValue(c);
            Expected e;
            if (v.isNull())
                e.kind = Expected::Empty;
            else if (v.typeId() == QMetaType::QString)
                e = {Expected::Text, 0, v.toString()};
            else if (isDate[static_cast<std::size_t>(c)])
                e = {Expected::Date, v.toDouble(), isoOf(v.toDouble())};
            else
                e = {Expected::Number, v.toDouble(), {}};
            row.push_back(e);
        }
        t.rows.push_back(row);
    }
    return t;
}

// A text read back from a file stands for the expected cell: numbers compared as exact doubles.
void expectCell(const Expected& e, const QString& got, const std::string& where)
{
    switch (e.kind) {
    case Expected::Empty:
        // QString compares a null and an empty string as equal, so an absent value may come back
        // in either form.
        EXPECT_EQ(got, QString()) << where;
        break;
    case Expected::Number: {
        bool ok = false;
        // The C locale makes the decimal separator a point whatever the machine's settings are.
        const double v = QLocale::c().toDouble(got, &ok);
        EXPECT_TRUE(ok) << where << ": " << got.toStdString();
        // Exact equality is meant: 1.0 / 3 passes only if enough digits were written to restore
        // the same double.
        EXPECT_EQ(v, e.number) << where;
        break;
    }
    case Expected::Date:
    case Expected::Text:
        // Dates are compared in their ISO form here, so this function does not suit the workbook's
        // date cells, which hold serials.
        EXPECT_EQ(got, e.text) << where;
        break;
    }
}

// Gives each test a fresh database, opened with a password, and an empty export folder. The rows
// are picked for what tends to break in a text format: commas, quotes, line breaks, outer spaces,
// missing values and numbers that need many digits.
class TableExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The exports get a folder of their own, so that the database and the tests' scratch files
        // never show up in its listing.
        ASSERT_TRUE(QDir().mkpath(out()));
        m_db.open(m_dir.filePath(QStringLiteral("db.mdb")), QStringLiteral("секрет"),
                  Connection::OpenMode::CreateIfMissing);
        store::standardschema::createAll(m_db);
        // A whole serial, 45356; the rows below add 0.5 for noon and 8.5 / 24 for half past eight.
        const double d = store::dayserial::fromDate(QDate(2024, 3, 5));
        store::Statement bak(m_db,
                             QStringLiteral("INSERT INTO Таб_БАК (Имя, Дата, Пол, Глюкоза, Холестерин_общий, АЛТ) "
                                            "VALUES (?,?,?,?,?,?)"));
        const QList<QVariantList> rows = {{QStringLiteral("Анна, \"Аня\""), d, QStringLiteral("ж"), 0.1, 1.0 / 3, 1e20},
                                          {QStringLiteral("Пётр"), d + 0.5, QStringLiteral("м"), -2.5, QVariant(), 0.0},
                                          {QString(), QVariant(), QVariant(), 5.55, 123456789.125, 7}};
        for (const QVariantList& r : rows) {
            // A statement that has been stepped must be reset before it takes new values. All six
            // parameters are bound in each round, so nothing is carried over from the row before.
            // Parameters count from 1, the list from 0.
            bak.reset();
            for (int i = 0; i < r.size(); ++i)
                bak.bind(i + 1, r.at(i));
            bak.step();
        }
        store::Statement lek(m_db, QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES (?,?,?)"));
        lek.bind(1, QStringLiteral("Омепразол"));
        // The CRLF inside the text must not end the record, which makes this the case for line
        // breaks in quoted fields.
        lek.bind(2, QStringLiteral("20 мг утром,\r\nнатощак; «кавычки» и \"кавычки\""));
        lek.bind(3, d + 8.5 / 24);
        lek.step();
        // Tables another tool made: a name a file cannot hold, and two long names alike in their first 31 letters.
        m_db.exec(QStringLiteral("CREATE TABLE \"Заметки/2024: итоги\" (Код INTEGER PRIMARY KEY, \"Текст, с запятой\" "
                                 "TEXT, Число REAL)"));
        m_db.exec(QStringLiteral("INSERT INTO \"Заметки/2024: итоги\" VALUES (1, ' пробелы ', 2.5), (2, '', NULL)"));
        m_db.exec(QStringLiteral("CREATE TABLE Очень_длинное_имя_таблицы_номер_один (а TEXT)"));
        m_db.exec(QStringLiteral("CREATE TABLE Очень_длинное_имя_таблицы_номер_два (а TEXT)"));
    }

    QString out() const { return m_dir.filePath(QStringLiteral("out")); }

    // Declared before the connection and so destroyed after it: the folder is deleted only once
    // m_db is gone.
    QTemporaryDir m_dir;
    Connection m_db;
};

TEST_F(TableExportTest, EveryTableComesBackFromItsCsvFile)
{
    const QStringList written = exportAllTables(m_db, out());
    const QStringList tables = m_db.tableNames();
    // One path per table and one more. The loop further down pairs written.at(t) with
    // tables.at(t), so the CSV paths have to come first and in the order of tableNames().
    ASSERT_EQ(written.size(), tables.size() + 1);
    for (const QString& path : written) {
        // The word `struct` is needed because a function of the same name hides the type; the
        // braces zero the structure.
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        // The mask drops the file type bits. 0600 lets the owner read and write and gives group
        // and others nothing.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path.toStdString();
    }
    // QDir leaves hidden entries out unless asked, so a stray dot file would otherwise go
    // unnoticed.
    EXPECT_TRUE(QDir(out()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
    // The slash and the colon each turn into an underscore, while the space stays.
    EXPECT_TRUE(QFile::exists(QDir(out()).filePath(QStringLiteral("Заметки_2024_ итоги.csv"))));
    for (int t = 0; t < tables.size(); ++t) {
        const TableData data = readTable(m_db, tables.at(t));
        QFile f(written.at(t));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::vector<QStringList> records = parseCsv(f.readAll());
        // One record more than the rows, for the headings. It is an ASSERT because the loop below
        // indexes by this count.
        ASSERT_EQ(records.size(), data.rows.size() + 1) << tables.at(t).toStdString();
        EXPECT_EQ(records[0], data.names);
        for (std::size_t r = 0; r < data.rows.size(); ++r) {
            ASSERT_EQ(records[r + 1].size(), data.names.size());
            for (int c = 0; c < data.names.size(); ++c)
                expectCell(data.rows[r][static_cast<std::size_t>(c)], records[r + 1][c],
                           (tables.at(t) + QLatin1Char('.') + data.names.at(c)).toStdString());
        }
    }
    // The forms themselves, as a reader sees them.
    QFile bak(QDir(out()).filePath(QStringLiteral("Таб_БАК.csv")));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(bak.readAll());
    // A comma or a quote puts the field in quotes and each inner quote is doubled, while 0.1
    // appears in its short form.
    EXPECT_TRUE(text.contains(QStringLiteral(",\"Анна, \"\"Аня\"\"\",2024-03-05,ж,0.1,")));
    EXPECT_TRUE(text.contains(QStringLiteral(",Пётр,2024-03-05T12:00:00,м,-2.5,")));
    EXPECT_TRUE(text.contains(QStringLiteral(",1e+20,")));
}

TEST_F(TableExportTest, TheSqlcipherShellImportsTheCsvFilesBackToTheSameNamesAndValues)
{
    const QString shell = QStringLiteral("/usr/bin/sqlcipher");
    if (!QFile::exists(shell))
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    exportAllTables(m_db, out());
    const QString plain = m_dir.filePath(QStringLiteral("plain.db"));
    // The shell of SQLite 3.15 does not quote the table name of .import, so the copies get plain names.
    const QStringList tables = {QStringLiteral("Таб_БАК"), QStringLiteral("Tab_Lek"),
                                QStringLiteral("Заметки/2024: итоги")};
    for (int t = 0; t < tables.size(); ++t) {
        const QString& table = tables.at(t);
        QProcess p;
        p.start(shell, {QStringLiteral("-batch"), plain});
        ASSERT_TRUE(p.waitForStarted());
        // The two-argument arg() replaces both markers in one pass, so a percent sign in the path
        // cannot be taken for one. The target table does not exist yet, so .import creates it and
        // takes the column names from the first record.
        const QString script = QStringLiteral(".mode csv\n.import '%1' '%2'\n")
                                   .arg(QDir(out()).filePath(csvFileName(table)), QStringLiteral("imp%1").arg(t));
        p.write(script.toUtf8());
        // The shell ends when its input does; with the channel left open the wait below would run
        // into its timeout.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        // .import reports a record with the wrong number of fields here, so the output has to be
        // empty.
        EXPECT_EQ(p.readAllStandardError(), QByteArray()) << table.toStdString();
    }
    Connection imported;
    imported.open(plain, QString());
    for (int t = 0; t < tables.size(); ++t) {
        const QString& table = tables.at(t);
        const TableData data = readTable(m_db, table);
        // .import makes its columns TEXT, so each cell comes back as a string and its `text` is
        // what goes to expectCell.
        const TableData back = readTable(imported, QStringLiteral("imp%1").arg(t));
        EXPECT_EQ(back.names, data.names);
        ASSERT_EQ(back.rows.size(), data.rows.size());
        for (std::size_t r = 0; r < data.rows.size(); ++r)
            for (std::size_t c = 0; c < data.rows[r].size(); ++c)
                expectCell(data.rows[r][c], back.rows[r][c].text,
                           (table + QLatin1Char('.') + data.names.at(static_cast<int>(c))).toStdString());
    }
}

TEST_F(TableExportTest, TheWorkbookHoldsASheetPerTableWithTheSameValues)
{
    exportAllTables(m_db, out());
    const QString book = QDir(out()).filePath(kAllTablesWorkbook);
    const QStringList tables = m_db.tableNames();
    const QList<xlsxcheck::SheetCells> sheets = xlsxcheck::readAllSheets(book);
    ASSERT_EQ(sheets.size(), tables.size());
    for (int t = 0; t < tables.size(); ++t) {
        // The whole list goes in, because a name may depend on the names before it.
        EXPECT_EQ(sheets[t].name, sheetNames(tables).at(t));
        EXPECT_LE(sheets[t].name.size(), 31);
        const TableData data = readTable(m_db, tables.at(t));
        ASSERT_GE(sheets[t].rows.size(), 1u);
        EXPECT_EQ(sheets[t].rows[0], data.names);
        for (std::size_t r = 0; r < data.rows.size(); ++r) {
            // A row beyond the last one stored counts as empty, and value() below does the same
            // for a cell beyond the end of its row.
            const QStringList cells = r + 1 < sheets[t].rows.size() ? sheets[t].rows[r + 1] : QStringList();
            for (std::size_t c = 0; c < data.rows[r].size(); ++c) {
                // The tolerance used below grows with the value: about 1.2e-7 for 123456789.125
                // and none at all for 0.
                const Expected& e = data.rows[r][c];
                const QString got = cells.value(static_cast<int>(c));
                const std::string where =
                    (tables.at(t) + QLatin1Char('.') + data.names.at(static_cast<int>(c))).toStdString();
                // The workbook writer keeps 16 significant digits (the CSV files keep every one): a date cell holds
                // the same serial (the spreadsheet's count agrees from March 1900 on), a number the same value.
                if (e.kind == Expected::Date || e.kind == Expected::Number)
                    EXPECT_NEAR(QLocale::c().toDouble(got), e.number, std::fabs(e.number) * 1e-15) << where;
                else if (e.kind == Expected::Text && e.text.isEmpty())
                    EXPECT_EQ(got, QString()) << where;
                else
                    expectCell(e, got, where);
            }
        }
    }
}

TEST_F(TableExportTest, LibreOfficeReadsTheFirstSheetAsWritten)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    exportAllTables(m_db, out());
    QProcess p;
    // A profile inside the temporary folder keeps the run apart from the user's own settings and
    // from an instance already open. The path is absolute, so the URL ends up with three slashes.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                      m_dir.path(), QDir(out()).filePath(kAllTablesWorkbook)});
    ASSERT_TRUE(p.waitForFinished(180000));
    QFile csv(m_dir.filePath(QStringLiteral("Все_таблицы.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Brings the line ends to the CRLF parseCsv needs. An LF becomes CRLF at once; an existing
    // CRLF first becomes CR CR LF, and the second replacement mends it.
    const std::vector<QStringList> records = parseCsv(csv.readAll().replace("\n", "\r\n").replace("\r\r\n", "\r\n"));
    ASSERT_EQ(records.size(), 2u); // Tab_Lek: the heading row and one medication
    EXPECT_EQ(records[0], readTable(m_db, QStringLiteral("Tab_Lek")).names);
    EXPECT_EQ(records[1].value(1), QStringLiteral("Омепразол"));
    // Only a cell with a date and time format is written out like this; a bare serial would appear
    // as a number.
    EXPECT_EQ(records[1].value(3), QStringLiteral("2024-03-05 08:30:00"));
}

TEST(SheetNames, AreShortUniqueAndFreeOfForbiddenCharacters)
{
    const QStringList names = sheetNames(
        {QStringLiteral("Очень_длинное_имя_таблицы_номер_один"), QStringLiteral("Очень_длинное_имя_таблицы_номер_два"),
         QStringLiteral("a[1]:b*c?d/e\\f"), QStringLiteral("ABC"), QStringLiteral("abc")});
    EXPECT_EQ(names.at(0), QStringLiteral("Очень_длинное_имя_таблицы_номер"));
    // The suffix counts towards the limit: 29 letters are kept and "~2" makes 31.
    EXPECT_EQ(names.at(1), QStringLiteral("Очень_длинное_имя_таблицы_ном~2"));
    EXPECT_EQ(names.at(2), QStringLiteral("a_1__b_c_d_e_f"));
    EXPECT_EQ(names.at(3), QStringLiteral("ABC"));
    // Names that differ only in case count as the same, as they do in a spreadsheet. The first
    // keeps its name and the later one gets the suffix.
    EXPECT_EQ(names.at(4), QStringLiteral("abc~2"));
}

TEST_F(TableExportTest, AMissingFolderIsReportedAndNothingIsWritten)
{
    try {
        exportAllTables(m_db, m_dir.filePath(QStringLiteral("нет")));
        // Reached only if nothing was thrown; without it a silent success would pass the test.
        FAIL() << "exported into a missing folder";
    } catch (const ExportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("нет"))) << e.message().toStdString();
    }
    EXPECT_TRUE(QDir(out()).isEmpty());
}

} // namespace
} // namespace velentor::exports::test
