// Runs the built velentor-db and looks at its files with the engine's own shells and with the store.

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include "programrun.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velentor::tools::test {
namespace {

using store::Connection;
using store::Statement;

// Runs the built velentor-db for create, demo, check and passwd, and examines the resulting files
// by separate means. The sqlcipher and sqlite3 shells show whether a file is encrypted and which
// tables it has, while the store library opens it as an application would and reads its content.
// tool() passes passwords through the environment or stdin and hands back the exit code and both
// output streams. The static helpers turn shell output and query results into values that the
// tests compare.
const QString kSqlcipher = QStringLiteral("/usr/bin/sqlcipher");
const QString kSqlite3 = QStringLiteral("/usr/bin/sqlite3");
const QString kPassword = QStringLiteral("qwertyuio");

using Result = ProgramRun;

// The temporary folder belongs to one test and is deleted with the fixture object, so tests can
// share the default file name without meeting each other's files.
class VelentorDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default locale is set for the whole test process and stays set after the test; it is
        // not passed on to the child program.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ASSERT_TRUE(m_dir.isValid());
    }

    QString path(const QString& name = QStringLiteral("DB_Velentor.mdb")) const { return m_dir.filePath(name); }

    // The environment without any password variables of the caller.
    static QProcessEnvironment cleanEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VELENTOR_DB_PASSWORD"));
        env.remove(QStringLiteral("VELENTOR_DB_NEW_PASSWORD"));
        return env;
    }

    // A null pointer leaves the variable unset, while a pointer to an empty string sets it to
    // empty. The two must stay distinct: unset makes the tool read the password from stdin, and
    // empty asks for a file without encryption.
    static Result tool(const QStringList& args, const QString* password, const QString* newPassword = nullptr,
                       const QByteArray& input = {})
    {
        QProcessEnvironment env = cleanEnvironment();
        if (password)
            env.insert(QStringLiteral("VELENTOR_DB_PASSWORD"), *password);
        if (newPassword)
            env.insert(QStringLiteral("VELENTOR_DB_NEW_PASSWORD"), *newPassword);
        return runProgram(QStringLiteral(VELENTOR_DB_EXECUTABLE), args, env, input);
    }

    // The column count of every table as a shell lists it; empty when the shell cannot read the file.
    static QMap<QString, int> shellColumnCounts(const QString& shell, const QString& file, const QString& key)
    {
        QString script;
        if (!key.isNull())
            script += QStringLiteral("PRAGMA key='%1';\n").arg(key);
        script += QStringLiteral("SELECT 'table:' || name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                 "'sqlite_%' ORDER BY name;\n");
        const Result tables = runProgram(shell, {QStringLiteral("-batch"), file}, cleanEnvironment(), script.toUtf8());
        QMap<QString, int> counts;
        // Any error text counts as failure, even with exit code 0, and the empty map is how
        // callers recognise a file that the shell could not read.
        if (tables.code != 0 || !tables.err.isEmpty())
            return counts;
        for (const QString& line : tables.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("table:")))
                continue;
            // The prefix is six characters long, so "table:Tab_Lek" becomes "Tab_Lek".
            const QString table = line.mid(6);
            QString info;
            // Each shell run opens the file afresh, so the key has to be given again before
            // anything is read.
            if (!key.isNull())
                info += QStringLiteral("PRAGMA key='%1';\n").arg(key);
            info += QStringLiteral("PRAGMA table_info(\"%1\");\n").arg(table);
            const Result columns =
                runProgram(shell, {QStringLiteral("-batch"), file}, cleanEnvironment(), info.toUtf8());
            // table_info prints one line for a column, so the number of non-empty lines serves as
            // the column count.
            counts.insert(table, static_cast<int>(columns.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()));
        }
        return counts;
    }

    static void expectStandardTables(const QMap<QString, int>& counts)
    {
        // The number of tables is exact, but the column counts are only lower bounds, so a table
        // may be wider than its specification asks. A missing table yields 0 from value() and is
        // also named by the contains() check.
        EXPECT_EQ(counts.size(), 11);
        for (const store::schema::TableSpec& t : store::schema::tables()) {
            EXPECT_TRUE(counts.contains(t.name)) << t.name.toStdString();
            EXPECT_GE(counts.value(t.name), t.fewestColumns) << t.name.toStdString();
        }
    }

    static bool plainShellReads(const QString& file)
    {
        // Counting the rows of sqlite_master forces the shell to read the first page of the file.
        // On an encrypted file that page is not a valid database header, and the shell reports an
        // error.
        const Result r = runProgram(kSqlite3, {QStringLiteral("-batch"), file}, cleanEnvironment(),
                                    QByteArrayLiteral("SELECT count(*) FROM sqlite_master;\n"));
        return r.code == 0 && r.err.isEmpty();
    }

    static qint64 scalar(Connection& c, const QString& sql)
    {
        // Meant for aggregate queries without an outer GROUP BY, which return exactly one row even
        // over an empty table; this is why the result of step() is not looked at.
        Statement st(c, sql);
        st.step();
        return st.columnInt(0);
    }

    // Every row of every table as text, to compare two databases by content.
    static QString contentDump(const QString& file, const QString& key)
    {
        Connection c;
        c.open(file, key);
        QString dump;
        for (const store::schema::TableSpec& t : store::schema::tables()) {
            // No ORDER BY is given, so two dumps are equal only when the rows also come back in
            // the same order. The cell and row separators keep neighbouring values from running
            // together.
            Statement st(c, QStringLiteral("SELECT * FROM %1").arg(store::quoteIdentifier(t.name)));
            while (st.step()) {
                for (int i = 0; i < st.columnCount(); ++i)
                    dump += st.columnText(i) + QLatin1Char('|');
                dump += QLatin1Char('\n');
            }
        }
        return dump;
    }

    QTemporaryDir m_dir;
};

