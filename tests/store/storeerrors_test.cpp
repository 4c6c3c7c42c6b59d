// Each failure of the store is a StoreError with a readable message, and leaves what is stored as it was.

#include "storetestsupport.h"

#include "store/statement.h"
#include "store/storeerror.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace velentor::store::test {
namespace {

// Provokes failures of Connection and Query on real files in a temporary folder, then checks the
// message, the state of the object and what is left on disk. makeDatabase() writes a file with one
// row through a connection of its own, and the test then opens that file afresh. errorOf() turns
// the expected exception into its text. Afterwards a digest of the bytes or a row count shows
// whether the failure changed anything. The last two tests cover file permissions and a password
// change that succeeds.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, which differs from any real digest: SHA-256 has 32
    // bytes even for empty input.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

unsigned fileMode(const QString& path)
{
    // The word struct is needed because stat also names the function called below.
    struct stat st
    {
    };
    // A failed stat gives 0, which cannot match the 0600 the tests expect.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Keeps the permission bits and drops the file type: 0100600 for a regular file becomes 0600.
    return st.st_mode & 0777;
}

// Runs f, expects a StoreError and returns its message.
template <typename F> QString errorOf(F&& f)
{
    // Only StoreError is caught; another exception type passes through and fails the test by
    // itself.
    try {
        f();
    } catch (const StoreError& e) {
        return e.message();
    }
    // ADD_FAILURE records the failure without leaving the test, so the caller goes on with an
    // empty message.
    ADD_FAILURE() << "no StoreError";
    return {};
}

class StoreErrorTest : public StoreTest
{
protected:
    void makeDatabase(const QString& file, const QString& password)
    {
        // Local, so the connection is gone on return and the test's own connection starts from the
        // file alone.
        Connection c;
        c.open(file, password, Connection::OpenMode::CreateIfMissing);
        createSampleTable(c);
        // Dates are stored as day numbers: 44197 is 01.01.2021. Холестерин is left out and stays
        // NULL.
        c.exec(QStringLiteral("INSERT INTO t (Имя, Дата, Пол, Глюкоза) VALUES ('Анна', 44197, 'ж', 5.5)"));
    }

