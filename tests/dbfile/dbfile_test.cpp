// Whole database files: a copy is checked before it is restored, new files and re-keyed files appear complete or
// not at all, every row survives a password change, and nothing is touched when the password is wrong.

#include "dbfile/dbfile.h"

#include "store/connection.h"
#include "store/schema.h"
#include "store/statement.h"
#include "store/storeerror.h"
#include "store/tempfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using velentor::store::Connection;
using velentor::store::StoreError;
namespace dbfile = velentor::dbfile;
namespace store = velentor::store;

namespace {

// Reads the permission bits as a number to compare with, say, 0600. The mask 07777 drops the file
// type, so a regular file's 0100600 gives 0600. When stat fails, the expectation records it and
// the zeroed st makes the result 0.
mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// Takes the whole contents, so that a later comparison shows a change of a single byte, even one
// that leaves the rows alone.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The message of the StoreError `action` throws, or a failure when it throws none.
template <typename Action> QString failureOf(Action action)
{
    // Catches StoreError only; an exception of another type leaves the helper and fails the test
    // as an uncaught one. The empty string returned after a missing throw also makes the callers'
    // checks on the text fail.
    try {
        action();
    } catch (const StoreError& e) {
        return e.message();
    }
    ADD_FAILURE() << "no StoreError";
    return {};
}

// Gives each test a temporary folder of its own, removed with the fixture. Tests name their files
// through at() and many end by comparing the folder's listing, hidden files included, with the
// names they expect.
class DbFileTest : public testing::Test
{
protected:
    QTemporaryDir temp;
    QString at(const QString& name) const { return temp.path() + QLatin1Char('/') + name; }

    // A fatal failure here keeps the test body from running, so no test builds paths from an
    // invalid folder.
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    // Only the names the test itself made: no temporary file may be left behind.
    QStringList filesInFolder() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // A database with the standard tables and a few rows of its own in two of them.
    QString databaseWithRows(const QString& name, const QString& password)
    {
        // Leaves two rows in Таб_Напоминания and one in Таб_БАК; the tests that count reminders
        // rely on exactly that 2. createDatabase is used here without a connection coming back, so
        // the rows go in through a second opening with the same password.
        const QString path = at(name);
        dbfile::createDatabase(path, password);
        Connection c;
        c.open(path, password);
        c.exec(QStringLiteral(
            "INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (46000, 'Анна', 'сдать анализ')"));
        c.exec(
            QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (46001, 'Иван', 'к врачу')"));
        c.exec(QStringLiteral("INSERT INTO Таб_БАК (Имя, Дата, Пол) VALUES ('Анна', 45000, 'ж')"));
        return path;
    }
};

TEST_F(DbFileTest, CreatedDatabaseIsCompletePrivateAndAlone)
{
    const QString path = at(QStringLiteral("DB_Velentor.mdb"));
    dbfile::createDatabase(path, QStringLiteral("secret"));
    EXPECT_EQ(modeOf(path), 0600u);
    // A temporary file left behind, hidden or not, would make this list longer than one name.
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});

    const dbfile::CheckReport report = dbfile::checkDatabase(path, QStringLiteral("secret"));
    EXPECT_TRUE(report.ok()) << report.problems.join(QLatin1Char('\n')).toStdString();
    Connection c;
    c.open(path, QStringLiteral("secret"));
    const auto counts = dbfile::rowCounts(c);
    // A new database is not wholly empty: the reference table comes with 4 rows, while Таб_БАК
    // starts with 0.
    EXPECT_EQ(counts.value(QStringLiteral("Таб_рефЗначБАК")), 4);
    EXPECT_EQ(counts.value(QStringLiteral("Таб_БАК")), 0);
    c.close();
    // A wrong password is thrown as a StoreError, not returned as a report with problems. The
    // report is for files that could be opened.
    EXPECT_FALSE(failureOf([&] { dbfile::checkDatabase(path, QStringLiteral("other")); }).isEmpty());
}