TEST_F(VelentorDbTest, CreateMakesAnEncryptedPrivateFileWithEveryTable)
{
    const Result r = tool({QStringLiteral("create"), path()}, &kPassword);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The password must not be echoed in either stream, where it could end up in a terminal's
    // scrollback or a log.
    EXPECT_FALSE(r.out.contains(kPassword));
    EXPECT_FALSE(r.err.contains(kPassword));
    EXPECT_EQ(fileMode(path()), 0600u);

    expectStandardTables(shellColumnCounts(kSqlcipher, path(), kPassword));
    // With a wrong key the shell fails on its first read, which the helper reports as an empty
    // map.
    EXPECT_TRUE(shellColumnCounts(kSqlcipher, path(), QStringLiteral("wrongpass")).isEmpty());
    EXPECT_FALSE(plainShellReads(path()));

    Connection c;
    c.open(path(), kPassword);
    // A new database has no patient rows, yet its reference table is already filled with four
    // rows.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_БАК\"")), 0);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_рефЗначБАК\"")), 4);
}

TEST_F(VelentorDbTest, AnEmptyPasswordMakesAPlainSqliteFile)
{
    // Passing the address of an empty string sets the variable to empty, so the tool does not turn
    // to stdin.
    const QString empty;
    const Result r = tool({QStringLiteral("create"), path()}, &empty);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(fileMode(path()), 0600u);
    EXPECT_TRUE(plainShellReads(path()));
    expectStandardTables(shellColumnCounts(kSqlite3, path(), QString()));
}

TEST_F(VelentorDbTest, ThePasswordIsReadFromStdinWhenNoVariableIsSet)
{
    // The input ends in a newline, but the file must open with the text alone, so the line ending
    // may not become part of the password.
    const Result r = tool({QStringLiteral("create"), path()}, nullptr, nullptr, QByteArrayLiteral("из stdin\n"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("из stdin")));
    EXPECT_FALSE(r.err.contains(QStringLiteral("из stdin")));
    Connection c;
    EXPECT_NO_THROW(c.open(path(), QStringLiteral("из stdin")));
}

TEST_F(VelentorDbTest, CreateAndDemoRefuseToOverwriteAFile)
{
    {
        // The inner scope closes the file, which flushes the text to disk before the first hash is
        // taken.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("семейные записи");
    }
    const QByteArray before = fileHash(path());
    // The existing file is not a database at all, so the refusal has to come from its mere
    // presence. Both commands run against the same file, and the hash after the loop covers the
    // two of them.
    for (const QString& command : {QStringLiteral("create"), QStringLiteral("demo")}) {
        const Result r = tool({command, path()}, &kPassword);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QStringLiteral("уже существует"))) << r.err.toStdString();
    }
    EXPECT_EQ(fileHash(path()), before);
}

