// A failure says why in Russian, naming the file or folder and what to do, with the engine's text after it: each
// common cause is made to happen on a real file.

#include "storetestsupport.h"

#include "store/errorreason.h"
#include "store/sqlite.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velentor::store::test {
namespace {

// The default of makeDatabase(); tests that want an unencrypted file pass an empty QString
// instead.
const QString kPassword = QStringLiteral("abcdefghi");

// What a failure told, in a form that can also come back from a child process.
struct Told
{
    // Stays -1 in a Told that was never filled, which is what failureOf() returns when nothing was
    // thrown and decoded() when the bytes do not fit.
    int cause = -1;
    QString reason;
    QString engineText;
    QString detail;
    QString message;

    static Told of(const StoreError& e)
    {
        return {static_cast<int>(e.cause()), e.reason(), e.engineText(), e.detail(), e.message()};
    }
    // The fields are joined by the control character 0x1f, since detail itself contains line
    // breaks. The order must match decoded(), and a field must not contain the separator.
    QByteArray encoded() const
    {
        return (QStringList{QString::number(cause), reason, engineText, detail, message}.join(QChar(0x1f))).toUtf8();
    }
    static Told decoded(const QByteArray& bytes)
    {
        const QStringList parts = QString::fromUtf8(bytes).split(QChar(0x1f));
        // A count other than five means that the bytes are not a whole Told, for instance because
        // the child sent nothing.
        if (parts.size() != 5)
            return {};
        return {parts[0].toInt(), parts[1], parts[2], parts[3], parts[4]};
    }
};

// Catches StoreError alone; another exception goes on to the caller. When f throws nothing, the
// test is marked as failed but continues with an empty Told. In a forked child that mark does not
// reach the parent, where only the cause of -1 then shows it.
template <typename F> Told failureOf(F&& f)
{
    try {
        f();
    } catch (const StoreError& e) {
        return Told::of(e);
    }
    ADD_FAILURE() << "no StoreError";
    return {};
}

// Runs f where permission bits bite. Root passes them, so for root f runs in a child process that has handed
// the folder tree to the user nobody and become nobody; what f returns comes back through a pipe.
std::optional<QByteArray> whereRightsApply(const QString& tree, const std::function<QByteArray()>& f)
{
    if (::geteuid() != 0)
        return f();
    constexpr uid_t nobody = 65534;
    // The iterator yields only what lies below the tree, so the tree itself is put in first.
    // Hidden entries are included, as each of them has to change hands.
    QStringList paths{tree};
    QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // Must happen while still root. The mode bits a test has set stay as they are and now bind
    // nobody as the owner. The empty result here and below tells the caller to skip its test, not
    // to fail it.
    for (const QString& p : paths)
        if (::chown(QFile::encodeName(p).constData(), nobody, nobody) != 0)
            return std::nullopt;
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    // The child gets a copy of the memory, f and its captures included. What f changes there is
    // lost to the parent, apart from the bytes sent through the pipe.
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        // Exit codes of the child: 0 when the whole result was written, 3 when root could not be
        // given up, 4 when the write failed or fell short.
        int code = 3;
        // The group goes first: once setuid() has given up root, the process may no longer change
        // its group.
        if (::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
            const QByteArray out = f();
            code = ::write(fds[1], out.constData(), static_cast<size_t>(out.size())) == out.size() ? 0 : 4;
        }
        ::close(fds[1]);
        ::_exit(code);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    // read() returns 0 only when no write end is open any more, which is why the parent closed its
    // own copy above. Reading comes before waitpid(), because a child with more output than the
    // pipe holds would otherwise block while the parent waits for it.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal counts like one with a nonzero code: its output may be incomplete
    // and is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// Keeps the database in a folder of its own below the temporary one, so that a test can take away
// rights on that folder alone. Both paths are set before each test, but the database exists only
// once makeDatabase() has run.
class ErrorCauseTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("данные")));
        file = m_dir.filePath(QStringLiteral("данные/DB_Velentor.mdb"));
        folder = m_dir.filePath(QStringLiteral("данные"));
    }
    void TearDown() override
    {
        // Rights given back so that the temporary folder can go.
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }

    // Returns the file's page size.
    qint64 makeDatabase(const QString& password = kPassword, int rows = 1)
    {
        Connection c;
        c.open(file, password, Connection::OpenMode::CreateIfMissing);
        createSampleTable(c);
        // One transaction around the whole loop saves a commit to disk for each row, which counts
        // with the 300 rows of the damage test.
        Transaction t(c);
        for (int i = 0; i < rows; ++i)
            c.exec(
                QStringLiteral("INSERT INTO t (Имя, Дата, Пол, Глюкоза) VALUES ('Анна %1', 44197, 'ж', 5.5)").arg(i));
        t.commit();
        // Asked of the file itself rather than assumed, because ADamagedFile works out from it
        // where a page begins.
        Statement size(c, QStringLiteral("PRAGMA page_size"));
        size.step();
        return size.columnInt(0);
    }

    // A new row posted through a query, as an entry or a grid would write it.
    static void postRow(Connection& c)
    {
        // Opening the query reads the file and post() writes to it. Callers wrap the whole
        // function in failureOf(), so an error from either step is caught.
        auto q = openQuery(c, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
        q->insert();
        q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("Новая"));
        q->post();
    }

    // Checks the parts each failure must have: the cause, the file or folder named in the reason,
    // and the engine's own words, whatever their case. The path is compared with native
    // separators, as the reason shows it.
    static void expectTold(const Told& told, ErrorCause cause, const QString& names, const char* engineWords)
    {
        EXPECT_EQ(told.cause, static_cast<int>(cause))
            << told.reason.toStdString() << " / " << told.message.toStdString();
        EXPECT_TRUE(told.reason.contains(QDir::toNativeSeparators(names))) << told.reason.toStdString();
        EXPECT_TRUE(told.engineText.contains(QString::fromUtf8(engineWords), Qt::CaseInsensitive))
            << told.engineText.toStdString();
        // Fixes the order: the Russian reason first, then the engine's text on a new line.
        EXPECT_EQ(told.detail, told.reason + QLatin1Char('\n') + told.engineText);
    }

    QString file;
    QString folder;
};

