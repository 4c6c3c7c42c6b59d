// The report for the doctor, read back as text with pdftotext (poppler): what a doctor or a screen reader gets.
#include "export/exporterror.h"
#include "export/report.h"
#include "export/reportpdf.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/schema.h"
#include "store/standardschema.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace velentor::exports::test {
namespace {

using store::Connection;

// The "-" sends the text to standard output. The expectations here do not stop the test, so when
// the tool is missing the caller goes on with empty text, but the test is already marked as failed
// and a check that some text is absent cannot pass unnoticed.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext (poppler-utils) must be installed";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Wrapped lines and table gaps become single blanks, so a phrase is found whatever its line breaks.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The lines of some pages as laid out (-layout keeps a table row on one line), or of all when first is 0.
QStringList pdfLines(const QString& pdf, int first = 0, int last = 0)
{
    QStringList args = {QStringLiteral("-layout")};
    // The page options have to stand before the file name. A last page beyond the end is cut to
    // the real one, so pages 2 to 1000 mean everything after the first page.
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// One page as a single line with runs of blanks folded, for checks that depend on which page a
// text stands on. An empty page gives an empty string.
QString pageText(const QString& pdf, int page)
{
    return pdfLines(pdf, page, page).join(QLatin1Char(' ')).simplified();
}

// The cells of the k-th line that starts with the given text: its words, with a flag sign kept with its value and
// a range «3,9 – 6,1» kept whole.
QStringList rowCells(const QStringList& lines, const QString& start, int skip = 0)
{
    for (const QString& line : lines) {
        if (!line.trimmed().startsWith(start))
            continue;
        // The counter drops only on lines that match: skip = 0 takes the first match, skip = 1
        // passes it by and takes the second. With too few matches the loop runs out and the result
        // is empty, which callers use as the sign to stop.
        if (skip-- > 0)
            continue;
        // Numbers are recognised with a decimal comma. A date such as 01.05.2024 does not match,
        // so an arrow after a date starts a cell of its own instead of joining the date.
        static const QRegularExpression number(QStringLiteral("^-?\\d+(,\\d+)?$"));
        static const QRegularExpression arrow(QStringLiteral("^[↑↓]+$"));
        QStringList cells;
        const QStringList words = line.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& w : words) {
            // Words are glued by looking at the cell before them. For «3,9 – 6,1» the dash joins
            // "3,9", then "6,1" joins because the cell now ends with a dash. For "↑ рост" the word
            // joins because the cell is an arrow alone, while a date after "6,5 ↑" starts a new
            // cell, since that one is more than an arrow.
            const bool joins =
                !cells.isEmpty() && ((arrow.match(w).hasMatch() && number.match(cells.last()).hasMatch()) ||
                                     arrow.match(cells.last()).hasMatch() || w == QStringLiteral("–") ||
                                     cells.last().endsWith(QStringLiteral("–")));
            if (joins)
                cells.last() += QLatin1Char(' ') + w;
            else
                cells << w;
        }
        return cells;
    }
    return {};
}

// The label "Pages:" is six characters long, hence mid(6). Without such a line, for instance when
// pdfinfo cannot be started, the result is 0.
int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// A day as the database stores it in its date columns. The tests add a fraction for the time of
// day: + 0.375 is 09:00 and + 0.5 is 12:00.
double day(int y, int m, int d)
{
    return store::dayserial::fromDate(QDate(y, m, d));
}

class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.open(m_dir.filePath(QStringLiteral("db.mdb")), QString(), Connection::OpenMode::CreateIfMissing);
        // The tables and their reference rows have to exist before the update below, which changes
        // rows but adds none. Its CASE has no ELSE, so a row with another value in Пол would end
        // up with NULL for glucose.
        store::standardschema::createAll(m_db);
        // Own bounds, so the expected texts do not hang on the catalogue's typical ranges.
        m_db.exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Глюкоза = CASE Пол WHEN 'Жmin' THEN 3.9 WHEN 'Жmax' THEN "
                                 "6.1 WHEN 'Мmin' THEN 4.1 WHEN 'Мmax' THEN 5.9 END"));
    }

    // Adds one examination row that holds a single indicator. Two calls with the same person and
    // date make two rows, so a test that needs several indicators in one row writes its own
    // INSERT.
    void analysisRow(const QString& table, const QString& name, double date, const QString& sex,
                     const QString& indicator, double value)
    {
        // Table and column names cannot be bound as parameters, so they go into the text as quoted
        // identifiers, while the values are bound. That is how names with quotes or percent signs
        // reach the database unchanged.
        store::Statement st(m_db, QStringLiteral("INSERT INTO %1 (Имя, Дата, Пол, %2) VALUES (?,?,?,?)")
                                      .arg(store::quoteIdentifier(table), store::quoteIdentifier(indicator)));
        st.bind(1, name);
        st.bind(2, date);
        st.bind(3, sex);
        st.bind(4, value);
        st.step();
    }

    // Covers the whole of 2024 with every section. The time of making is fixed in February 2025,
    // so the header text is known beforehand and reminders dated March 2025 are still to come when
    // the report is made.
    ReportRequest request(const QString& person) const
    {
        ReportRequest r;
        r.person = person;
        r.from = QDate(2024, 1, 1);
        r.to = QDate(2024, 12, 31);
        r.sections = allReportSections();
        r.madeAt = QDateTime(QDate(2025, 2, 3), QTime(10, 20));
        return r;
    }

    // Hands back the path so that the PDF can be read at once. An exception from writeReport
    // passes through and fails the test; tests that expect one call writeReport directly.
    QString write(const ReportRequest& r, const QString& name = QStringLiteral("report.pdf"))
    {
        const QString path = m_dir.filePath(name);
        writeReport(m_db, r, path);
        return path;
    }

    // Finds unfinished files by their name pattern. Their names begin with a dot, so without the
    // Hidden filter the list would be empty whatever was left. Subfolders are not searched.
    QStringList leftovers() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral(".*.part-*")}, QDir::Files | QDir::Hidden);
    }

    // The folder is declared before the connection. Members are destroyed in reverse order, so the
    // database is closed before the folder holding its file is removed.
    QTemporaryDir m_dir;
    Connection m_db;
};