TEST_F(VelentorDbTest, DemoHoldsABelievableFamily)
{
    const Result r = tool({QStringLiteral("demo"), path()}, &kPassword);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(fileMode(path()), 0600u);
    expectStandardTables(shellColumnCounts(kSqlcipher, path(), kPassword));
    EXPECT_FALSE(plainShellReads(path()));

    Connection c;
    c.open(path(), kPassword);
    // The three analysis tables get the same checks: at least four people, both sexes, and a long
    // enough span of dates.
    for (const QString& table : {QStringLiteral("Таб_БАК"), QStringLiteral("Таб_ОАК"), QStringLiteral("Таб_ОАМ")}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_GE(scalar(c, QStringLiteral("SELECT count(DISTINCT Имя) FROM \"%1\"").arg(table)), 4);
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(DISTINCT Пол) FROM \"%1\"").arg(table)), 2);
        // Several years of records.
        EXPECT_GE(scalar(c, QStringLiteral("SELECT max(Дата) - min(Дата) FROM \"%1\"").arg(table)), 3 * 365);
    }
    // Names that begin other names, for the pickers and Locate.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(DISTINCT Имя) FROM \"Таб_БАК\" WHERE Имя IN ('Анна', "
                                       "'Анна Петровна')")),
              2);
    // Empty cells as in real life, and values beyond the reference range.
    EXPECT_GT(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_БАК\" WHERE \"Д-димер\" IS NULL")), 0);
    // The limit is read from the database's own reference row for men, so the check follows the
    // reference values instead of repeating a number here.
    EXPECT_GT(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_БАК\" WHERE Пол = 'м' AND Холестерин_общий > "
                                       "(SELECT Холестерин_общий FROM \"Таб_рефЗначБАК\" WHERE Пол = 'Мmax')")),
              0);
    // The same idea at the lower end: at least one woman's haemoglobin lies below the stored
    // minimum.
    EXPECT_GT(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_ОАК\" WHERE Пол = 'ж' AND Гемоглобин < "
                                       "(SELECT Гемоглобин FROM \"Таб_рефЗначОАК\" WHERE Пол = 'Жmin')")),
              0);
    // Densitometry with T-scores, some below the osteoporosis line.
    EXPECT_GE(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_Ден\" WHERE \"Позв_L1-L4_YA_Тпоказатель\" IS NOT "
                                       "NULL AND \"Шейка_бедра_левая_YA_Тпоказатель\" IS NOT NULL")),
              3);
    // A T-score of -2.5 or lower is the usual densitometric criterion for osteoporosis; the
    // comparison here is strict, so a value of exactly -2.5 does not count.
    EXPECT_GT(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_Ден\" WHERE \"Позв_L1-L4_YA_Тпоказатель\" < -2.5")),
              0);

    const double today = store::dayserial::fromDate(QDate::currentDate());
    // coalesce() lets a NULL mark and an empty one both count as not done. Without it a NULL would
    // satisfy neither the = '' nor the <> '' query.
    const QString mark = QStringLiteral("coalesce(Отметка_выполнения, '')");
    // Overdue and open: dated before today with no mark. A reminder dated today falls into neither
    // the past queries nor the future one, because both comparisons are strict.
    EXPECT_GE(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_Напоминания\" WHERE Дата < %1 AND %2 = ''")
                            .arg(today)
                            .arg(mark)),
              2);
    EXPECT_GE(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_Напоминания\" WHERE Дата < %1 AND %2 <> ''")
                            .arg(today)
                            .arg(mark)),
              1);
    EXPECT_GE(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_Напоминания\" WHERE Дата > %1").arg(today)), 2);

    // Multi-line texts must be present with both kinds of line break: CR LF in the medicines
    // table, and at least an LF in the visits journal.
    EXPECT_GT(scalar(c, QStringLiteral("SELECT count(*) FROM \"Tab_Lek\" WHERE instr(Описание, char(13, 10)) > 0")), 0);
    EXPECT_GT(scalar(c, QStringLiteral("SELECT count(*) FROM \"Таб_ПоходыВрач\" WHERE instr(Событие, char(10)) > 0")),
              0);
    // The inner query counts the distinct dates with a positive volume for each place, and the
    // outer one takes the largest. At least one place therefore has three or more dated
    // measurements, enough to follow a change over time.
    EXPECT_GE(scalar(c, QStringLiteral("SELECT max(n) FROM (SELECT count(DISTINCT Дата) AS n FROM "
                                       "\"Таб_Новообразования\" WHERE Объём > 0 GROUP BY Где)")),
              3);
}