TEST_F(DbFileTest, CreateNeverReplacesAFile)
{
    const QString path = at(QStringLiteral("DB_Velentor.mdb"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // The existing file is no database, so the refusal has to rest on the name being taken and not
    // on what the file holds.
    existing.write("family records");
    existing.close();

    EXPECT_TRUE(failureOf([&] { dbfile::createDatabase(path, QStringLiteral("x")); }).contains(path));
    EXPECT_EQ(bytesOf(path), QByteArray("family records"));
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

TEST_F(DbFileTest, CreateInAFolderThatCannotBeWrittenNamesItAndLeavesNothing)
{
    const QString missing = at(QStringLiteral("missing"));
    // The message is searched for the folder's path, because it is the folder that the user has to
    // put right.
    QString message =
        failureOf([&] { dbfile::createDatabase(missing + QStringLiteral("/DB_Velentor.mdb"), QStringLiteral("x")); });
    EXPECT_TRUE(message.contains(missing)) << message.toStdString();
    EXPECT_TRUE(filesInFolder().isEmpty());

    // Permission bits do not stop root, so the second half would see a create that succeeds. The
    // skip stands after the missing folder part, which holds for root too.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const QString locked = at(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    // 0500 lets the owner list and enter the folder but not add a name to it, which creating a
    // database needs. The mode goes back to 0700 as soon as the call is over.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0500), 0);
    message =
        failureOf([&] { dbfile::createDatabase(locked + QStringLiteral("/DB_Velentor.mdb"), QStringLiteral("x")); });
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    EXPECT_TRUE(message.contains(locked)) << message.toStdString();
    EXPECT_TRUE(QDir(locked).isEmpty());
}

TEST_F(DbFileTest, CheckNamesWhatIsMissing)
{
    const QString path = databaseWithRows(QStringLiteral("db"), QStringLiteral("pw"));
    {
        // The braces end the life of this connection before checkDatabase opens the file.
        Connection c;
        c.open(path, QStringLiteral("pw"));
        c.exec(QStringLiteral("DROP TABLE Tab_Lek"));
    }
    const dbfile::CheckReport report = dbfile::checkDatabase(path, QStringLiteral("pw"));
    // Dropping a table leaves a sound SQLite file, so the integrity part still answers ok. The
    // loss shows up only in problems, with exactly one entry for the one dropped table.
    EXPECT_EQ(report.integrity, QStringList{QStringLiteral("ok")});
    ASSERT_EQ(report.problems.size(), 1);
    EXPECT_TRUE(report.problems.first().contains(QStringLiteral("Tab_Lek")));
}

TEST_F(DbFileTest, RestoredCopyHoldsEveryRowAndTheCopyIsUntouched)
{
    const QString copy = databaseWithRows(QStringLiteral("copy.mdb"), QStringLiteral("pw"));
    ::chmod(QFile::encodeName(copy).constData(), 0644);
    const QByteArray copyBytes = bytesOf(copy);
    const QString target = at(QStringLiteral("DB_Velentor.mdb"));

    dbfile::restoreCopy(copy, target, QStringLiteral("pw"));
    // The copy was given 0644 above, so the 0600 expected here cannot have come over from it: the
    // restore sets the mode itself.
    EXPECT_EQ(modeOf(target), 0600u);
    // Equal bytes, not only equal rows: the restore brings the encrypted file over as it is, with
    // no new key and no rewriting on the way.
    EXPECT_EQ(bytesOf(target), copyBytes);
    EXPECT_EQ(bytesOf(copy), copyBytes);
    // QDir::Name without IgnoreCase puts capitals first, so the D comes before the small c.
    EXPECT_EQ(filesInFolder(), (QStringList{QStringLiteral("DB_Velentor.mdb"), QStringLiteral("copy.mdb")}));
    Connection c;
    c.open(target, QStringLiteral("pw"));
    EXPECT_EQ(dbfile::rowCounts(c).value(QStringLiteral("Таб_Напоминания")), 2);
}

TEST_F(DbFileTest, BadCopiesAreRefusedByNameAndLeftAsTheyAre)
{
    const QString good = databaseWithRows(QStringLiteral("good.mdb"), QStringLiteral("pw"));
    const QString notADatabase = at(QStringLiteral("text.mdb"));
    {
        QFile f(notADatabase);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Plain text under a database name, which no password can open.
        f.write(QByteArray(8192, 'x'));
    }
    const QString incomplete = databaseWithRows(QStringLiteral("incomplete.mdb"), QStringLiteral("pw"));
    {
        Connection c;
        c.open(incomplete, QStringLiteral("pw"));
        c.exec(QStringLiteral("DROP TABLE Таб_ОАМ"));
    }
    struct Case
    {
        QString copy;
        QString password;
    };
    // One case for each reason to refuse: a sound copy with the wrong password, a file that is no
    // database, a database that opens but lacks a table, and a path with no file.
    const Case cases[] = {{good, QStringLiteral("wrong")},
                          {notADatabase, QStringLiteral("pw")},
                          {incomplete, QStringLiteral("pw")},
                          {at(QStringLiteral("missing.mdb")), QStringLiteral("pw")}};
    const QString target = at(QStringLiteral("DB_Velentor.mdb"));
    for (const Case& c : cases) {
        // The last case has no file and so no bytes to compare; the same test of existence guards
        // the comparison after the call.
        const QByteArray before = QFile::exists(c.copy) ? bytesOf(c.copy) : QByteArray();
        const QString message = failureOf([&] { dbfile::restoreCopy(c.copy, target, c.password); });
        EXPECT_TRUE(message.contains(c.copy)) << message.toStdString();
        // Checked after every case, because a target left by one case would itself be a reason to
        // refuse the next.
        EXPECT_FALSE(QFile::exists(target)) << c.copy.toStdString();
        if (QFile::exists(c.copy)) {
            EXPECT_EQ(bytesOf(c.copy), before);
        }
    }
    // missing.mdb is not in the list either: trying to restore from it must not create a file
    // under that name.
    EXPECT_EQ(filesInFolder(),
              (QStringList{QStringLiteral("good.mdb"), QStringLiteral("incomplete.mdb"), QStringLiteral("text.mdb")}));
}

TEST_F(DbFileTest, RestoreNeverReplacesADatabase)
{
    // Both files are good and share one password, so the only ground for refusing is that the
    // target exists.
    const QString copy = databaseWithRows(QStringLiteral("copy.mdb"), QStringLiteral("pw"));
    const QString target = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("pw"));
    const QByteArray before = bytesOf(target);
    EXPECT_FALSE(failureOf([&] { dbfile::restoreCopy(copy, target, QStringLiteral("pw")); }).isEmpty());
    EXPECT_EQ(bytesOf(target), before);
}

TEST_F(DbFileTest, PasswordChangesKeepEveryRow)
{
    // Plain to encrypted, then encrypted to encrypted: each through its own engine path.
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QString());
    // Row counts by table, taken once before the first change. Each round is compared with this
    // same map, so a row lost in either round shows.
    QMap<QString, qint64> before;
    {
        Connection c;
        c.open(path, QString());
        before = dbfile::rowCounts(c);
    }
    const QStringList passwords = {QString(), QStringLiteral("new"), QStringLiteral("again")};
    // Starts at 1 because each round goes from passwords[i - 1] to passwords[i]: first from none
    // to "new", then from "new" to "again".
    for (qsizetype i = 1; i < passwords.size(); ++i) {
        dbfile::changePassword(path, passwords.at(i - 1), passwords.at(i));
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
        Connection c;
        c.open(path, passwords.at(i));
        EXPECT_EQ(dbfile::rowCounts(c), before) << "to «" << passwords.at(i).toStdString() << "»";
        c.close();
        // The connection was closed just above, so this open starts afresh and has to throw; in
        // the second round it tries "new".
        EXPECT_FALSE(failureOf([&] { c.open(path, passwords.at(i - 1)); }).isEmpty())
            << "the old password «" << passwords.at(i - 1).toStdString() << "» still opens the file";
    }
}

TEST_F(DbFileTest, AnEmptyNewPasswordIsRefused)
{
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("old"));
    const QByteArray before = bytesOf(path);
    // The current password is right, so the refusal comes from the new one alone.
    const QString message = failureOf([&] { dbfile::changePassword(path, QStringLiteral("old"), QString()); });
    EXPECT_TRUE(message.contains(QStringLiteral("новый пароль пуст"))) << message.toStdString();
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

TEST_F(DbFileTest, WrongCurrentPasswordChangesNothing)
{
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("right"));
    const QByteArray before = bytesOf(path);
    // Only the current password is wrong here. Comparing the whole file afterwards would reveal
    // even a change that was begun in place and given up.
    EXPECT_FALSE(
        failureOf([&] { dbfile::changePassword(path, QStringLiteral("wrong"), QStringLiteral("new")); }).isEmpty());
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

} // namespace