TEST_F(ReportTest, HeaderValuesRangesAndFlagsAreRealRussianText)
{
    const QString anna = QStringLiteral("Анна");
    // Against the women's range 3.9 – 6.1 set in SetUp, 5.2 carries no flag, 7.25 gets ↑ and 3.5
    // gets ↓.
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 3, 5), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 5.2);
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 6, 7), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 7.25);
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 9, 9), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 3.5);
    // Outside the period, and another person whose name begins with the same letters: both left out.
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2023, 12, 31), QStringLiteral("ж"), QStringLiteral("Глюкоза"),
                9.75);
    analysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Анна Петровна"), day(2024, 3, 5), QStringLiteral("ж"),
                QStringLiteral("Глюкоза"), 8.125);
    // A T-score of -2.7 lies below the limit of -2.5, so both the double arrow and the word
    // остеопороз are expected. The column name must be printed with blanks in place of its
    // underscores.
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 4, 1), QStringLiteral("ж"),
                QStringLiteral("Позв_L1_YA_Тпоказатель"), -2.7);
    // The first reminder falls at 09:00 on the last day of the period, so it is lost if the end is
    // compared as midnight of that day. Six fixed decimals keep the time fraction in the SQL text.
    // The second belongs to another person and must stay out.
    m_db.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (%1, 'Анна', 'Сдать ОАК'),"
                             " (%2, 'Пётр', 'Флюорография')")
                  .arg(day(2024, 12, 31) + 0.375, 0, 'f', 6)
                  .arg(day(2024, 5, 5), 0, 'f', 6));
    // Medicines are stored without a person, so this row appears in the report of anyone; the text
    // "нет имени" is expected along with it.
    m_db.exec(QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES ('Омепразол', '20 мг', %1)")
                  .arg(day(2024, 2, 2) + 0.5, 0, 'f', 6));

    const QString path = write(request(anna));
    const QString text = pdfText(path);
    for (const char* expected :
         {"Отчёт для врача", "Пациент: Анна", "Период: с 01.01.2024 по 31.12.2024", "Отчёт составлен: 03.02.2025 10:20",
          "Биохимический анализ крови (БАК)", "Глюкоза", "05.03.2024", "5,2", "7,25 ↑", "3,9 – 6,1", "3,5 ↓",
          "Позв L1 YA Тпоказатель", "-2,7 ↓↓", "остеопороз", "Сдать ОАК", "31.12.2024 09:00", "Омепразол", "нет имени"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // "Позв_L1" is looked for with its underscore, the raw column name, which must not reach the
    // reader. The note about a person without records must be missing because Анна has some.
    for (const char* absent : {"9,75", "8,125", "Флюорография", "нет ни одной записи", "Позв_L1"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    // Charted: the glucose out of range at its latest value, and the T-score in its site's chart.
    EXPECT_TRUE(text.contains(QStringLiteral("БАК: Глюкоза")));
    EXPECT_TRUE(text.contains(QStringLiteral("T-критерий: Позвоночник")));
    EXPECT_TRUE(text.contains(QStringLiteral("Остеопороз")));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ReportTest, APersonWithoutRowsGetsAReportThatSaysSo)
{
    // The database holds a row, but of another person. The value 5,2 in the report of Мария would
    // mean that the filter by name had failed.
    analysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Пётр"), day(2024, 3, 5), QStringLiteral("м"),
                QStringLiteral("Глюкоза"), 5.2);
    const QString path = write(request(QStringLiteral("Мария")));
    EXPECT_GE(pdfPages(path), 1);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Пациент: Мария")));
    EXPECT_TRUE(text.contains(QStringLiteral("нет ни одной записи анализов и напоминаний")));
    EXPECT_TRUE(text.contains(QStringLiteral("Нет записей за период.")));
    EXPECT_FALSE(text.contains(QStringLiteral("5,2")));

    // A report of the name-less journals alone has nothing of the person to miss.
    m_db.exec(QStringLiteral("INSERT INTO Таб_ПоходыВрач (Событие, Дата) VALUES ('Терапевт:\r\nвсё в порядке', %1)")
                  .arg(day(2024, 4, 4) + 0.5, 0, 'f', 6));
    ReportRequest visits = request(QStringLiteral("Мария"));
    visits.sections = {ReportSection::DoctorVisits};
    const QString visitsText = pdfText(write(visits, QStringLiteral("visits.pdf")));
    EXPECT_FALSE(visitsText.contains(QStringLiteral("нет ни одной записи")));
    // The stored text has a CR LF inside. pdfText folds line breaks itself, so this proves that
    // the words follow one another with no stray signs between them, not that they share a line.
    EXPECT_TRUE(visitsText.contains(QStringLiteral("04.04.2024 12:00 Терапевт: всё в порядке")));
}

TEST_F(ReportTest, ANameWithQuotesPercentAndUnderscoreIsMatchedExactly)
{
    // Holds what could upset a query: a single quote, double quotes, and the wildcards % and _.
    // Each similar name below gets a value of its own, so a failure shows which kind of loose
    // matching let it in: 122.5 a wildcard, 133.5 a longer name, 144.5 a difference in case.
    const QString odd = QStringLiteral("О'Нил \"100%\"_м");
    analysisRow(QStringLiteral("Таб_ОАК"), odd, day(2024, 3, 5), QStringLiteral("м"), QStringLiteral("Гемоглобин"),
                141.5);
    // Would match if the name were a LIKE pattern ('_' any letter, '%' anything) or compared without case.
    analysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("О'Нил \"100%\"Xм"), day(2024, 3, 6), QStringLiteral("м"),
                QStringLiteral("Гемоглобин"), 122.5);
    analysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("О'Нил \"100%\"_м и сын"), day(2024, 3, 7),
                QStringLiteral("м"), QStringLiteral("Гемоглобин"), 133.5);
    analysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("о'нил \"100%\"_м"), day(2024, 3, 8), QStringLiteral("м"),
                QStringLiteral("Гемоглобин"), 144.5);
    const QString text = pdfText(write(request(odd)));
    EXPECT_TRUE(text.contains(QStringLiteral("Пациент: ") + odd));
    EXPECT_TRUE(text.contains(QStringLiteral("141,5")));
    for (const char* absent : {"122,5", "133,5", "144,5"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
}

TEST_F(ReportTest, ReversedDatesAndUnwritableTargetsFailWithTheReasonAndLeaveNothing)
{
    const QString path = m_dir.filePath(QStringLiteral("old.pdf"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous report");
    }
    ReportRequest r = request(QStringLiteral("Анна"));
    // Only one day the wrong way round, the smallest reversal there is.
    r.from = QDate(2024, 5, 2);
    r.to = QDate(2024, 5, 1);
    try {
        writeReport(m_db, r, path);
        FAIL() << "reversed dates were accepted";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не бывает чтобы \"с\" было меньше \"до\" !"));
    }
    // The earlier report must still be whole: a refused request may not empty or replace the file
    // already standing at the target.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous report"));

    const QStringList bad = {m_dir.filePath(QStringLiteral("нет/такой/папки/отчёт.pdf")),
                             m_dir.path()}; // a folder in the way of the rename
    for (const QString& target : bad) {
        // Inside the loop ADD_FAILURE is used, not FAIL, so that the second target is still tried
        // when the first one goes wrong. Only the beginning of the message is compared, because
        // the rest depends on the cause.
        try {
            writeReport(m_db, request(QStringLiteral("Анна")), target);
            ADD_FAILURE() << "wrote " << target.toStdString();
        } catch (const ExportError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось"))) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ReportTest, PageOneIsTheSummaryWithLatestValuesPreviousValuesAndDirections)
{
    const QString anna = QStringLiteral("Анна");
    const QString bak = QStringLiteral("Таб_БАК");
    // Bounds of 3 – 5.2 for both sexes, so 6.25 is out above and 4.75 is back inside, whatever
    // range the catalogue brings.
    m_db.exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Холестерин_общий = CASE Пол WHEN 'Жmin' THEN 3 WHEN 'Жmax' "
                             "THEN 5.2 WHEN 'Мmin' THEN 3 WHEN 'Мmax' THEN 5.2 END"));
    // Glucose in range at first, out above at the end and rising: moved out within the period.
    analysisRow(bak, anna, day(2024, 2, 1), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 5.5);
    // The middle value is what the summary must show as the previous one, while 5.5 from February
    // is the value at the start of the period. Three examinations are needed to tell the two
    // apart.
    analysisRow(bak, anna, day(2024, 5, 1), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 6.5);
    analysisRow(bak, anna, day(2024, 8, 1), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 7.5);
    // Cholesterol out above at first, back in range at the end.
    analysisRow(bak, anna, day(2024, 2, 2), QStringLiteral("ж"), QStringLiteral("Холестерин_общий"), 6.25);
    analysisRow(bak, anna, day(2024, 9, 2), QStringLiteral("ж"), QStringLiteral("Холестерин_общий"), 4.75);
    // Densitometry: osteopenia at the latest of two.
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 3, 3), QStringLiteral("ж"),
                QStringLiteral("Шейка_бедра_левая_YA_Тпоказатель"), -0.5);
    // -1.5 lies between -2.5 and -1, so it is osteopenia with a single arrow. The earlier -0.5
    // would be normal, so a summary that took the wrong row would show another class.
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 10, 3), QStringLiteral("ж"),
                QStringLiteral("Шейка_бедра_левая_YA_Тпоказатель"), -1.5);
    // Reminders: one due after the period (and after the report is made), one done, one of another person.
    m_db.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать, Отметка_выполнения) VALUES "
                             "(%1, 'Анна', 'Сдать глюкозу', NULL), (%2, 'Анна', 'Сделано давно', 'да'), "
                             "(%1, 'Пётр', 'Чужое', NULL)")
                  .arg(day(2025, 3, 1), 0, 'f', 6)
                  .arg(day(2025, 4, 1), 0, 'f', 6));
    // Both visits lie inside the period, yet page one may show only the later one: "Давний визит"
    // is among the texts that must be absent there.
    m_db.exec(QStringLiteral("INSERT INTO Таб_ПоходыВрач (Событие, Дата) VALUES ('Эндокринолог', %1), "
                             "('Давний визит', %2)")
                  .arg(day(2024, 11, 5), 0, 'f', 6)
                  .arg(day(2024, 1, 5), 0, 'f', 6));

    const QString path = write(request(anna));
    const QString one = pageText(path, 1);
    for (const char* expected :
         {"Пациент: Анна", "Пол: женский («ж»)", "Период: с 01.01.2024 по 31.12.2024", "Вне нормы при последнем",
          "Вышли за пределы нормы за период: Глюкоза (в начале периода 5,5 от 01.02.2024)",
          "Вернулись в норму за период: Холестерин общий (4,75 от 02.09.2024; в начале периода 6,25 ↑)",
          "Шейка бедра левая YA 03.10.2024 -1,5 ↓ остеопения", "Сдать глюкозу", "Эндокринолог"})
        EXPECT_TRUE(one.contains(QString::fromUtf8(expected))) << expected << "\n" << one.toStdString();
    // "динамика" stands in the heading of the tables, so its absence shows that no table has
    // started on page one.
    for (const char* absent : {"Сделано давно", "Чужое", "Давний визит", "динамика"})
        EXPECT_FALSE(one.contains(QString::fromUtf8(absent))) << absent;
    // The glucose row: latest with its date, the previous with its date, the direction, the range.
    const QStringList glucose = rowCells(pdfLines(path, 1, 1), QStringLiteral("Глюкоза"));
    // Expects seven cells, which relies on rowCells keeping each value with its arrow, "↑ рост"
    // and the range together.
    EXPECT_EQ(glucose, (QStringList{QStringLiteral("Глюкоза"), QStringLiteral("7,5 ↑"), QStringLiteral("01.08.2024"),
                                    QStringLiteral("6,5 ↑"), QStringLiteral("01.05.2024"), QStringLiteral("↑ рост"),
                                    QStringLiteral("3,9 – 6,1")}));
    // The tables begin on page 2.
    EXPECT_TRUE(pageText(path, 2).startsWith(QStringLiteral("Биохимический анализ крови (БАК): динамика")))
        << pageText(path, 2).left(200).toStdString();
}