TEST_F(VelentorDbTest, DemoIsTheSameFamilyEveryTime)
{
    ASSERT_EQ(tool({QStringLiteral("demo"), path(QStringLiteral("a.mdb"))}, &kPassword).code, 0);
    ASSERT_EQ(tool({QStringLiteral("demo"), path(QStringLiteral("b.mdb"))}, &kPassword).code, 0);
    // The comparison is by content because encrypted files need not match byte for byte: SQLCipher
    // gives each new database its own random salt.
    const QString a = contentDump(path(QStringLiteral("a.mdb")), kPassword);
    // Without this, two empty dumps would be equal and the test would prove nothing.
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, contentDump(path(QStringLiteral("b.mdb")), kPassword));
}

TEST_F(VelentorDbTest, CheckPassesAGoodDatabase)
{
    ASSERT_EQ(tool({QStringLiteral("demo"), path()}, &kPassword).code, 0);
    const Result r = tool({QStringLiteral("check"), path()}, &kPassword);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("База данных в порядке."))) << r.out.toStdString();
    // The output has to mention each table of the schema by name, not just the closing verdict.
    for (const store::schema::TableSpec& t : store::schema::tables())
        EXPECT_TRUE(r.out.contains(t.name)) << t.name.toStdString();
}

TEST_F(VelentorDbTest, CheckReportsATooNarrowOrMissingTable)
{
    const QString empty;
    ASSERT_EQ(tool({QStringLiteral("create"), path()}, &empty).code, 0);
    {
        // The scope ends the connection before the tool opens the same file.
        Connection c;
        c.open(path(), QString());
        c.exec(QStringLiteral("DROP TABLE \"Таб_ОАК\""));
        // The table is rebuilt with five columns, far fewer than required; below, its line in the
        // output must contain the number 40.
        c.exec(QStringLiteral("CREATE TABLE \"Таб_ОАК\" (Код INTEGER PRIMARY KEY, Имя TEXT, Дата DATETIME, Пол TEXT, "
                              "Гемоглобин REAL)"));
        c.exec(QStringLiteral("DROP TABLE \"Tab_Lek\""));
    }
    const Result r = tool({QStringLiteral("check"), path()}, &empty);
    EXPECT_EQ(r.code, 1);
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // The colon after the name stops a table from matching a longer name that begins the same way.
    // When there is no such line the result is empty, so the checks that look for an error text
    // fail.
    const auto lineOf = [&lines](const QString& table) {
        for (const QString& l : lines)
            if (l.trimmed().startsWith(table + QLatin1Char(':')))
                return l;
        return QString();
    };
    EXPECT_TRUE(lineOf(QStringLiteral("Таб_ОАК")).contains(QStringLiteral("ОШИБКА"))) << r.out.toStdString();
    EXPECT_TRUE(lineOf(QStringLiteral("Таб_ОАК")).contains(QStringLiteral("40")));
    EXPECT_TRUE(lineOf(QStringLiteral("Tab_Lek")).contains(QStringLiteral("ОШИБКА")));
    EXPECT_FALSE(lineOf(QStringLiteral("Таб_БАК")).contains(QStringLiteral("ОШИБКА")));
    // One narrow table and one missing table make two problems. The exact number also shows that
    // the untouched tables raised none.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Найдено проблем: 2.")));
}

TEST_F(VelentorDbTest, CheckFailsOnADamagedFileAndAWrongPassword)
{
    // A plain file is used so that the damage reaches SQLite's own pages directly, without a layer
    // of encryption in between.
    const QString empty;
    ASSERT_EQ(tool({QStringLiteral("demo"), path()}, &empty).code, 0);
    {
        QFile f(path());
        // ReadWrite keeps the existing content; opening with WriteOnly alone would cut the file to
        // zero length.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        // More than 32768 bytes means that the middle lies beyond byte 16384, well past the first
        // page, and that over 16384 bytes follow it. The 12288 bytes written below then stay
        // inside the file and do not lengthen it.
        ASSERT_GT(size, 8 * 4096);
        // Scribble over pages in the middle of the file, past the schema page.
        f.seek(size / 2);
        f.write(QByteArray(3 * 4096, '\x5a'));
    }
    const Result damaged = tool({QStringLiteral("check"), path()}, &empty);
    EXPECT_EQ(damaged.code, 1) << damaged.out.toStdString();
    EXPECT_FALSE(damaged.out.contains(QStringLiteral("База данных в порядке.")));
    // Either outcome is accepted: the check runs to its end and reports broken integrity on
    // stdout, or the damage stops it and the reason goes to stderr. Which one occurs depends on
    // the pages that were hit.
    EXPECT_TRUE(damaged.out.contains(QStringLiteral("НАРУШЕНА")) ||
                damaged.err.contains(QStringLiteral("Не удалось проверить")))
        << damaged.out.toStdString() << damaged.err.toStdString();

    // A separate encrypted file is needed here, since the first one is both damaged and plain.
    ASSERT_EQ(tool({QStringLiteral("create"), path(QStringLiteral("secret.mdb"))}, &kPassword).code, 0);
    const QString wrong = QStringLiteral("неверный");
    const Result refused = tool({QStringLiteral("check"), path(QStringLiteral("secret.mdb"))}, &wrong);
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("не открывается этим паролем"))) << refused.err.toStdString();
}