TEST_F(ErrorCauseTest, WrongPasswordAndAFileThatIsNoDatabase)
{
    makeDatabase();
    Connection c;
    // The same Connection is opened again further down, so a failed open() must leave it fit for
    // another attempt.
    Told told = failureOf([&] { c.open(file, QStringLiteral("другой")); });
    expectTold(told, ErrorCause::WrongPasswordOrNotADatabase, file, "not a database");
    // The text shown first stays what it was.
    EXPECT_TRUE(told.message.startsWith(QStringLiteral("Неверный пароль"))) << told.message.toStdString();

    QFile::remove(file);
    {
        // The inner block closes the file, which flushes the text to disk before the connection
        // reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file needs some content: SQLite takes a file of zero bytes for a new, empty database
        // and would not complain.
        f.write(QByteArray("Список покупок: хлеб, молоко.\n").repeated(300));
    }
    told = failureOf([&] { c.open(file, QString()); });
    expectTold(told, ErrorCause::WrongPasswordOrNotADatabase, file, "not a database");
}

TEST_F(ErrorCauseTest, AFileLockedByAnotherProgramIsReportedSoonAfterTheBusyTimeout)
{
    makeDatabase();
    Connection other;
    other.open(file, kPassword);
    // The lock is held until the COMMIT below, so c is expected to fail in open() already, not
    // just at a write.
    other.exec(QStringLiteral("BEGIN EXCLUSIVE"));

    Connection c;
    EXPECT_EQ(c.busyTimeout(), Connection::kDefaultBusyTimeoutMs);
    // Set before open(), because the timeout has to apply to connecting as well.
    c.setBusyTimeout(300);
    QElapsedTimer clock;
    clock.start();
    const Told atConnect = failureOf([&] { c.open(file, kPassword); });
    EXPECT_LT(clock.elapsed(), 2500); // the timeout, key derivation and a margin: not several timeouts in a row
    // The lower bound shows that the connection did wait and did not give up at once; it sits 50
    // ms under the timeout of 300 to allow for an inexact clock.
    EXPECT_GE(clock.elapsed(), 250);
    expectTold(atConnect, ErrorCause::Locked, file, "locked");
    other.exec(QStringLiteral("COMMIT"));

    // A reader that keeps its transaction open holds off a write just as well.
    c.open(file, kPassword);
    c.setBusyTimeout(200);
    // A plain BEGIN takes no lock yet. The SELECT stepped below makes this connection a reader,
    // and it remains one after the statement has gone, until the COMMIT.
    other.exec(QStringLiteral("BEGIN"));
    {
        Statement read(other, QStringLiteral("SELECT count(*) FROM t"));
        read.step();
    }
    expectTold(failureOf([&] { postRow(c); }), ErrorCause::Locked, file, "locked");
    other.exec(QStringLiteral("COMMIT"));
}

