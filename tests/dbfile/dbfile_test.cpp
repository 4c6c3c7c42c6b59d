// Whole database files: a copy is checked before it is restored, new files and re-keyed files appear complete or
// not at all, every row survives a password change, and nothing is touched when the password is wrong.

#include "dbfile/dbfile.h"

#include "store/connection.h"
#include "store/schema.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using velentor::store::Connection;
using velentor::store::StoreError;
namespace dbfile = velentor::dbfile;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The message of the StoreError `action` throws, or a failure when it throws none.
template <typename Action>
QString failureOf(Action action)
{
    try {
        action();
    } catch (const StoreError& e) {
        return e.message();
    }
    ADD_FAILURE() << "no StoreError";
    return {};
}

class DbFileTest : public testing::Test
{
protected:
    QTemporaryDir temp;
    QString at(const QString& name) const { return temp.path() + QLatin1Char('/') + name; }

    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    // Only the names the test itself made: no temporary file may be left behind.
    QStringList filesInFolder() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // A database with the standard tables and a few rows of its own in two of them.
    QString databaseWithRows(const QString& name, const QString& password)
    {
        const QString path = at(name);
        dbfile::createDatabase(path, password);
        Connection c;
        c.open(path, password);
        c.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (46000, 'Анна', 'сдать анализ')"));
        c.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (46001, 'Иван', 'к врачу')"));
        c.exec(QStringLiteral("INSERT INTO Таб_БАК (Имя, Дата, Пол) VALUES ('Анна', 45000, 'ж')"));
        return path;
    }
};

TEST_F(DbFileTest, CreatedDatabaseIsCompletePrivateAndAlone)
{
    const QString path = at(QStringLiteral("DB_Velentor.mdb"));
    dbfile::createDatabase(path, QStringLiteral("secret"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});

    const dbfile::CheckReport report = dbfile::checkDatabase(path, QStringLiteral("secret"));
    EXPECT_TRUE(report.ok()) << report.problems.join(QLatin1Char('\n')).toStdString();
    Connection c;
    c.open(path, QStringLiteral("secret"));
    const auto counts = dbfile::rowCounts(c);
    EXPECT_EQ(counts.value(QStringLiteral("Таб_рефЗначБАК")), 4);
    EXPECT_EQ(counts.value(QStringLiteral("Таб_БАК")), 0);
    c.close();
    EXPECT_FALSE(failureOf([&] { dbfile::checkDatabase(path, QStringLiteral("other")); }).isEmpty());
}

TEST_F(DbFileTest, CreateNeverReplacesAFile)
{
    const QString path = at(QStringLiteral("DB_Velentor.mdb"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("family records");
    existing.close();

    EXPECT_TRUE(failureOf([&] { dbfile::createDatabase(path, QStringLiteral("x")); }).contains(path));
    EXPECT_EQ(bytesOf(path), QByteArray("family records"));
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

TEST_F(DbFileTest, CreateInAFolderThatCannotBeWrittenNamesItAndLeavesNothing)
{
    const QString missing = at(QStringLiteral("missing"));
    QString message =
        failureOf([&] { dbfile::createDatabase(missing + QStringLiteral("/DB_Velentor.mdb"), QStringLiteral("x")); });
    EXPECT_TRUE(message.contains(missing)) << message.toStdString();
    EXPECT_TRUE(filesInFolder().isEmpty());

    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const QString locked = at(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0500), 0);
    message = failureOf([&] { dbfile::createDatabase(locked + QStringLiteral("/DB_Velentor.mdb"), QStringLiteral("x")); });
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    EXPECT_TRUE(message.contains(locked)) << message.toStdString();
    EXPECT_TRUE(QDir(locked).isEmpty());
}

TEST_F(DbFileTest, CheckNamesWhatIsMissing)
{
    const QString path = databaseWithRows(QStringLiteral("db"), QStringLiteral("pw"));
    {
        Connection c;
        c.open(path, QStringLiteral("pw"));
        c.exec(QStringLiteral("DROP TABLE Tab_Lek"));
    }
    const dbfile::CheckReport report = dbfile::checkDatabase(path, QStringLiteral("pw"));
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
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(bytesOf(target), copyBytes);
    EXPECT_EQ(bytesOf(copy), copyBytes);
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
    const Case cases[] = {{good, QStringLiteral("wrong")}, {notADatabase, QStringLiteral("pw")},
                          {incomplete, QStringLiteral("pw")}, {at(QStringLiteral("missing.mdb")), QStringLiteral("pw")}};
    const QString target = at(QStringLiteral("DB_Velentor.mdb"));
    for (const Case& c : cases) {
        const QByteArray before = QFile::exists(c.copy) ? bytesOf(c.copy) : QByteArray();
        const QString message = failureOf([&] { dbfile::restoreCopy(c.copy, target, c.password); });
        EXPECT_TRUE(message.contains(c.copy)) << message.toStdString();
        EXPECT_FALSE(QFile::exists(target)) << c.copy.toStdString();
        if (QFile::exists(c.copy)) {
            EXPECT_EQ(bytesOf(c.copy), before);
        }
    }
    EXPECT_EQ(filesInFolder(), (QStringList{QStringLiteral("good.mdb"), QStringLiteral("incomplete.mdb"),
                                            QStringLiteral("text.mdb")}));
}

TEST_F(DbFileTest, RestoreNeverReplacesADatabase)
{
    const QString copy = databaseWithRows(QStringLiteral("copy.mdb"), QStringLiteral("pw"));
    const QString target = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("pw"));
    const QByteArray before = bytesOf(target);
    EXPECT_FALSE(failureOf([&] { dbfile::restoreCopy(copy, target, QStringLiteral("pw")); }).isEmpty());
    EXPECT_EQ(bytesOf(target), before);
}

TEST_F(DbFileTest, PasswordChangesKeepEveryRow)
{
    // Encrypted to encrypted, encrypted to plain, plain to encrypted: each through its own engine path.
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("old"));
    QMap<QString, qint64> before;
    {
        Connection c;
        c.open(path, QStringLiteral("old"));
        before = dbfile::rowCounts(c);
    }
    const QStringList passwords = {QStringLiteral("old"), QStringLiteral("new"), QString(), QStringLiteral("again")};
    for (qsizetype i = 1; i < passwords.size(); ++i) {
        dbfile::changePassword(path, passwords.at(i - 1), passwords.at(i));
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
        Connection c;
        c.open(path, passwords.at(i));
        EXPECT_EQ(dbfile::rowCounts(c), before) << "to «" << passwords.at(i).toStdString() << "»";
        c.close();
        EXPECT_FALSE(failureOf([&] { c.open(path, passwords.at(i - 1)); }).isEmpty())
            << "the old password «" << passwords.at(i - 1).toStdString() << "» still opens the file";
    }
}

TEST_F(DbFileTest, WrongCurrentPasswordChangesNothing)
{
    const QString path = databaseWithRows(QStringLiteral("DB_Velentor.mdb"), QStringLiteral("right"));
    const QByteArray before = bytesOf(path);
    EXPECT_FALSE(failureOf([&] { dbfile::changePassword(path, QStringLiteral("wrong"), QStringLiteral("new")); })
                     .isEmpty());
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(filesInFolder(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

} // namespace