TEST_F(VelentorDbTest, PasswdRoundTripKeepsTheData)
{
    // A plain file (made with an empty password) is encrypted by passwd, then re-keyed again.
    const QString empty;
    ASSERT_EQ(tool({QStringLiteral("demo"), path()}, &empty).code, 0);
    // Taken while the file is still plain, this dump is the reference for the content after both
    // password changes.
    const QString original = contentDump(path(), QString());

    // The empty current password is passed as a set variable, which tells the tool that the file
    // is not encrypted yet.
    Result r = tool({QStringLiteral("passwd"), path()}, &empty, &kPassword);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(kPassword));
    EXPECT_FALSE(plainShellReads(path()));
    expectStandardTables(shellColumnCounts(kSqlcipher, path(), kPassword));
    EXPECT_EQ(fileMode(path()), 0600u);

    const QString other = QStringLiteral("другойпароль");
    r = tool({QStringLiteral("passwd"), path()}, &kPassword, &other);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The previous password must stop working once the second change is done.
    EXPECT_TRUE(shellColumnCounts(kSqlcipher, path(), kPassword).isEmpty());
    // The dump is compared after both steps, so a loss in either the encryption or the re-keying
    // would show up here.
    EXPECT_EQ(contentDump(path(), other), original);
    EXPECT_EQ(fileMode(path()), 0600u);
}

TEST_F(VelentorDbTest, PasswdFromStdinAsksTwiceAndAMismatchChangesNothing)
{
    ASSERT_EQ(tool({QStringLiteral("create"), path()}, &kPassword).code, 0);
    const QByteArray before = fileHash(path());
    // With no variables set, stdin supplies three lines in order: the current password, the new
    // one, and the new one repeated. Here the last two differ, so the file must keep its bytes.
    Result r = tool({QStringLiteral("passwd"), path()}, nullptr, nullptr,
                    (kPassword + QStringLiteral("\nновый\nдругой\n")).toUtf8());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не совпадают"))) << r.err.toStdString();
    EXPECT_EQ(fileHash(path()), before);

    r = tool({QStringLiteral("passwd"), path()}, nullptr, nullptr,
             (kPassword + QStringLiteral("\nновый\nновый\n")).toUtf8());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    Connection c;
    // Opening with the new password shows that the repeated line was used only as confirmation and
    // that the file was really re-keyed.
    EXPECT_NO_THROW(c.open(path(), QStringLiteral("новый")));
}

TEST_F(VelentorDbTest, HelpAndBadCalls)
{
    const Result help = tool({QStringLiteral("--help")}, nullptr);
    EXPECT_EQ(help.code, 0);
    for (const char* word : {"create", "demo", "check", "passwd", "VELENTOR_DB_PASSWORD", "VELENTOR_DB_NEW_PASSWORD"})
        EXPECT_TRUE(help.out.contains(QLatin1String(word))) << word;
    // An unknown command and a missing file argument are both usage errors with code 2, unlike the
    // code 1 of a well-formed call that fails.
    EXPECT_EQ(tool({QStringLiteral("format"), path()}, nullptr).code, 2);
    EXPECT_EQ(tool({QStringLiteral("create")}, nullptr).code, 2);
    EXPECT_FALSE(QFile::exists(path()));
    // SQLite can create a file that it is asked to open, so the check must not leave an empty
    // database behind when the path was wrong.
    const Result missing = tool({QStringLiteral("check"), path()}, &kPassword);
    EXPECT_EQ(missing.code, 1);
    EXPECT_FALSE(QFile::exists(path()));
}

} // namespace
} // namespace velentor::tools::test