    static qint64 rows(Connection& c)
    {
        Statement st(c, QStringLiteral("SELECT count(*) FROM t"));
        st.step();
        return st.columnInt(0);
    }
};

TEST_F(StoreErrorTest, WrongPasswordIsRefusedAndTheFileIsUntouched)
{
    makeDatabase(path(), QStringLiteral("abcdefghi"));
    const QByteArray before = fileHash(path());
    // One letter changed, no password at all, and the right letters in the wrong case.
    for (const QString& wrong : {QStringLiteral("abcdefghj"), QString(), QStringLiteral("ABCDEFGHI")}) {
        SCOPED_TRACE(wrong.toStdString());
        Connection c;
        const QString message = errorOf([&] { c.open(path(), wrong); });
        EXPECT_TRUE(message.contains(QStringLiteral("Неверный пароль"))) << message.toStdString();
        EXPECT_FALSE(c.isOpen());
    }
    // Compares the whole file, so even a refused open that rewrote a header would show. Opening
    // with the right password then proves the data still readable.
    EXPECT_EQ(fileHash(path()), before);
    Connection right;
    right.open(path(), QStringLiteral("abcdefghi"));
    EXPECT_EQ(rows(right), 1);
}

TEST_F(StoreErrorTest, AFileThatIsNoDatabaseIsRefusedAndLeftAlone)
{
    {
        QFile f(path(QStringLiteral("notes.mdb")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The line is 63 bytes in UTF-8, so 200 copies make 12600, well past SQLite's 100-byte
        // header: the file is refused for its content, not for being short.
        f.write(QByteArray("Это не база данных, а просто текст.\n").repeated(200));
    }
    const QByteArray before = fileHash(path(QStringLiteral("notes.mdb")));
    // With a password, too, the message must say that this is no database rather than blame the
    // password.
    for (const QString& password : {QString(), QStringLiteral("abcdefghi")}) {
        Connection c;
        const QString message = errorOf([&] { c.open(path(QStringLiteral("notes.mdb")), password); });
        EXPECT_TRUE(message.contains(QStringLiteral("не является базой данных"))) << message.toStdString();
    }
    EXPECT_EQ(fileHash(path(QStringLiteral("notes.mdb"))), before);
}

TEST_F(StoreErrorTest, AMissingFileIsNotCreatedWhenOnlyExistingFilesMayOpen)
{
    Connection c;
    const QString message = errorOf([&] { c.open(path(QStringLiteral("missing.db")), QString()); });
    EXPECT_TRUE(message.contains(QStringLiteral("не найден"))) << message.toStdString();
    // SQLite's plain open call creates a missing file, so its absence has to be checked besides
    // the message.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing.db"))));
}

TEST_F(StoreErrorTest, MissingTableMissingColumnAndClosedQuery)
{
    makeDatabase(path(), QString());
    Connection c;
    c.open(path(), QString());
    Query q(c, QStringLiteral("Query_БАК"));

    q.addSql(QStringLiteral("SELECT * FROM Таб_Нет ORDER BY Дата"));
    // The error is expected from open(); addSql() stands outside errorOf() and must accept the
    // text.
    EXPECT_TRUE(errorOf([&] { q.open(); }).contains(QStringLiteral("no such table")));
    EXPECT_FALSE(q.isOpen());
    EXPECT_TRUE(errorOf([&] { c.columns(QStringLiteral("Таб_Нет")); }).contains(QStringLiteral("Таб_Нет")));

    // What the user can do, with the query's own name kept for support only.
    try {
        q.recordCount();
        ADD_FAILURE() << "a closed query answered";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Данные не загружены: нет соединения с базой данных. Подключитесь к базе снова."));
        EXPECT_FALSE(e.message().contains(QStringLiteral("Query_БАК")));
        EXPECT_TRUE(e.engineText().contains(QStringLiteral("Query_БАК"))) << e.engineText().toStdString();
    }
    EXPECT_THROW(q.setRecNo(1), StoreError);
    EXPECT_THROW(q.fieldByName(QStringLiteral("Имя")), StoreError);

    q.clearSql();
    q.addSql(QStringLiteral("SELECT Дата, Нет_колонки FROM t"));
    // An unquoted unknown name is rejected by SQLite itself, hence the English text. The quoted
    // case, tested below, gets the store's own message.
    EXPECT_TRUE(errorOf([&] { q.open(); }).contains(QStringLiteral("no such column")));

    q.clearSql();
    q.addSql(QStringLiteral("SELECT * FROM t"));
    q.open();
    const QString missing = errorOf([&] { q.fieldByName(QStringLiteral("Нет_колонки")); });
    EXPECT_EQ(missing, QStringLiteral(
                           "В таблице «t» нет столбца «Нет_колонки». Проверьте файл базы командой velentor-db check."));
    // fieldIndex() answers -1 for an unknown column, while fieldByName() and locate() throw, so
    // callers can probe for a column without an exception.
    EXPECT_EQ(q.fieldIndex(QStringLiteral("Нет_колонки")), -1);
    EXPECT_THROW(q.locate(QStringLiteral("Нет_колонки"), QStringLiteral("А")), StoreError);
    EXPECT_EQ(rows(c), 1);
}

TEST_F(StoreErrorTest, AQuotedColumnNameNotInTheTableIsAnError)
{
    // SQLite would otherwise read an unknown "name" as a text literal and show it in every row.
    makeDatabase(path(), QString());
    Connection c;
    c.open(path(), QString());
    Query q(c, QStringLiteral("Query_БАК"));
    q.addSql(QStringLiteral("SELECT Дата, Пол, \"Глюкозаа\" FROM t WHERE Имя = :n ORDER BY Дата"));
    // The parameter is bound by its name without the colon that marks it in the SQL.
    q.bindValue(QStringLiteral("n"), QStringLiteral("Анна"));
    const QString message = errorOf([&] { q.open(); });
    EXPECT_EQ(message,
              QStringLiteral("В таблице «t» нет столбца «Глюкозаа». Проверьте файл базы командой velentor-db check."));
    EXPECT_FALSE(q.isOpen());
}

TEST_F(StoreErrorTest, AFailedPostKeepsTheRowPendingAndStoresNothing)
{
    makeDatabase(path(), QString());
    Connection c;
    c.open(path(), QString());
    Query q(c, QStringLiteral("Q"));
    q.addSql(QStringLiteral("SELECT * FROM t"));
    q.open();
    q.insert();
    // The row from makeDatabase() was the first in an AUTOINCREMENT table and so has key 1; this
    // one collides with it.
    q.fieldByName(QStringLiteral("Код")).setAsString(QStringLiteral("1")); // already taken
    q.fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("Дубль"));
    const QString message = errorOf([&] { q.post(); });
    EXPECT_TRUE(message.contains(QStringLiteral("UNIQUE"))) << message.toStdString();
    // The query stays in Insert after the failure, so the typed row can be corrected and posted
    // again, or dropped with cancel() as below.
    EXPECT_EQ(q.state(), Query::State::Insert);
    EXPECT_EQ(rows(c), 1);
    q.cancel();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("Анна"));
}

TEST_F(StoreErrorTest, NewFilesAreReadableByTheirOwnerOnly)
{
    makeDatabase(path(QStringLiteral("plain.db")), QString());
    makeDatabase(path(QStringLiteral("secret.db")), QStringLiteral("abcdefghi"));
    // 0600 lets the owner read and write and gives group and others nothing, with or without a
    // password.
    EXPECT_EQ(fileMode(path(QStringLiteral("plain.db"))), 0600u);
    EXPECT_EQ(fileMode(path(QStringLiteral("secret.db"))), 0600u);
}

TEST_F(StoreErrorTest, ChangingThePasswordKeepsTheDataAndTheOldKeyStopsWorking)
{
    makeDatabase(path(), QString());
    // Three steps in a chain: plain to password, password to one with Cyrillic letters and a
    // space, and back to plain. Each starts from the file the step before left.
    const QStringList keys = {QStringLiteral("abcdefghi"), QStringLiteral("новый пароль"), QString()};
    // Starts empty to match the password makeDatabase() was given, and must be updated at the end
    // of each round.
    QString current;
    for (const QString& next : keys) {
        SCOPED_TRACE(next.toStdString());
        {
            // The inner block ends this connection before the file is opened again, so the checks
            // below read what is on disk.
            Connection c;
            c.open(path(), current);
            c.changePassword(next);
            EXPECT_EQ(rows(c), 1); // still open, on the re-keyed file
        }
        EXPECT_EQ(fileMode(path()), 0600u);
        Connection old;
        // If two neighbouring keys were equal, the old one would rightly still open the file.
        if (current != next) {
            EXPECT_THROW(old.open(path(), current), StoreError);
        }
        Connection fresh;
        fresh.open(path(), next);
        EXPECT_EQ(rows(fresh), 1);
        current = next;
    }
    // No temporary file may be left beside the database after the three changes.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".rekey-tmp")));
}

} // namespace
} // namespace velentor::store::test