TEST_F(ErrorCauseTest, AReadOnlyFileIsSaidAtConnectAndAtTheFirstWrite)
{
    makeDatabase();
    // The rights are taken away only after the database has been made, which itself needs to
    // write.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    // This may run in a child process, so it makes no checks of its own: everything to be checked
    // is returned as bytes and examined in the parent.
    const auto out = whereRightsApply(m_dir.path(), [&] {
        Connection c;
        c.open(file, kPassword);
        // Taken before the first write, to show that the connection knows its state right after
        // open(). A true flag is printed as 1, hence the "1|" expected below.
        const QString atConnect = QStringLiteral("%1|%2").arg(c.isReadOnly()).arg(c.readOnlyReason());
        Told told = failureOf([&] { postRow(c); });
        told.message = atConnect; // carried back in the message's place
        return told.encoded();
    });
    // Without a result nothing was tested, so the test is skipped instead of passing or failing.
    if (!out)
        GTEST_SKIP() << "running as root, and no child process could give up root to test file rights";
    const Told told = Told::decoded(*out);
    expectTold(told, ErrorCause::ReadOnlyFile, file, "readonly");
    EXPECT_TRUE(told.message.startsWith(QStringLiteral("1|"))) << told.message.toStdString();
    EXPECT_TRUE(told.message.contains(QDir::toNativeSeparators(file))) << told.message.toStdString();
    EXPECT_TRUE(told.message.contains(QStringLiteral("только для чтения"))) << told.message.toStdString();
}

TEST_F(ErrorCauseTest, AReadOnlyFolderIsSaidAtConnectAndAtTheFirstWrite)
{
    makeDatabase();
    // With 0555 the folder can be entered and listed, but nothing can be created in it. The file
    // itself stays writable, yet a write fails, because SQLite has to create its journal beside
    // the database.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto out = whereRightsApply(m_dir.path(), [&] {
        Connection c;
        c.open(file, kPassword);
        const QString atConnect = QStringLiteral("%1|%2").arg(c.isReadOnly()).arg(c.readOnlyReason());
        Told told = failureOf([&] { postRow(c); });
        told.message = atConnect;
        return told.encoded();
    });
    if (!out)
        GTEST_SKIP() << "running as root, and no child process could give up root to test folder rights";
    const Told told = Told::decoded(*out);
    // The engine says it cannot open the file; the reason names the folder.
    expectTold(told, ErrorCause::ReadOnlyFolder, folder, "unable to open");
    EXPECT_TRUE(told.message.startsWith(QStringLiteral("1|"))) << told.message.toStdString();
    EXPECT_TRUE(told.message.contains(QStringLiteral("В папку «%1»").arg(QDir::toNativeSeparators(folder))))
        << told.message.toStdString();
}