TEST_F(ReportTest, ALongSummaryStillKeepsToPageOne)
{
    // Every laboratory indicator in range at first and far above it at the end, every T-score measured, and full
    // journals: as long as a summary gets.
    const QString anna = QStringLiteral("Анна");
    for (const QString& table : {QStringLiteral("Таб_БАК"), QStringLiteral("Таб_ОАК"), QStringLiteral("Таб_ОАМ")}) {
        for (const store::standardschema::Indicator& ind : store::standardschema::indicatorRanges(table)) {
            // Some indicators have no upper bound for women, stored as NaN, and 10 stands in for
            // it. A bound of 10 gives 9 and then 31. A bound of 0 gives 1 both times, since 0 *
            // 0.9 would not be a positive value; the + 1 keeps the last value above the bound even
            // then.
            const double max = std::isnan(ind.womenMax) ? 10 : ind.womenMax;
            analysisRow(table, anna, day(2024, 2, 1), QStringLiteral("ж"), ind.name, max > 0 ? max * 0.9 : 1);
            analysisRow(table, anna, day(2024, 11, 1), QStringLiteral("ж"), ind.name, max * 3 + 1);
        }
    }
    // -2.75 is below -2.5, so every measured site falls into the lowest class and belongs among
    // the findings.
    for (const QString& t : store::schema::tScoreColumns())
        analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 6, 1), QStringLiteral("ж"), t, -2.75);
    // The medicines and visits run every four days from 1 July to 4 December 2024, all within the
    // period. The reminders run daily from 1 March to 9 April 2025, all after the report is made.
    for (int i = 0; i < 40; ++i) {
        m_db.exec(
            QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES ('Лекарство %1', 'по схеме', %2)")
                .arg(i)
                .arg(day(2024, 7, 1) + i * 4, 0, 'f', 6));
        m_db.exec(QStringLiteral("INSERT INTO Таб_ПоходыВрач (Событие, Дата) VALUES ('Визит %1', %2)")
                      .arg(i)
                      .arg(day(2024, 7, 1) + i * 4, 0, 'f', 6));
        m_db.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (%1, 'Анна', 'Дело %2')")
                      .arg(day(2025, 3, 1) + i, 0, 'f', 6)
                      .arg(i));
    }
    const QString path = write(request(anna));
    const QString one = pageText(path, 1);
    EXPECT_TRUE(one.contains(QStringLiteral("Вне нормы при последнем измерении")));
    // The summary has to refer the reader to the tables and still find room for the doctor visits.
    // Page two opening with the first table then shows that nothing spilled over from page one.
    EXPECT_TRUE(one.contains(QStringLiteral("см. таблицу")));
    EXPECT_TRUE(one.contains(QStringLiteral("Походы к врачам")));
    EXPECT_TRUE(pageText(path, 2).startsWith(QStringLiteral("Биохимический анализ крови (БАК): динамика")))
        << pageText(path, 2).left(300).toStdString();
}