namespace {

// Lists names that begin with a dot, as the temporary files' names do. Linux treats such files as
// hidden, so without QDir::Hidden the list would be empty whatever lay in the folder.
QStringList temporaryNames(const QString& folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// Throws a StoreError when the password does not open the file; the test of a killed password
// change uses that to try the old password on the leftover.
qint64 reminderCount(const QString& path, const QString& password)
{
    Connection c;
    c.open(path, password);
    return dbfile::rowCounts(c).value(QStringLiteral("Таб_Напоминания"));
}

// Runs work in a child process that kills itself where work says; true when it was killed.
template <typename Work> bool killedInChild(Work work)
{
    // The child is a copy of the whole test process. If work returns or throws, it must leave
    // through _exit, or it would run on through the rest of the test and the fixture's destructor
    // and delete the folder the parent still uses.
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            work();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    // A normal exit gives false, so work that ended before reaching its kill fails the caller's
    // assertion. A failed fork gives pid -1 and also false, without waiting.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status);
}

// SIGKILL cannot be caught, so no destructor or handler gets to tidy up and the files stay as they
// were at that moment.
void killSelf()
{
    ::kill(::getpid(), SIGKILL);
}

} // namespace

// A program writing while the password changes is held off by the lock and told so; what it wrote before is in
// the re-keyed file, and once the file is replaced its old connection is refused rather than writing into the
// replaced file.
TEST_F(DbFileTest, AWriterDuringThePasswordChangeIsRefusedAndNothingIsLost)
{
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("old"));
    Connection writer;
    writer.open(path, QStringLiteral("old"));
    // The lock is held by the very call that runs the callback, so waiting for it inside the
    // callback cannot help. A short timeout makes the insert give up soon.
    writer.setBusyTimeout(200);
    const auto insert = [&](const QString& what) {
        writer.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (46100, 'Анна', '%1')")
                        .arg(what));
    };
    insert(QStringLiteral("до смены"));
    // Other is not the expected cause: if the insert in the callback went through, this value
    // would remain and the comparison with Locked would fail.
    store::ErrorCause during = store::ErrorCause::Other;
    dbfile::changePassword(path, QStringLiteral("old"), QStringLiteral("new"), [&] {
        // Caught inside the callback, so that the refused insert does not break off the password
        // change itself.
        try {
            insert(QStringLiteral("во время смены"));
        } catch (const StoreError& e) {
            during = e.cause();
        }
    });
    EXPECT_EQ(during, store::ErrorCause::Locked);
    try {
        // The writer still has the old file open, though the path now leads to the new one. A row
        // accepted here would be missing from the file that the user opens next.
        insert(QStringLiteral("после смены"));
        ADD_FAILURE() << "a row went into the replaced file";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.cause(), store::ErrorCause::FileReplaced) << e.message().toStdString();
        EXPECT_TRUE(e.reason().contains(QStringLiteral("заменён другой программой"))) << e.reason().toStdString();
        EXPECT_TRUE(e.reason().contains(QStringLiteral("запись не сохранена")));
    }
    writer.close();

    Connection c;
    c.open(path, QStringLiteral("new"));
    // group_concat joins the texts in the order the rows are read: the two from databaseWithRows,
    // then the one inserted before the change. The rows tried during and after it must not appear.
    store::Statement st(c, QStringLiteral("SELECT group_concat(Что_сделать, '|') FROM Таб_Напоминания"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnText(0), QStringLiteral("сдать анализ|к врачу|до смены"));
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

TEST_F(DbFileTest, AFileHeldByAnotherWriterIsWaitedForThenSaidToBeInUse)
{
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("old"));
    const QByteArray before = bytesOf(path);
    Connection other;
    other.open(path, QStringLiteral("old"));
    // Nothing is written in this transaction, and still it must be enough to make the file busy
    // for changePassword.
    other.beginTransaction();
    // Holds a copy of the caught error, so that its cause and text can be checked outside the
    // catch block.
    StoreError failure(QString{});
    try {
        dbfile::changePassword(path, QStringLiteral("old"), QStringLiteral("new"));
        ADD_FAILURE() << "the password changed under another writer's lock";
    } catch (const StoreError& e) {
        failure = e;
    }
    EXPECT_EQ(failure.cause(), store::ErrorCause::Locked);
    EXPECT_TRUE(failure.message().contains(QStringLiteral("занят другой программой")))
        << failure.message().toStdString();
    EXPECT_TRUE(failure.message().contains(path));
    other.rollback();
    other.close();
    // Compared after the rollback and the close, so neither the refused change nor the other
    // connection may have altered the file.
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

TEST_F(DbFileTest, AFileDeletedDuringThePasswordChangeIsNotBroughtBack)
{
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("old"));
    const QString message = failureOf([&] {
        // The callback runs when the change is under way but the file is not yet replaced. Putting
        // the new file in place now would bring back a database that somebody deleted, so the
        // change has to fail and drop its own file too.
        dbfile::changePassword(path, QStringLiteral("old"), QStringLiteral("new"), [&] { QFile::remove(path); });
    });
    EXPECT_TRUE(message.contains(QStringLiteral("удалили"))) << message.toStdString();
    EXPECT_TRUE(message.contains(path));
    EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
}