TEST_F(ErrorCauseTest, AWritableDatabaseIsNotReadOnly)
{
    makeDatabase();
    Connection c;
    c.open(file, kPassword);
    EXPECT_FALSE(c.isReadOnly());
    // Other together with an empty reason is how a connection says that nothing keeps it from
    // writing.
    EXPECT_EQ(c.readOnlyCause(), ErrorCause::Other);
    EXPECT_TRUE(c.readOnlyReason().isEmpty());
    Connection closed;
    // Without an open file there is no answer, so the call throws instead of returning false.
    EXPECT_THROW(closed.isReadOnly(), StoreError);
}

TEST_F(ErrorCauseTest, AFileDeletedWhileConnectedIsSaidToBeGoneNotReadOnly)
{
    makeDatabase();
    Connection c;
    c.open(file, kPassword);
    // On Unix an open file lives on after its name is removed, so the connection stays usable
    // until it wants to write.
    ASSERT_TRUE(QFile::remove(file));
    const Told told = failureOf([&] { postRow(c); });
    // The engine speaks only of a readonly database here; FileGone comes from looking at the file
    // system as well, as the classification table at the end spells out.
    expectTold(told, ErrorCause::FileGone, file, "readonly");
    EXPECT_EQ(c.readOnlyCause(), ErrorCause::FileGone);
}

TEST_F(ErrorCauseTest, ADamagedFile)
{
    struct Damage
    {
        const char* label;
        QString password;
        // Gets the closed database opened again as a plain file, and the page size that
        // makeDatabase() returned.
        std::function<void(QFile&, qint64 pageSize)> spoil;
        ErrorCause cause;
        const char* engineWords;
    };
    // n bytes of garbage from offset at of the given page (1-based).
    const auto garbage = [](qint64 page, qint64 at, qint64 n) {
        // Pages count from 1. With pages of 4096 bytes, garbage(2, 8, 900) seeks to 1 * 4096 + 8 =
        // 4104 and overwrites the bytes up to 5003, leaving page 1 and the first eight bytes of
        // page 2 whole.
        return [=](QFile& f, qint64 pageSize) {
            f.seek((page - 1) * pageSize + at);
            f.write(QByteArray(n, '\x5a'));
        };
    };
    const QList<Damage> cases = {
        // The first page carries the header: the engine cannot tell that from a wrong key.
        {"plain file, garbage in page 1", QString(), garbage(1, 0, 100), ErrorCause::WrongPasswordOrNotADatabase,
         "not a database"},
        {"encrypted file, garbage in page 1", kPassword, garbage(1, 0, 100), ErrorCause::WrongPasswordOrNotADatabase,
         "not a database"},
        {"plain file, garbage in a table page", QString(), garbage(2, 8, 900), ErrorCause::Damaged, "malformed"},
        {"plain file cut short", QString(), [](QFile& f, qint64) { f.resize(f.size() / 2 + 100); }, ErrorCause::Damaged,
         ""},
        {"encrypted file, garbage in a table page", kPassword, garbage(2, 8, 900), ErrorCause::Damaged, ""},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.label);
        // Each case starts from a new file; otherwise CreateIfMissing would open the one damaged
        // in the round before.
        QFile::remove(file);
        const qint64 pageSize = makeDatabase(d.password, 300);
        {
            // ReadWrite keeps the contents, where WriteOnly alone would truncate the file. The
            // block closes it before the connection opens it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            d.spoil(f, pageSize);
        }
        // Damage in page 1 can show as soon as the file is opened, damage in a table page only
        // when rows are read. Sorting by Дата and going to the last row makes the engine read the
        // whole table, so both kinds come up inside this call.
        const Told told = failureOf([&] {
            Connection c;
            c.open(file, d.password);
            auto q = openQuery(c, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
            q->last();
        });
        expectTold(told, d.cause, file, d.engineWords);
    }
}