TEST_F(ReportTest, TheDynamicsTableHoldsTheDatabasesCellsNewestFirstAndContinuesWithTheIndicatorColumn)
{
    const QString anna = QStringLiteral("Анна");
    const QString bak = QStringLiteral("Таб_БАК");
    // Seventeen examinations: more than one page width of columns, not yet so many that the earlier ones are summed
    // up by year. The values tell their examination apart.
    for (int i = 0; i < 17; ++i) {
        store::Statement st(m_db, QStringLiteral("INSERT INTO Таб_БАК (Имя, Дата, Пол, Глюкоза, Холестерин_общий) "
                                                 "VALUES (?,?,?,?,?)"));
        st.bind(1, anna);
        // One examination a week, from 10 January to 1 May 2024, so all seventeen lie in the
        // period of the request.
        st.bind(2, day(2024, 1, 10) + i * 7);
        st.bind(3, QStringLiteral("ж"));
        // The values rise from 4 to 8 in steps of 0.25. Up to i = 8 they are at most 6 and in
        // range; from i = 9, with 6.25, they exceed 6.1. None is below 3.9, so the expected cells
        // need only the upward arrow.
        st.bind(4, 4.0 + i * 0.25);
        // Only every third examination has cholesterol, the others store NULL. The indicator must
        // still get its row, although most of its cells are empty.
        st.bind(5, i % 3 == 0 ? QVariant(3.0 + i * 0.1) : QVariant());
        st.step();
    }
    ReportRequest r = request(anna);
    r.sections = {ReportSection::Bak};
    const QString path = write(r);
    // The summary has a glucose row of its own, which rowCells would otherwise take as the first
    // row of the table.
    const QStringList lines = pdfLines(path, 2, 1000); // after the summary

    // Read the database's own cells, newest first, as the table must show them.
    store::Statement st(m_db, QStringLiteral("SELECT Дата, Глюкоза, Холестерин_общий FROM Таб_БАК WHERE Имя = 'Анна' "
                                             "ORDER BY Дата DESC"));
    QStringList dates, glucose;
    while (st.step()) {
        dates << store::dayserial::toDate(st.columnValue(0).toDouble()).toString(QStringLiteral("dd.MM.yyyy"));
        const double g = st.columnValue(1).toDouble();
        // Builds the cell as the table prints it, with a decimal comma and no trailing zeros: 4.0
        // becomes "4" and 6.25 becomes "6,25 ↑".
        glucose << QLocale(QLocale::Russian).toString(g, 'g', 6) + (g > 6.1 ? QStringLiteral(" ↑") : QString());
    }
    ASSERT_EQ(dates.size(), 17);
    // Each slice: a heading row (Показатель, Норма, its dates) and the glucose row (name, range, its values).
    QStringList shownDates, shownGlucose;
    int slices = 0;
    // The k-th heading and the k-th glucose row belong to the same slice of the table. The loop
    // has no limit of its own and ends at the first k without a heading.
    for (int k = 0;; ++k) {
        const QStringList heading = rowCells(lines, QStringLiteral("Показатель"), k);
        const QStringList row = rowCells(lines, QStringLiteral("Глюкоза"), k);
        if (heading.isEmpty())
            break;
        ++slices;
        ASSERT_GE(heading.size(), 3);
        EXPECT_EQ(heading.mid(0, 2), (QStringList{QStringLiteral("Показатель"), QStringLiteral("Норма")}));
        // Every date needs its value under it. A missing value would shift the rest, so the test
        // stops here instead of comparing cells that no longer belong together.
        ASSERT_EQ(row.size(), heading.size()) << row.join('|').toStdString();
        EXPECT_EQ(row.mid(0, 2), (QStringList{QStringLiteral("Глюкоза"), QStringLiteral("3,9 – 6,1")}));
        shownDates << heading.mid(2);
        shownGlucose << row.mid(2);
    }
    EXPECT_GE(slices, 2) << "seventeen dates do not fit one width";
    // The slices put together must give the database's dates in the same order, so a column lost,
    // repeated or swapped at a break between slices is caught. Joined into one string, a mismatch
    // can be read at a glance.
    EXPECT_EQ(shownDates.join(QLatin1Char('|')).toStdString(), dates.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(shownGlucose.join(QLatin1Char('|')).toStdString(), glucose.join(QLatin1Char('|')).toStdString());
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("продолжение")));
    // Underscores read as blanks; an indicator without a value in the period is not listed.
    EXPECT_FALSE(rowCells(lines, QStringLiteral("Холестерин общий")).isEmpty());
    EXPECT_TRUE(rowCells(lines, QStringLiteral("Триглицериды")).isEmpty());
}