TEST_F(DbFileTest, ThePasswordChangeMakesAPrivateFileAndRefusesAReadOnlyFile)
{
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("old"));
    // 0644 is set first so that the 0600 afterwards is seen to be the work of the change and not
    // the old mode carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    dbfile::changePassword(path, QStringLiteral("old"), QStringLiteral("new"));
    EXPECT_EQ(modeOf(path), 0600u);

    // Replacing a file by a rename needs write access to the folder only, so 0400 on the file
    // would not stop it by itself. The refusal has to come from looking at the mode, and the test
    // has no skip for root.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0400), 0);
    const QByteArray before = bytesOf(path);
    const QString message =
        failureOf([&] { dbfile::changePassword(path, QStringLiteral("new"), QStringLiteral("x")); });
    EXPECT_TRUE(message.contains(QStringLiteral("только для чтения"))) << message.toStdString();
    EXPECT_TRUE(message.contains(path));
    EXPECT_EQ(modeOf(path), 0400u);
    EXPECT_EQ(bytesOf(path), before);
    // The file still opens with the password of the first change, not with the refused "x".
    EXPECT_EQ(reminderCount(path, QStringLiteral("new")), 2);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

// A killed password change leaves its temporary file, written with the new key only; the next change removes it,
// but not the file of a change still running.
TEST_F(DbFileTest, AKilledPasswordChangeLeavesNoOldKeyCopyAndTheNextRunClearsItsFile)
{
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("old"));
    // killSelf runs as the callback, when the temporary file exists and the database still has its
    // old contents.
    ASSERT_TRUE(
        killedInChild([&] { dbfile::changePassword(path, QStringLiteral("old"), QStringLiteral("new"), killSelf); }));
    const QStringList left = temporaryNames(temp.path());
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.first().startsWith(QStringLiteral(".DB_Velentor.mdb.passwd-")));
    EXPECT_EQ(reminderCount(path, QStringLiteral("old")), 2);
    EXPECT_FALSE(failureOf([&] { reminderCount(at(left.first()), QStringLiteral("old")); }).isEmpty())
        << "the leftover opens with the old password";

    // Other files' names, names of no operation and a live run's file stay; what other operations left for this
    // file goes too.
    const velentor::store::tempfile::Beside live(path, QStringLiteral("passwd"));
    // live keeps its file open to the end of the test, as a change in progress would, so the
    // clearing has to leave it alone.
    ASSERT_TRUE(live.isOpen());
    {
        // A leftover of another operation on the same database, with nobody holding it. It is
        // absent from the expected list and so must go.
        QFile f(at(QStringLiteral(".DB_Velentor.mdb.create-abcdef")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Each name misses the pattern in one place: another database's name, no leading dot, and a
    // suffix of 3 characters instead of 6.
    const QStringList kept = {QStringLiteral(".other.mdb.passwd-abcdef"),
                              QStringLiteral("DB_Velentor.mdb.passwd-abcdef"),
                              QStringLiteral(".DB_Velentor.mdb.passwd-abc")};
    for (const QString& name : kept) {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    dbfile::changePassword(path, QStringLiteral("old"), QStringLiteral("new"));
    // Five names in the end: the three kept ones, the database and the live file. The killed run's
    // file and the create leftover are gone.
    QStringList expected = kept;
    expected << QStringLiteral("DB_Velentor.mdb") << QFileInfo(live.path()).fileName();
    expected.sort();
    EXPECT_EQ(filesInFolder(), expected);
    EXPECT_EQ(reminderCount(path, QStringLiteral("new")), 2);
}

TEST_F(DbFileTest, AKilledCreateIsClearedByTheNextCreateAndAtStart)
{
    const QString path = at(QStringLiteral("DB_Velentor.mdb"));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(killedInChild([&] {
            // The third argument is given the connection of the unfinished database before the
            // file gets its final name, which is why path does not exist after the kill.
            dbfile::createDatabase(path, QStringLiteral("pw"), [](Connection& c) {
                c.beginTransaction();
                c.exec(QStringLiteral("INSERT INTO Таб_БАК (Имя, Дата, Пол) VALUES ('Анна', 45000, 'ж')"));
                killSelf();
            });
        }));
    EXPECT_FALSE(QFile::exists(path));
    const QStringList left = temporaryNames(temp.path());
    // SQLite may keep a journal beside the database while a transaction is open, so one kill can
    // leave more than one file. The count is therefore a lower bound, and the loop checks that
    // each name has the create prefix.
    EXPECT_GE(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : left)
        EXPECT_TRUE(name.startsWith(QStringLiteral(".DB_Velentor.mdb.create-"))) << name.toStdString();

    // The first way to clear, called by itself with no database at path. The second follows: a
    // create that succeeds removes what the killed one before it left.
    dbfile::removeLeftovers(path);
    EXPECT_TRUE(filesInFolder().isEmpty()) << filesInFolder().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(
        killedInChild([&] { dbfile::createDatabase(path, QStringLiteral("pw"), [](Connection&) { killSelf(); }); }));
    dbfile::createDatabase(path, QStringLiteral("pw"));
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

// A full disk, on a small tmpfs: the reason is said in Russian, naming the user's file, not the temporary one.
TEST_F(DbFileTest, AFullDiskIsSaidInRussianNamingTheUsersFile)
{
    const QString mountPoint = at(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkdir(mountPoint));
    const QByteArray mp = QFile::encodeName(mountPoint);
    // mount is tried only as root, and root in a container may be refused it too; in both cases
    // the test is skipped.
    if (::geteuid() != 0 || ::mount("tmpfs", mp.constData(), "tmpfs", 0, "size=600k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    // Takes the tmpfs off on every return from the test, a failed assertion included. A local is
    // destroyed before the fixture, so the mount is gone when the temporary folder is removed.
    // MNT_DETACH lets this work even with a file still open there.
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mp};

    const QString path = mountPoint + QStringLiteral("/DB_Velentor.mdb");
    // hex turns 500 random bytes into 1000 characters, so 350 rows hold about 350,000 bytes. That
    // fits into 600k (614,400 bytes) once but not twice, and both the password change and the
    // restore need a second file beside the first.
    dbfile::createDatabase(path, QStringLiteral("pw"), [](Connection& c) {
        c.beginTransaction();
        for (int i = 0; i < 350; ++i)
            c.exec(QStringLiteral("INSERT INTO Таб_ПоходыВрач (Дата, Событие) VALUES (45000, hex(randomblob(500)))"));
        c.commit();
    });
    const QByteArray before = bytesOf(path);
    // The threshold is half the disk: 300 * 1024 = 307,200, and two files larger than that exceed
    // 614,400. With a smaller database the second file might fit and nothing would fail.
    ASSERT_GT(before.size(), 300 * 1024);
    const QString message =
        failureOf([&] { dbfile::changePassword(path, QStringLiteral("pw"), QStringLiteral("new")); });
    EXPECT_TRUE(message.contains(QStringLiteral("не осталось места"))) << message.toStdString();
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("passwd-"))) << message.toStdString();
    EXPECT_EQ(bytesOf(path), before);
    // The partly written file has to be gone, or it would take up room during the restore below as
    // well.
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("DB_Velentor.mdb")});

    const QString copy = mountPoint + QStringLiteral("/copy.mdb");
    // The database now serves as the copy to restore from. The message has to name the target, for
    // which there was no room, whereas a bad copy is refused under the copy's own name.
    const QString restoreMessage = failureOf([&] { dbfile::restoreCopy(path, copy, QStringLiteral("pw")); });
    EXPECT_TRUE(restoreMessage.contains(QStringLiteral("не осталось места"))) << restoreMessage.toStdString();
    EXPECT_TRUE(restoreMessage.contains(copy)) << restoreMessage.toStdString();
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("DB_Velentor.mdb")});
}