TEST_F(ErrorCauseTest, AMissingTableOrColumnIsNamed)
{
    makeDatabase();
    Connection c;
    c.open(file, kPassword);
    struct Missing
    {
        QString sql;
        ErrorCause cause;
        // The table or column that is lacking; the reason must quote it in «».
        QString name;
        const char* engineWords;
    };
    const QList<Missing> cases = {
        {QStringLiteral("SELECT * FROM Таб_БАК ORDER BY Дата"), ErrorCause::MissingTable, QStringLiteral("Таб_БАК"),
         "no such table"},
        {QStringLiteral("SELECT Дата, Билирубин FROM t"), ErrorCause::MissingColumn, QStringLiteral("Билирубин"),
         "no such column"},
        {QStringLiteral("INSERT INTO t (Имя, Билирубин) VALUES ('А', 1)"), ErrorCause::MissingColumn,
         QStringLiteral("Билирубин"), "has no column named"},
    };
    for (const Missing& m : cases) {
        SCOPED_TRACE(m.sql.toStdString());
        const Told told = failureOf([&] {
            Query q(c, QStringLiteral("Query_БАК"));
            q.addSql(m.sql);
            // An INSERT yields no rows to open, so it is run directly on the connection.
            if (m.sql.startsWith(QLatin1String("INSERT")))
                c.exec(m.sql);
            else
                q.open();
        });
        expectTold(told, m.cause, file, m.engineWords);
        EXPECT_TRUE(told.reason.contains(QStringLiteral("«%1»").arg(m.name))) << told.reason.toStdString();
        EXPECT_TRUE(told.reason.contains(QStringLiteral("velentor-db check"))) << told.reason.toStdString();
    }

    // A column the program asks a loaded query for: the message says which table lacks it and what to do.
    auto names = openQuery(c, QStringLiteral("SELECT DISTINCT Имя FROM t"));
    // The SELECT itself succeeded, so no statement fails here: the lookup in the loaded columns
    // throws, and the message must still name the table and the reason the file.
    const Told told = failureOf([&] { names->fieldByName(QStringLiteral("Билирубин")); });
    EXPECT_EQ(told.cause, static_cast<int>(ErrorCause::MissingColumn));
    EXPECT_EQ(told.message,
              QStringLiteral("В таблице «t» нет столбца «Билирубин». Проверьте файл базы командой velentor-db check."));
    EXPECT_TRUE(told.reason.contains(QDir::toNativeSeparators(file))) << told.reason.toStdString();
    EXPECT_TRUE(told.engineText.contains(QStringLiteral("Q"))) << told.engineText.toStdString();
}