TEST_F(ReportTest, AManyYearHistoryKeepsTheLatestExaminationsAndSumsTheRestUpByYear)
{
    const QString anna = QStringLiteral("Анна");
    // Sixty examinations 120 days apart, from January 2010 to June 2029, about three a year. The
    // values stay between 5 and 5.75, within the range.
    for (int i = 0; i < 60; ++i)
        analysisRow(QStringLiteral("Таб_БАК"), anna, day(2010, 1, 15) + i * 120, QStringLiteral("ж"),
                    QStringLiteral("Глюкоза"), 5 + (i % 7) * 0.125);
    ReportRequest r = request(anna);
    // The period is wider than the history at both ends, so any row missing from the table was
    // summed up, not filtered out.
    r.from = QDate(2000, 1, 1);
    r.to = QDate(2030, 1, 1);
    r.sections = {ReportSection::Bak};
    const QString path = write(r);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("сведены по годам")));
    // Sixteen earlier years share twelve columns at most: two years a column, the oldest 2010.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("2010(–2011 гг| г)\\."))));
    // A column that covers two years names both and gives the number of examinations behind it.
    // The pattern leaves the years and the count open, so it does not depend on where the columns
    // are split.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("20\\d\\d–20\\d\\d гг\\. \\(обсл\\.: \\d+\\)"))));
    EXPECT_LE(pdfPages(path), 4);
}

