// velentor-db report and export, run as a user runs them: without a window, with the password from the environment.
#include "store/connection.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "programrun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velentor::tools::test {
namespace {

// Runs the velentor-db executable as a child process on a demo database in a temporary folder and
// checks its exit codes, messages and files. SetUp builds that database with the tool itself,
// under the password that tool() puts in the environment, so the tests depend on the demo command
// working. Results are read back by other routes: pdftotext for the report, QDir and QFile for the
// export, and a store connection for the names and columns to expect.
const QString kPassword = QStringLiteral("пароль-1");

using ToolRun = ProgramRun;

// A failed stat gives 0, so a file that was not written fails the comparison with 0600 instead of
// passing unnoticed.
unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class ReportExportCliTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a missing
    // database.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(tool({QStringLiteral("demo"), db()}).code, 0);
    }

    QString db() const { return m_dir.filePath(QStringLiteral("DB_Velentor.mdb")); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // No display and no platform chosen: the report must not need either.
    static ToolRun tool(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELENTOR_DB_PASSWORD"), kPassword);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The empty input closes the child's stdin at once, so a password prompt would meet end of
        // file rather than hang until the 120-second limit.
        return runProgram(QStringLiteral(VELENTOR_DB_EXECUTABLE), args, env, {}, 120000);
    }

    static QString pdfText(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        // simplified() turns line breaks and runs of spaces into single spaces, so a phrase that
        // the page layout wraps or spreads out can still be found.
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    QString firstPerson() const
    {
        store::Connection c;
        c.open(db(), kPassword);
        store::Statement st(c, QStringLiteral("SELECT Имя FROM Таб_БАК ORDER BY Дата LIMIT 1"));
        // Gives the name on the earliest row, or an empty string when the table has no rows; the
        // caller asserts against the latter.
        return st.step() ? st.columnText(0) : QString();
    }

    QTemporaryDir m_dir;
};

TEST_F(ReportExportCliTest, ReportWritesTheChosenSectionsForThePersonAndPeriod)
{
    const QString person = firstPerson();
    ASSERT_FALSE(person.isEmpty());
    const QString out = file(QStringLiteral("отчёт.pdf"));
    // The start date is dotted and the end date ISO, and the section names differ in letter case,
    // so one run covers these spellings. The report must show both dates as dd.MM.yyyy.
    const ToolRun r =
        tool({QStringLiteral("report"), db(), QStringLiteral("--person"), person, QStringLiteral("--from"),
              QStringLiteral("01.01.2000"), QStringLiteral("--to"), QDate::currentDate().toString(Qt::ISODate),
              QStringLiteral("--kinds"), QStringLiteral("БАК,ден"), QStringLiteral("-o"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(modeOf(out), 0600u);
    const QString text = pdfText(out);
    EXPECT_TRUE(text.contains(QStringLiteral("Пациент: ") + person));
    EXPECT_TRUE(text.contains(QStringLiteral("Период: с 01.01.2000 по ") +
                              QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Биохимический анализ крови (БАК)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Денситометрия")));
    // Sections not named in --kinds must be absent, which shows that the option limits the report.
    EXPECT_FALSE(text.contains(QStringLiteral("Общий анализ крови")));
    EXPECT_FALSE(text.contains(QStringLiteral("Приём лекарств")));
    // The demo family has out-of-range values; they are flagged with a sign that survives a black-and-white print.
    EXPECT_TRUE(text.contains(QStringLiteral(" ↑")) || text.contains(QStringLiteral(" ↓")));
}

TEST_F(ReportExportCliTest, ReportRefusesBadInputWithTheReasonAndWritesNothing)
{
    const QString out = file(QStringLiteral("r.pdf"));
    // Code 2 goes with arguments that cannot be understood; code 1 goes with the first row, where
    // both dates are valid but 2 May 2024 comes after 1 May 2024.
    const struct
    {
        QStringList extra;
        int code;
        const char* says;
    } cases[] = {
        {{QStringLiteral("--from"), QStringLiteral("02.05.2024"), QStringLiteral("--to"), QStringLiteral("2024-05-01")},
         1,
         "Не бывает чтобы \"с\" было меньше \"до\" !"},
        {{QStringLiteral("--from"), QStringLiteral("31.02.2024")}, 2, "не дата"},
        {{QStringLiteral("--kinds"), QStringLiteral("бак,кровь")}, 2, "Неизвестный раздел «кровь»"},
        {{QStringLiteral("--person")}, 2, "нужно значение"},
    };
    for (const auto& c : cases) {
        // The extra arguments go last, so in the final row --person ends the command line and has
        // no value after it.
        const ToolRun r = tool(QStringList{QStringLiteral("report"), db(), QStringLiteral("--person"),
                                           QStringLiteral("Анна"), QStringLiteral("-o"), out} +
                               c.extra);
        EXPECT_EQ(r.code, c.code) << c.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.says;
    }
    // These arguments are valid and only the target folder is missing, so the run fails with code
    // 1 when it comes to writing.
    const ToolRun missing = tool({QStringLiteral("report"), db(), QStringLiteral("--person"), QStringLiteral("Анна"),
                                  QStringLiteral("-o"), file(QStringLiteral("нет/папки/r.pdf"))});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Не удалось создать файл в папке"))) << missing.err.toStdString();
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral(".*.part-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ReportExportCliTest, ExportWritesEveryTableAsCsvAndOneWorkbook)
{
    const QString out = file(QStringLiteral("выгрузка"));
    ASSERT_TRUE(QDir().mkpath(out));
    const ToolRun r = tool({QStringLiteral("export"), db(), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    store::Connection c;
    c.open(db(), kPassword);
    const QStringList tables = c.tableNames();
    QStringList expected;
    for (const QString& t : tables)
        expected << t + QStringLiteral(".csv");
    expected << QStringLiteral("Все_таблицы.xlsx");
    // Hidden files are listed too, so a temporary file left by the export would break the
    // comparison below.
    QStringList found = QDir(out).entryList(QDir::Files | QDir::Hidden);
    // Sorting both lists the same way keeps the comparison free of the order in which the folder
    // and the database list their names.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
    for (const QString& f : found)
        EXPECT_EQ(modeOf(QDir(out).filePath(f)), 0600u) << f.toStdString();
    QFile bak(QDir(out).filePath(QStringLiteral("Таб_БАК.csv")));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    QStringList header;
    for (const store::ColumnInfo& col : c.columns(QStringLiteral("Таб_БАК")))
        header << col.name;
    // readLine() keeps the line ending and the file is not opened in text mode, so this also
    // checks that the header row ends in CR LF.
    EXPECT_EQ(QString::fromUtf8(bak.readLine()), header.join(QLatin1Char(',')) + QStringLiteral("\r\n"));

    // The folder does not exist, and the export has to report that with code 1.
    const ToolRun nowhere = tool({QStringLiteral("export"), db(), file(QStringLiteral("нет"))});
    EXPECT_EQ(nowhere.code, 1);
    EXPECT_TRUE(nowhere.err.contains(QStringLiteral("Папки"))) << nowhere.err.toStdString();
}

TEST_F(ReportExportCliTest, HelpNamesBothCommands)
{
    const ToolRun r = tool({QStringLiteral("--help")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("report ФАЙЛ --person ИМЯ")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("export ФАЙЛ ПАПКА")));
}

} // namespace
} // namespace velentor::tools::test