// The causes that cannot be brought about on this machine at will (a full disk among them) are classified from
// the engine's code and what the file system says.
TEST(ErrorClassification, FromTheEngineCodeAndTheFileSystem)
{
    using errorreason::FileAccess;
    // The default describes a file and folder with nothing wrong, so the engine's code and text
    // decide alone.
    const FileAccess fine;
    // The flags stand, in order, for: the file exists, it can be read, it can be written, its
    // folder can be written.
    const FileAccess gone{false, false, false, true};
    const FileAccess roFile{true, true, false, true};
    const FileAccess roFolder{true, true, true, false};
    const FileAccess unreadable{true, false, false, true};
    struct Case
    {
        // Extended result codes matter: SQLITE_IOERR_WRITE and SQLITE_IOERR_SHORT_READ share a
        // primary code, but the first means InputOutput and the second Damaged.
        int code;
        const char* text;
        FileAccess access;
        ErrorCause cause;
        // The bare name taken from the engine's text, without the schema: "main.Таб_ОАК" gives
        // "Таб_ОАК".
        const char* subject;
    };
    // The same code leads to different causes depending on the file system: SQLITE_READONLY is
    // FileGone, ReadOnlyFile or ReadOnlyFolder, and falls back to ReadOnlyFile when nothing looks
    // wrong. A plain SQLITE_ERROR is told apart by its text.
    const QList<Case> cases = {
        {SQLITE_FULL, "database or disk is full", fine, ErrorCause::DiskFull, ""},
        {SQLITE_ERROR, "database or disk is full", fine, ErrorCause::DiskFull, ""},
        {SQLITE_IOERR_WRITE, "disk I/O error", fine, ErrorCause::InputOutput, ""},
        {SQLITE_IOERR_WRITE, "disk I/O error", roFolder, ErrorCause::ReadOnlyFolder, ""},
        {SQLITE_IOERR_SHORT_READ, "disk I/O error", fine, ErrorCause::Damaged, ""},
        {SQLITE_NOTADB, "file is encrypted or is not a database", fine, ErrorCause::WrongPasswordOrNotADatabase, ""},
        {SQLITE_BUSY, "database is locked", fine, ErrorCause::Locked, ""},
        {SQLITE_LOCKED, "database table is locked", fine, ErrorCause::Locked, ""},
        {SQLITE_CORRUPT, "database disk image is malformed", fine, ErrorCause::Damaged, ""},
        {SQLITE_READONLY, "attempt to write a readonly database", gone, ErrorCause::FileGone, ""},
        {SQLITE_READONLY_DBMOVED, "attempt to write a readonly database", fine, ErrorCause::FileReplaced, ""},
        {SQLITE_READONLY_DBMOVED, "attempt to write a readonly database", gone, ErrorCause::FileGone, ""},
        {SQLITE_READONLY, "attempt to write a readonly database", roFile, ErrorCause::ReadOnlyFile, ""},
        {SQLITE_READONLY, "attempt to write a readonly database", roFolder, ErrorCause::ReadOnlyFolder, ""},
        {SQLITE_READONLY, "attempt to write a readonly database", fine, ErrorCause::ReadOnlyFile, ""},
        {SQLITE_CANTOPEN, "unable to open database file", roFolder, ErrorCause::ReadOnlyFolder, ""},
        {SQLITE_CANTOPEN, "unable to open database file", gone, ErrorCause::FileGone, ""},
        {SQLITE_CANTOPEN, "unable to open database file", fine, ErrorCause::CannotOpen, ""},
        {SQLITE_CANTOPEN, "unable to open database file", unreadable, ErrorCause::CannotOpen, ""},
        {SQLITE_ERROR, "no such table: main.Таб_ОАК", fine, ErrorCause::MissingTable, "Таб_ОАК"},
        {SQLITE_ERROR, "no such column: Гемоглобин", fine, ErrorCause::MissingColumn, "Гемоглобин"},
        {SQLITE_ERROR, "near \"SELEC\": syntax error", fine, ErrorCause::Other, ""},
        {SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.Код", fine, ErrorCause::Other, ""},
    };
    // Serves only as text to be quoted; the state of the file comes from c.access, not from the
    // disk.
    const QString path = QStringLiteral("/дом/анна/DB_Velentor.mdb");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.code));
        const errorreason::Classified got = errorreason::classify(c.code, QString::fromUtf8(c.text), c.access);
        EXPECT_EQ(got.cause, c.cause);
        EXPECT_EQ(got.subject, QString::fromUtf8(c.subject));
        const QString reason = errorreason::reasonText(got.cause, path, got.subject);
        // Other has no Russian reason, so the text stays empty. A folder cause names the path
        // without its last part, and the remaining causes name the file.
        if (c.cause == ErrorCause::Other) {
            EXPECT_TRUE(reason.isEmpty());
        } else if (c.cause == ErrorCause::ReadOnlyFolder) {
            EXPECT_TRUE(reason.contains(QStringLiteral("«/дом/анна»"))) << reason.toStdString();
        } else {
            EXPECT_TRUE(reason.contains(QStringLiteral("«/дом/анна/DB_Velentor.mdb»"))) << reason.toStdString();
        }
    }
    // The subject can be left out for a cause that names no table or column. Besides the cause,
    // the text has to say what to do.
    EXPECT_TRUE(errorreason::reasonText(ErrorCause::DiskFull, path).contains(QStringLiteral("Освободите место")));
}

} // namespace
} // namespace velentor::store::test