TEST_F(ReportTest, RowsWhoseSexIsNeitherLowerCaseLetterAreNotJudgedAndAreNamedUnderTheTable)
{
    const QString anna = QStringLiteral("Анна");
    const QString bak = QStringLiteral("Таб_БАК");
    // All four values are far above 6.1, so a missing flag can only come from the sex: a capital
    // letter, an empty text and a letter with a trailing blank must each count as unknown.
    analysisRow(bak, anna, day(2024, 2, 1), QStringLiteral("Ж"), QStringLiteral("Глюкоза"), 9.5);
    analysisRow(bak, anna, day(2024, 3, 1), QStringLiteral(""), QStringLiteral("Глюкоза"), 9.25);
    analysisRow(bak, anna, day(2024, 4, 1), QStringLiteral("ж "), QStringLiteral("Глюкоза"), 9.125);
    analysisRow(bak, anna, day(2024, 5, 1), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 9.0);
    ReportRequest r = request(anna);
    r.sections = {ReportSection::Bak};
    const QString path = write(r);
    const QString text = pdfText(path);
    // Only the «ж» row carries a flag.
    EXPECT_TRUE(text.contains(QStringLiteral("9 ↑")));
    for (const char* unflagged : {"9,5 ↑", "9,25 ↑", "9,125 ↑"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(unflagged))) << unflagged;
    // The note quotes the stored text, which makes the trailing blank in «ж » visible, and writes
    // (пусто) for an empty one. pdfText folds only runs of blanks, so this single one survives.
    EXPECT_TRUE(text.contains(QStringLiteral("Пол не «м» и не «ж» — норма не применена, значения не отмечены — у "
                                             "обследований: 01.02.2024 («Ж»), 01.03.2024 (пусто), 01.04.2024 («ж »)")))
        << text.toStdString();
}

