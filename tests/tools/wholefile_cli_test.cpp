// velentor-db from outside, as a family's terminal runs it: a writer during passwd, a killed or cancelled passwd,
// the file's mode, the export's refusal to replace files, the report's refusals and the forms of its options.
#include "store/connection.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "programrun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velentor::tools::test {
namespace {

// Drives the built velentor-db through situations that could lose, expose or litter data:
// concurrent writes, signals, unusual file modes, leftover hidden files, mistyped options and a
// full disk. environment() and tool() prepare and run one command, with the old password as the
// default, while tests that must act during a run start their own QProcess. The database lives in
// the fixture's temporary folder, and hiddenFiles() lists the dot-files there, which is how the
// tests notice temporary files left behind. Store connections then confirm which password opens a
// file and what it contains.
const QString kOld = QStringLiteral("старый");
const QString kNew = QStringLiteral("новый");

using ToolResult = ProgramRun;

// The mask 07777 keeps the setuid, setgid and sticky bits as well, so a comparison with 0600 also
// fails when one of these is set. A file that cannot be examined gives 0.
unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QProcessEnvironment environment(const QString& password, const QString& newPassword = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELENTOR_DB_PASSWORD"), password);
    // Null and empty differ here: the default argument is null and removes the variable, while an
    // explicit empty string sets it to empty. The test of an empty new password relies on this.
    if (newPassword.isNull())
        env.remove(QStringLiteral("VELENTOR_DB_NEW_PASSWORD"));
    else
        env.insert(QStringLiteral("VELENTOR_DB_NEW_PASSWORD"), newPassword);
    // Outside a desktop session, as from a plain terminal or a script.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

ToolResult tool(const QStringList& args, const QString& password = kOld, const QString& newPassword = {})
{
    // Stdin is closed without input, so a command that unexpectedly prompts meets end of file
    // instead of waiting.
    return runProgram(QStringLiteral(VELENTOR_DB_EXECUTABLE), args, environment(password, newPassword), {}, 120000);
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    // Collapsing white space lets a sentence match even where the page layout breaks it across
    // lines.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The folder and its contents belong to a single test. Temporary names used by the tool begin with
// a dot, so hiddenFiles() finds them without knowing their random endings.
class WholeFileCliTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString at(const QString& name) const { return m_dir.filePath(name); }
    QString db() const { return at(QStringLiteral("DB_Velentor.mdb")); }

    QStringList hiddenFiles() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    }

    // A database large enough that re-keying it takes a while: rows of the visits journal with long texts.
    void makeLargeDatabase(int rows)
    {
        ASSERT_EQ(tool({QStringLiteral("create"), db()}).code, 0);
        store::Connection c;
        c.open(db(), kOld);
        // A single transaction covers the inserts; otherwise each row would be committed and
        // synced to disk separately, making the preparation very slow.
        c.beginTransaction();
        store::Statement st(c, QStringLiteral("INSERT INTO Таб_ПоходыВрач (Дата, Событие) VALUES (45000, ?)"));
        for (int i = 0; i < rows; ++i) {
            // Each text is a little over 1000 characters, so 30000 rows give roughly 30 MB, enough
            // to leave time for acting while passwd is at work.
            st.bind(1, QStringLiteral("приём %1 ").arg(i) + QString(1000, QLatin1Char('x')));
            st.step();
            // SQLite requires a statement to be reset before parameters are bound to it again, so
            // this has to come before the next pass.
            st.reset();
        }
        c.commit();
    }

    QTemporaryDir m_dir;
};

// Rows committed from another connection while passwd runs are in the re-keyed file, or were refused with a
// message; none is lost.
TEST_F(WholeFileCliTest, AWriterDuringPasswdLosesNothing)
{
    makeLargeDatabase(30000);
    QProcess passwd;
    passwd.setProcessEnvironment(environment(kOld, kNew));
    passwd.start(QStringLiteral(VELENTOR_DB_EXECUTABLE), {QStringLiteral("passwd"), db()});
    ASSERT_TRUE(passwd.waitForStarted());

    QStringList committed;
    int refused = 0;
    store::Connection writer;
    writer.open(db(), kOld);
    // A short timeout makes a locked database refuse the insert soon, so the loop keeps trying new
    // rows throughout the run instead of blocking on one.
    writer.setBusyTimeout(50);
    // The loop goes on for as long as passwd runs, so inserts can fall before, during and close to
    // the end of the re-keying.
    for (int i = 0; passwd.state() != QProcess::NotRunning; ++i) {
        const QString what = QStringLiteral("запись %1").arg(i);
        try {
            store::Statement st(
                writer,
                QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (46000, 'Анна', ?)"));
            st.bind(1, what);
            st.step();
            // No explicit transaction is open, so a step that returns without throwing has
            // committed its row. Recording it only now keeps the list to rows the database has
            // accepted.
            committed << what;
        } catch (const store::StoreError& e) {
            // A refusal is allowed as long as the writer is told why; such a row must then be
            // absent from the final file.
            ++refused;
            EXPECT_FALSE(e.message().isEmpty());
        }
        QThread::msleep(5);
        // No event loop runs here, so QProcess learns of the child's exit only through a call like
        // this one. Without it state() would keep saying that the process runs and the loop would
        // not end.
        passwd.waitForFinished(0);
    }
    passwd.waitForFinished();
    ASSERT_EQ(passwd.exitCode(), 0) << passwd.readAllStandardError().toStdString();
    // The writer still holds the file it opened under the old password, so it is closed before the
    // result is read under the new one.
    writer.close();

    store::Connection c;
    c.open(db(), kNew);
    QStringList stored;
    store::Statement st(c, QStringLiteral("SELECT Что_сделать FROM Таб_Напоминания ORDER BY Код"));
    while (st.step())
        stored << st.columnText(0);
    // The rows are read in key order, so equality rules out lost, duplicated and reordered rows,
    // and also refused rows that were stored after all.
    EXPECT_EQ(stored, committed) << "refused: " << refused;
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(QLatin1Char(' ')).toStdString();
}

// passwd killed part-way leaves its temporary file, which never opens with the old password, and the next passwd
// removes it; Ctrl-C removes it at once.
TEST_F(WholeFileCliTest, AKilledOrCancelledPasswdLeavesNothingAfterTheNextRun)
{
    makeLargeDatabase(20000);
    // SIGKILL comes first, so the SIGINT pass starts with the remains of a killed run in the
    // folder and must still end with none.
    for (const int signal : {SIGKILL, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess passwd;
        passwd.setProcessEnvironment(environment(kOld, kNew));
        passwd.start(QStringLiteral(VELENTOR_DB_EXECUTABLE), {QStringLiteral("passwd"), db()});
        ASSERT_TRUE(passwd.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        // Killed once the re-keyed copy is being written.
        const auto copyGrowing = [&] {
            const QStringList names = hiddenFiles();
            // Waiting for more than 1 MiB makes sure that the signal arrives when real data has
            // been written, not just after the file was created.
            return !names.isEmpty() && QFileInfo(at(names.first())).size() > 1024 * 1024;
        };
        while (!copyGrowing() && passwd.state() != QProcess::NotRunning && waited.elapsed() < 20000)
            QThread::msleep(2);
        // The wait can also end because passwd finished or 20 seconds went by. The condition is
        // therefore checked again before the signal is sent.
        ASSERT_TRUE(copyGrowing()) << "passwd ended before its temporary file was seen";
        ::kill(static_cast<pid_t>(passwd.processId()), signal);
        passwd.waitForFinished();
        // CrashExit means that the process was ended by a signal. For SIGINT too, the program has
        // to die from the signal after its cleanup rather than return an ordinary exit code.
        ASSERT_EQ(passwd.exitStatus(), QProcess::CrashExit);

        const QStringList left = hiddenFiles();
        if (signal == SIGINT) {
            EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
        } else {
            // SIGKILL cannot be caught, so no cleanup can run and the partial copy has to be
            // there.
            ASSERT_FALSE(left.isEmpty());
            for (const QString& name : left) {
                EXPECT_TRUE(name.startsWith(QStringLiteral(".DB_Velentor.mdb.passwd-"))) << name.toStdString();
                // A rollback journal is not a database in itself, so trying to open it would say
                // nothing about the password.
                if (name.endsWith(QLatin1String("-journal")))
                    continue;
                store::Connection leftover;
                EXPECT_THROW(leftover.open(at(name), kOld), store::StoreError) << "opens with the old password";
            }
        }
        store::Connection original;
        // An interrupted change must leave the original usable under the old password, whichever
        // signal ended it.
        EXPECT_NO_THROW(original.open(db(), kOld));
    }
    // A run without interruption must still succeed after the two broken ones and leave no hidden
    // files.
    const ToolResult r = tool({QStringLiteral("passwd"), db()}, kOld, kNew);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(QLatin1Char(' ')).toStdString();
}

// passwd writes a file for its owner's eyes only, whatever the old mode; it refuses a read-only file and an empty
// new password (a Velentor database is always encrypted), changing nothing.
TEST_F(WholeFileCliTest, PasswdMakesAPrivateFileAndRefusesAReadOnlyFileOrAnEmptyPassword)
{
    ASSERT_EQ(tool({QStringLiteral("create"), db()}).code, 0);
    // The mode is loosened first, so the 0600 found afterwards cannot simply be the mode that
    // create gave the file.
    ASSERT_EQ(::chmod(QFile::encodeName(db()).constData(), 0644), 0);
    ToolResult r = tool({QStringLiteral("passwd"), db()}, kOld, kNew);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(modeOf(db()), 0600u);

    const QByteArray before = fileHash(db());
    // The literal is empty but not null, so environment() sets the variable to an empty value and
    // the tool does not prompt for a new password.
    r = tool({QStringLiteral("passwd"), db()}, kNew, QStringLiteral(""));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("новый пароль пуст"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(db())) << r.err.toStdString();
    EXPECT_EQ(fileHash(db()), before);

    // From here the file carries kNew from the first change, so the next call gives kNew as the
    // current password and fails only because of the mode.
    ASSERT_EQ(::chmod(QFile::encodeName(db()).constData(), 0400), 0);
    r = tool({QStringLiteral("passwd"), db()}, kNew, kOld);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("только для чтения"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(db())) << r.err.toStdString();
    // The refusal must not loosen the mode as a side effect, and the open below shows that the
    // password has not changed either.
    EXPECT_EQ(modeOf(db()), 0400u);
    store::Connection c;
    EXPECT_NO_THROW(c.open(db(), kNew));
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(QLatin1Char(' ')).toStdString();
}

// A kill between the link that places a new file and the unlink of its temporary name leaves a hidden second name
// of the placed file, under the password it was made with. Every command that makes or changes that database
// removes it first and only then decides; after a password change no name opens with the old password.
TEST_F(WholeFileCliTest, EveryCommandFirstRemovesAHiddenSecondNameOfItsFile)
{
    // Each row gives the command, the hidden name to plant, the expected exit code and a part of
    // the message. Commands that create a file still refuse because the visible name exists; check
    // and passwd go on to succeed.
    const struct
    {
        QStringList args;
        const char* hidden;
        int code;
        const char* said;
    } cases[] = {
        {{QStringLiteral("create")}, ".DB_Velentor.mdb.create-Ab12Cd", 1, "уже существует"},
        {{QStringLiteral("demo")}, ".DB_Velentor.mdb.build-Ab12Cd", 1, "уже существует"},
        {{QStringLiteral("import"), QStringLiteral(VELENTOR_ACCESS_TEST_DATA "/traps_v2007.accdb")},
         ".DB_Velentor.mdb.build-Xy34Zw",
         1,
         "уже существует"},
        {{QStringLiteral("check")}, ".DB_Velentor.mdb.create-Qq11Rr", 0, "База данных в порядке."},
        {{QStringLiteral("passwd")}, ".DB_Velentor.mdb.create-Pp22Ss", 0, "изменён"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Each case begins with a new database, because passwd changes the password and the
        // planted name must belong to the current file.
        ASSERT_EQ(tool({QStringLiteral("create"), db()}).code, 0);
        const QString hidden = at(QString::fromLatin1(c.hidden));
        // A hard link gives the same file a second name, as an interrupted placement would.
        // Removing the hidden name leaves the content reachable through the visible one.
        ASSERT_EQ(::link(QFile::encodeName(db()).constData(), QFile::encodeName(hidden).constData()), 0);
        const QByteArray before = fileHash(db());
        // The database path is appended last, so for import the source file comes first and the
        // target second. The new password is supplied in every case, but only passwd is expected
        // to change the key.
        const ToolResult r = tool(c.args + QStringList{db()}, kOld, kNew);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // Successful commands report on stdout and refusals go to stderr, so the exit code decides
        // which stream is searched.
        EXPECT_TRUE((r.code == 0 ? r.out : r.err).contains(QString::fromUtf8(c.said)))
            << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(QLatin1Char(' ')).toStdString();
        if (c.args.first() == QLatin1String("passwd")) {
            store::Connection old;
            EXPECT_THROW(old.open(db(), kOld), store::StoreError);
        } else {
            EXPECT_EQ(fileHash(db()), before);
        }
        // The file has to go before the next pass, since create refuses to overwrite an existing
        // one.
        QFile::remove(db());
    }
}

// A process that may hold a password writes no core dump, even while it waits at a prompt.
TEST_F(WholeFileCliTest, AProcessAskingForAPasswordWritesNoCoreDump)
{
    ASSERT_EQ(tool({QStringLiteral("create"), db()}).code, 0);
    QProcessEnvironment env = environment(kOld);
    // Without the variable passwd has to ask. Unlike runProgram(), this test leaves stdin open and
    // writes nothing, so the process stays at its prompt while it is examined.
    env.remove(QStringLiteral("VELENTOR_DB_PASSWORD"));
    QProcess waiting;
    waiting.setProcessEnvironment(env);
    waiting.start(QStringLiteral(VELENTOR_DB_EXECUTABLE), {QStringLiteral("passwd"), db()});
    ASSERT_TRUE(waiting.waitForStarted());
    const QString limits = QStringLiteral("/proc/%1/limits").arg(waiting.processId());
    // Reads one row of the kernel's table of limits. The label column takes 26 characters, so the
    // rest holds the soft limit, the hard limit and the unit; once simplified, a fully disabled
    // core dump reads "0 0 bytes". A file that cannot be read gives an empty string.
    const auto coreLimit = [&] {
        QFile f(limits);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        for (const QString& line : QString::fromLatin1(f.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Max core file size")))
                return line.mid(26).simplified();
        return QString();
    };
    QElapsedTimer waited;
    waited.start();
    // waitForStarted() returns before the program has had time to lower its limits, so the value
    // is polled for up to five seconds.
    while (coreLimit() != QLatin1String("0 0 bytes") && waited.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_EQ(coreLimit(), QStringLiteral("0 0 bytes"));
    // Not dumpable: its /proc entries belong to root, so another process of the same user cannot read its memory.
    if (::geteuid() != 0) {
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/environ").arg(waiting.processId())).ownerId(), 0u);
    }
    // The process would go on waiting for its password, so it is ended here before the test
    // returns.
    waiting.kill();
    waiting.waitForFinished();
}

TEST_F(WholeFileCliTest, ExportRefusesToReplaceFilesUnlessAskedAndSaysWhichItReplaced)
{
    ASSERT_EQ(tool({QStringLiteral("demo"), db()}).code, 0);
    const QString folder = at(QStringLiteral("выгрузка"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString own = QDir(folder).filePath(QStringLiteral("Таб_БАК.csv"));
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("мои записи");
    }
    ToolResult r = tool({QStringLiteral("export"), db(), folder});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--replace"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(own)) << r.err.toStdString();
    // The folder must hold only the earlier file, hidden ones included: a single conflict stops
    // the whole export, not just that table.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Таб_БАК.csv")});
    QFile f(own);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("мои записи"));
    f.close();

    // The option has to work both after and before the positional arguments. The second pass meets
    // the files written by the first and must replace them as well.
    for (const QStringList& args : {QStringList{QStringLiteral("export"), db(), folder, QStringLiteral("--replace")},
                                    QStringList{QStringLiteral("export"), QStringLiteral("--replace"), db(), folder}}) {
        r = tool(args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Заменено: ") + own)) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // --replace is a plain switch, so giving it a value is a usage error with code 2.
    EXPECT_EQ(tool({QStringLiteral("export"), db(), folder, QStringLiteral("--replace=yes")}).code, 2);
}

TEST_F(WholeFileCliTest, ReportRefusesATypoAndWritesNothing)
{
    ASSERT_EQ(tool({QStringLiteral("demo"), db()}).code, 0);
    const QString out = at(QStringLiteral("отчёт.pdf"));
    const QStringList base = {QStringLiteral("report"), db(), QStringLiteral("-o"), out};
    // The rows rely on exact matching: "Анн" is only the beginning of a name and "анна" differs in
    // letter case, yet neither may silently pick Анна. Repeating an option counts as a duplicate
    // even when the two forms are mixed, as in --from followed by --from=. A date with a time, or
    // with single-digit day and month, is refused too.
    const struct
    {
        QStringList extra;
        const char* says;
    } cases[] = {
        {{QStringLiteral("--person"), QStringLiteral("Анн")}, "«Анн»"},
        {{QStringLiteral("--person=анна")}, "«анна»"},
        {{QStringLiteral("--person"), QStringLiteral("Анна"), QStringLiteral("--chart"), QStringLiteral("Глюкозаа")},
         "«Глюкозаа»"},
        {{QStringLiteral("--person"), QStringLiteral("Анна"), QStringLiteral("--kinds"), QStringLiteral("оак"),
          QStringLiteral("--chart=Глюкоза")},
         "Таб_БАК"},
        {{QStringLiteral("--person"), QStringLiteral("Анна"), QStringLiteral("--person"), QStringLiteral("Иван")},
         "дважды"},
        {{QStringLiteral("--person"), QStringLiteral("Анна"), QStringLiteral("--from"), QStringLiteral("2024-06-01"),
          QStringLiteral("--from=2024-07-01")},
         "дважды"},
        {{QStringLiteral("--person"), QStringLiteral("Анна"), QStringLiteral("--from"),
          QStringLiteral("2024-06-01T10:00")},
         "не дата"},
        {{QStringLiteral("--person"), QStringLiteral("Анна"), QStringLiteral("--to=1.6.2024")}, "не дата"},
        {{QStringLiteral("--person"), QStringLiteral("Анна"), QStringLiteral("--all"), QStringLiteral("--from"),
          QStringLiteral("01.01.2020")},
         "--all"},
        {{QStringLiteral("--person"), QStringLiteral("Анна"), QStringLiteral("--all=да")}, "без значения"},
        {{QStringLiteral("--person"), QStringLiteral("Анна"), QStringLiteral("--colour"), QStringLiteral("да")},
         "«--colour»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.join(QLatin1Char(' ')).toStdString());
        const ToolResult r = tool(base + c.extra);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        // The output path is the same in each case, so it must still be absent after every
        // refusal.
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(QLatin1Char(' ')).toStdString();
    }
}

// Both option forms, the period by default (two years up to today) and with --all, and nothing printed but the
// program's own line, even outside a desktop session.
TEST_F(WholeFileCliTest, ReportPeriodsAndOptionFormsPrintOnlyItsOwnMessages)
{
    ASSERT_EQ(tool({QStringLiteral("demo"), db()}).code, 0);
    const QDate today = QDate::currentDate();
    const QString shownToday = today.toString(QStringLiteral("dd.MM.yyyy"));
    const QString out = at(QStringLiteral("отчёт.pdf"));

    // The chart name is written with a space although the column is Холестерин_общий, and the
    // person and output use the --name=value form.
    ToolResult r =
        tool({QStringLiteral("report"), db(), QStringLiteral("--person=Анна"), QStringLiteral("--output=") + out,
              QStringLiteral("--chart"), QStringLiteral("Холестерин общий")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // Comparing the whole output, not searching in it, also catches any extra line printed by a
    // library.
    EXPECT_EQ(r.out, QStringLiteral("Отчёт записан: %1\n").arg(out));
    // Without dates the period runs from the same day two years ago up to today, and the page must
    // show both ends.
    EXPECT_TRUE(pdfText(out).contains(
        QStringLiteral("с %1 по %2").arg(today.addYears(-2).toString(QStringLiteral("dd.MM.yyyy")), shownToday)));

    r = tool({QStringLiteral("report"), db(), QStringLiteral("--person"), QStringLiteral("Анна"),
              QStringLiteral("--all"), QStringLiteral("-o"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    store::Connection c;
    c.open(db(), kOld);
    // The expected start for --all is worked out independently, as the earliest of Анна's dates
    // across these five tables.
    store::Statement st(c,
                        QStringLiteral("SELECT min(Дата) FROM (SELECT Дата FROM Таб_БАК WHERE Имя = 'Анна' UNION ALL "
                                       "SELECT Дата FROM Таб_ОАК WHERE Имя = 'Анна' UNION ALL SELECT Дата FROM "
                                       "Таб_ОАМ WHERE Имя = 'Анна' UNION ALL SELECT Дата FROM Таб_Ден WHERE Имя = "
                                       "'Анна' UNION ALL SELECT Дата FROM Таб_Напоминания WHERE Имя = 'Анна')"));
    ASSERT_TRUE(st.step());
    // Day numbers count from 30 December 1899, and the cast drops any time of day: 45000.5 becomes
    // 45000, which is 15 March 2023.
    const QDate earliest = QDate(1899, 12, 30).addDays(static_cast<qint64>(st.columnDouble(0)));
    // If the records did not reach back beyond two years, --all and the default period could not
    // be told apart by the start date.
    ASSERT_LT(earliest, today.addYears(-2)) << "the demo family's records should span more than two years";
    EXPECT_TRUE(pdfText(out).contains(
        QStringLiteral("с %1 по %2").arg(earliest.toString(QStringLiteral("dd.MM.yyyy")), shownToday)));
}

} // namespace
} // namespace velentor::tools::test

namespace velentor::tools::test {
namespace {

// A full disk during export, on a small tmpfs (root only): one Russian line naming the file, no temporary file and
// nothing of the libraries' own diagnostics.
TEST_F(WholeFileCliTest, ExportOnAFullDiskSaysSoInRussian)
{
    ASSERT_EQ(tool({QStringLiteral("demo"), db()}).code, 0);
    const QString folder = at(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray mp = QFile::encodeName(folder);
    // The user is checked first, so mount() is attempted only as root. The database stays outside
    // the 100 KB file system, so only the exported files run out of room.
    if (::geteuid() != 0 || ::mount("tmpfs", mp.constData(), "tmpfs", 0, "size=100k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    // The destructor runs on every way out of the test, including a failed ASSERT, and before the
    // fixture deletes its folder. MNT_DETACH takes the mount out of the tree even if something
    // still uses it.
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mp};

    const ToolResult r = tool({QStringLiteral("export"), db(), folder});
    EXPECT_EQ(r.code, 1);
    // Skipping empty parts drops the piece after the final newline, so a message of one line
    // counts as exactly one.
    const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Не удалось записать"))) << r.err.toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("не осталось места"))) << r.err.toStdString();
    // The slash after the folder means that the message names a file inside it, not just the
    // folder.
    EXPECT_TRUE(lines.first().contains(folder + QLatin1Char('/'))) << r.err.toStdString();
    // The user must see the final file name, not the temporary one that was being written.
    EXPECT_FALSE(lines.first().contains(QStringLiteral(".part-"))) << r.err.toStdString();
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
} // namespace velentor::tools::test

namespace velentor::tools::test {
namespace {

// A report or export killed part-way leaves a hidden partial file; the next report or export in that folder
// removes it, whatever file it was for, and leaves the family's own hidden files alone.
TEST_F(WholeFileCliTest, TheNextReportOrExportRemovesPartialFilesOfKilledRuns)
{
    ASSERT_EQ(tool({QStringLiteral("demo"), db()}).code, 0);
    // One name comes from a report and the other from an export, and neither belongs to the file
    // about to be written. The report below has to remove both.
    const QStringList partial = {QStringLiteral(".старый отчёт.pdf.part-a1B2c3"),
                                 QStringLiteral(".Таб_БАК.csv.part-XyZ123")};
    // The first name also contains ".part-", but it has no .pdf or .csv before it and only one
    // character after it. It guards against a cleanup pattern that is too broad.
    const QStringList own = {QStringLiteral(".заметки.part-1"), QStringLiteral(".profile")};
    for (const QString& name : partial + own) {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("медицинские данные");
    }
    const ToolResult r = tool({QStringLiteral("report"), db(), QStringLiteral("--person"), QStringLiteral("Анна"),
                               QStringLiteral("-o"), at(QStringLiteral("новый.pdf"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList expected = own;
    expected.sort();
    QStringList left = hiddenFiles();
    left.sort();
    // Comparing the full list checks both sides at once: the partial files are gone, the user's
    // own are kept, and the new report has left nothing hidden.
    EXPECT_EQ(left, expected);
}

} // namespace
} // namespace velentor::tools::test