TEST_F(ReportTest, DensitometryNamesTheWindowsLinesAndItsClasses)
{
    const QString anna = QStringLiteral("Анна");
    // Both scores sit exactly on a border: -1 still counts as normal, because osteopenia needs T <
    // −1, and -2.5 already counts as osteoporosis.
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 3, 3), QStringLiteral("ж"),
                QStringLiteral("Позв_L1_YA_Тпоказатель"), -1.0);
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 3, 3), QStringLiteral("ж"),
                QStringLiteral("Позв_L2_YA_Тпоказатель"), -2.5);
    ReportRequest r = request(anna);
    r.sections = {ReportSection::Densitometry};
    const QString text = pdfText(write(r));
    // The class limits are written with the true minus sign, the measured values with a hyphen.
    // The two are different characters, so they cannot be exchanged in these strings.
    for (const char* expected : {"норма — T ≥ −1", "остеопения — −2,5 < T < −1", "остеопороз — T ≤ −2,5",
                                 "«Норма» на +2,5", "«Остеопения» на −1", "«Остеопороз» на −2,5",
                                 "Позв L1 YA 03.03.2024 -1 норма", "Позв L2 YA 03.03.2024 -2,5 ↓↓ остеопороз"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(ReportTest, ProgressRunsFromZeroToOneWithoutGoingBack)
{
    // Two rows a day for 300 days, ending on 26 October 2024, so all 600 fall in the period and
    // have to be read.
    for (int i = 0; i < 600; ++i)
        analysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("Анна"), day(2024, 1, 1) + i * 0.5, QStringLiteral("ж"),
                    QStringLiteral("Гемоглобин"), 120 + i % 30);
    std::vector<double> told;
    writeReport(m_db, request(QStringLiteral("Анна")), m_dir.filePath(QStringLiteral("p.pdf")),
                [&](double f) { told.push_back(f); });
    // Stops the test when too few steps were reported, since front() and back() below must not be
    // called on an empty vector. Equal neighbours are allowed by the sorted check; only a step
    // back fails it.
    ASSERT_GE(told.size(), 5u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GE(told.front(), 0.0);
    EXPECT_DOUBLE_EQ(told.back(), 1.0);
    // Reading the 600 rows is told as it goes, not only at its end.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](double f) { return f > 0.05 && f < 0.55; }));
}

TEST(ReportSections, KeysRoundTripAndUnknownKeysAreRefused)
{
    for (ReportSection s : allReportSections()) {
        ReportSection back{};
        // The key is passed in capitals, so reading it back must not depend on case. The assertion
        // ends the test before an unset value could be compared.
        ASSERT_TRUE(reportSectionFromKey(reportSectionKey(s).toUpper(), &back));
        EXPECT_EQ(back, s);
    }
    ReportSection s{};
    // An unknown key is reported by the return value alone; what s holds afterwards is not
    // checked.
    EXPECT_FALSE(reportSectionFromKey(QStringLiteral("кровь"), &s));
}

} // namespace
} // namespace velentor::exports::test
