/*
 * Checks copying a database file into the backup folder: exact bytes, the sequence of progress
 * calls, a private mode, and what remains when a copy fails or its process is killed. The fixture
 * provides a source and a destination of the same name in different folders; its tests fill the
 * source with seeded random bytes, copy it, and compare the destination and often the whole folder
 * listing. Failures come from a throwing callback, a shrinking source, a file size limit in a
 * child process and unusable paths. The last two tests use the program's own folder layout, one
 * with an encrypted database open during the copy.
 */
#include "export/backupcopy.h"
#include "export/exporterror.h"
#include "export/pendingfile.h"

#include "store/connection.h"
#include "store/query.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace velentor;
using exports::backupBlockSize;
using exports::copyFileWithProgress;
using exports::ExportError;

namespace {

// The same seed gives the same bytes on every run, so a failure can be repeated. The array may
// start uninitialized because the loop overwrites each byte with a value from 0 to 255.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray data(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char& c : data)
        c = static_cast<char>(gen.bounded(256));
    return data;
}

// The file is closed when f goes out of scope, so the data is on its path before the copy starts.
// An ASSERT here leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// The marker text tells an absent file from an empty one, which matters for the copy of 0 bytes:
// there an empty result is the right one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

using Calls = std::vector<std::pair<qint64, qint64>>;

// Source and destination have the same file name, so a listing of the backup folder that holds
// just this name shows the copy and nothing beside it.
class BackupCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("DB_Velentor.mdb");
        QDir(dir.path()).mkdir("backup");
        destination = dir.filePath("backup/DB_Velentor.mdb");
    }
    // Nothing but the copy may stay in the backup folder: no temporary file after success or failure.
    QStringList backupFolderEntries() const
    {
        return QDir(dir.filePath("backup")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString source;
    QString destination;
};

TEST_F(BackupCopy, CopiesByteForByteInBlocksWithOneProgressCallPerBlock)
{
    // Sizes on both sides of a block boundary, where a wrong loop would drop a byte or add an
    // empty block, and a large one with a short last block.
    const qint64 sizes[] = {
        0, 1, backupBlockSize - 1, backupBlockSize, backupBlockSize + 1, 2 * backupBlockSize, 3 * 1024 * 1024 + 17};
    for (const qint64 size : sizes) {
        SCOPED_TRACE(size);
        // The seed changes with the size, so the copy left by the round before cannot pass for the
        // new one.
        const QByteArray data = randomBytes(size, static_cast<quint32>(size) + 1);
        writeFile(source, data);
        Calls calls;
        copyFileWithProgress(source, destination,
                             [&](qint64 copied, qint64 total) { calls.emplace_back(copied, total); });
        EXPECT_EQ(readFile(destination), data);

        // The first call reports 0 before anything is copied. For backupBlockSize + 1 bytes the
        // list is 0, backupBlockSize and backupBlockSize + 1, that is three calls; for an empty
        // file it is the first call alone.
        Calls expected = {{0, size}};
        for (qint64 copied = 0; copied < size;) {
            copied = std::min(copied + backupBlockSize, size);
            expected.emplace_back(copied, size);
        }
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(QStringList{"DB_Velentor.mdb"}, backupFolderEntries());
    }
}

TEST_F(BackupCopy, BlockCountAtTheBlockBoundary)
{
    // Pins the block size itself: 8194 bytes still go in one block and one byte more needs a
    // second. The other tests use the constant and would not notice if its value changed.
    const std::pair<qint64, std::size_t> cases[] = {{8194, 1}, {8195, 2}};
    for (const auto& [size, blocks] : cases) {
        writeFile(source, randomBytes(size, 7));
        std::size_t calls = 0;
        copyFileWithProgress(source, destination, [&](qint64, qint64) { ++calls; });
        EXPECT_EQ(calls, blocks + 1) << size; // one call before the first block
    }
}

TEST_F(BackupCopy, NewCopyIsReadableByTheOwnerOnly)
{
    writeFile(source, randomBytes(100, 1));
    // With a umask of 0 nothing is taken off the mode a file is created with, so 0600 has to be
    // what the copy asks for. The old umask is put back because it belongs to the whole process.
    const mode_t old = ::umask(0);
    copyFileWithProgress(source, destination, nullptr);
    ::umask(old);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(BackupCopy, SecondCopyReplacesTheFirst)
{
    writeFile(source, randomBytes(50000, 1));
    copyFileWithProgress(source, destination, nullptr);
    // Shorter than the first copy, so that bytes 9000 to 49999 of the old one would show if the
    // file were overwritten in place.
    const QByteArray shorter = randomBytes(9000, 2);
    writeFile(source, shorter);
    copyFileWithProgress(source, destination, nullptr);
    EXPECT_EQ(readFile(destination), shorter);
    EXPECT_EQ(QStringList{"DB_Velentor.mdb"}, backupFolderEntries());
}

// Every way a copy can fail part-way leaves the earlier copy as it was and no temporary file.
TEST_F(BackupCopy, FailurePartWayKeepsTheEarlierCopy)
{
    const QByteArray earlier = randomBytes(20000, 3);
    writeFile(destination, earlier);
    writeFile(source, randomBytes(5 * backupBlockSize, 4));

    // The progress callback fails after the second block (the window may be gone, say).
    int blocks = 0;
    // The call with 0 copied is not counted, so the throw comes at 2 * backupBlockSize of 5. The
    // callback's own exception has to come through to the caller.
    EXPECT_THROW(copyFileWithProgress(source, destination,
                                      [&](qint64 copied, qint64) {
                                          if (copied > 0 && ++blocks == 2)
                                              throw std::runtime_error("stop");
                                      }),
                 std::runtime_error);
    EXPECT_EQ(readFile(destination), earlier);
    EXPECT_EQ(QStringList{"DB_Velentor.mdb"}, backupFolderEntries());

    // The source shrinks under the copy: it must end with a failure, not spin on reads of 0 bytes.
    int calls = 0;
    try {
        copyFileWithProgress(source, destination, [&](qint64 copied, qint64) {
            ++calls;
            if (copied == backupBlockSize) {
                // Cut to 10 bytes past the block just copied, so that one more short read succeeds
                // before the end of the file comes too early.
                ASSERT_EQ(::truncate(QFile::encodeName(source).constData(), backupBlockSize + 10), 0);
            }
        });
        ADD_FAILURE() << "a shrunk source was reported as copied";
    } catch (const ExportError& e) {
        EXPECT_TRUE(e.message().contains("DB_Velentor.mdb")) << e.what();
    }
    EXPECT_EQ(calls, 3); // start, the first block, the 10 bytes left; then the end of the file
    EXPECT_EQ(readFile(destination), earlier);
    EXPECT_EQ(QStringList{"DB_Velentor.mdb"}, backupFolderEntries());
}

// A write that fails part-way, as on a full disk: a child process is held to a file size limit.
TEST_F(BackupCopy, WriteFailureKeepsTheEarlierCopy)
{
    const QByteArray earlier = randomBytes(1000, 5);
    writeFile(destination, earlier);
    writeFile(source, randomBytes(40 * backupBlockSize, 6));

    // The size limit holds for a whole process, so it is set in a child and the test process can
    // go on writing files of its own.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ would kill the child at the limit. When it is ignored, the write
        // fails with an error instead, which is what the copy has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit falls 100 bytes into the fourth of 40 blocks, so three blocks are written
        // before the failure.
        const rlimit limit = {3 * backupBlockSize + 100, 3 * backupBlockSize + 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1; // reported as success: wrong
        try {
            copyFileWithProgress(source, destination, nullptr);
        } catch (const ExportError& e) {
            // Exit code 0 stands for the wanted outcome, an ExportError with a text; the child can
            // pass its result to the parent only through this number.
            code = e.message().isEmpty() ? 3 : 0;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure reported, 2: wrong exception type, 3: empty message";
    EXPECT_EQ(readFile(destination), earlier);
    EXPECT_EQ(QStringList{"DB_Velentor.mdb"}, backupFolderEntries());
}

TEST_F(BackupCopy, UnusableSourceOrDestinationFailsReadably)
{
    const QByteArray earlier = randomBytes(1000, 8);
    writeFile(destination, earlier);
    QDir(dir.path()).mkdir("a folder");
    // Opening a fifo for reading normally waits until somebody opens it for writing. Nobody does
    // here, so a copy that opened it like a file would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    writeFile(source, randomBytes(10, 9));

    const std::pair<QString, QString> cases[] = {
        {dir.filePath("missing.mdb"), destination},
        {dir.filePath("a folder"), destination},
        {dir.filePath("fifo"), destination},
        {source, dir.filePath("no such folder/DB_Velentor.mdb")},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(from.toStdString() + " -> " + to.toStdString());
        bool progressed = false;
        try {
            copyFileWithProgress(from, to, [&](qint64, qint64) { progressed = true; });
            ADD_FAILURE() << "no failure";
        } catch (const ExportError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        // Not even the first call with 0 copied may come: an unusable path has to be found before
        // progress is reported.
        EXPECT_FALSE(progressed);
        EXPECT_EQ(readFile(destination), earlier);
        EXPECT_EQ(QStringList{"DB_Velentor.mdb"}, backupFolderEntries());
    }
}

// A copy killed part-way leaves its hidden temporary file; the next copy removes such leftovers of its own, and
// nothing else: not another file's, not one in another folder, not one a live copy is writing.
TEST_F(BackupCopy, TheNextCopyRemovesTheLeftoversOfAKilledOne)
{
    writeFile(source, randomBytes(3 * backupBlockSize, 10));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Killed with the temporary file open and half written, as when the program is killed during a backup.
        auto* pending = new exports::PendingFile(destination);
        pending->write("half", 4);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(backupFolderEntries().size(), 1) << backupFolderEntries().join(' ').toStdString();
    ASSERT_TRUE(backupFolderEntries().constFirst().startsWith(".DB_Velentor.mdb.part-"));

    // Has the full pattern with a suffix of six characters and no process behind it, so it must be
    // removed.
    writeFile(dir.filePath("backup/.DB_Velentor.mdb.part-Ab12Cd"), "older leftover");
    // Near misses that must stay: suffixes of 3 and 7 characters, another database's name, and a
    // name without the leading dot.
    const QStringList kept = {".DB_Velentor.mdb.part-abc", ".DB_Velentor.mdb.part-abcdefg", ".other.mdb.part-abcdef",
                              "DB_Velentor.mdb.part-abcdef"};
    for (const QString& name : kept)
        writeFile(dir.filePath("backup/" + name), "not a leftover of this copy");
    // From here on the suffixes have the right six letters, but the entry is a folder, lies in
    // another folder or is a symbolic link. The name alone must not decide.
    QDir(dir.path()).mkdir("backup/.DB_Velentor.mdb.part-folder");
    writeFile(dir.filePath(".DB_Velentor.mdb.part-qwerty"), "another folder");
    ASSERT_EQ(::symlink(QFile::encodeName(source).constData(),
                        QFile::encodeName(dir.filePath("backup/.DB_Velentor.mdb.part-linked")).constData()),
              0);

    // Held open while the copy runs, as a second copy at work would hold its file.
    const exports::PendingFile live(destination);
    copyFileWithProgress(source, destination, nullptr);

    // Eight entries stay: the four near misses, the new copy, the folder, the link and the live
    // file. The killed copy's file and the older leftover are gone.
    QStringList expected = kept;
    expected << "DB_Velentor.mdb"
             << ".DB_Velentor.mdb.part-folder"
             << ".DB_Velentor.mdb.part-linked" << QFileInfo(live.tempPath()).fileName();
    expected.sort();
    // Sorted again because entryList ignores case by default, while sort() on the expected list
    // does not.
    QStringList entries = backupFolderEntries();
    entries.sort();
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(QFile::exists(dir.filePath(".DB_Velentor.mdb.part-qwerty")));
    // The link points to the source, so this would fail if the clearing had followed it.
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_EQ(readFile(destination), readFile(source));
}

TEST(BackupFolder, IsMadeUnderTheDataFolderAndNamesTheCopy)
{
    QTemporaryDir dir;
    // backupPaths only puts names together: the folder does not exist until makeBackupFolder is
    // called, and the copy needs it to be there.
    const exports::BackupPaths paths = exports::backupPaths(dir.path());
    EXPECT_EQ(paths.source, dir.filePath("DB_Velentor.mdb"));
    EXPECT_EQ(paths.folder, dir.filePath("Копия файла БД"));
    EXPECT_EQ(paths.destination, dir.filePath("Копия файла БД/DB_Velentor.mdb"));

    EXPECT_TRUE(exports::makeBackupFolder(paths));
    EXPECT_TRUE(QFileInfo(paths.folder).isDir());
    EXPECT_TRUE(exports::makeBackupFolder(paths)); // already there

    const exports::BackupPaths nowhere = exports::backupPaths(dir.filePath("missing/deeper"));
    // Its parent folder is missing as well, and makeBackupFolder returns false rather than making
    // the whole chain.
    EXPECT_FALSE(exports::makeBackupFolder(nowhere));
}

// The database stays connected while it is copied; the copy is the whole, still encrypted database.
TEST(BackupFolder, CopyOfAnOpenEncryptedDatabaseOpensWithItsPassword)
{
    QTemporaryDir dir;
    const exports::BackupPaths paths = exports::backupPaths(dir.path());
    store::Connection db;
    db.open(paths.source, "пароль-1", store::Connection::OpenMode::CreateIfMissing);
    db.exec("CREATE TABLE Таб_БАК (Код INTEGER PRIMARY KEY AUTOINCREMENT, Имя TEXT, Глюкоза REAL)");
    db.exec("INSERT INTO Таб_БАК (Имя, Глюкоза) VALUES ('Анна', 5.25)");

    ASSERT_TRUE(exports::makeBackupFolder(paths));
    // db is still open here, and its rows were written by the two exec calls above.
    copyFileWithProgress(paths.source, paths.destination, nullptr);

    store::Connection copy;
    copy.open(paths.destination, "пароль-1");
    store::Query q(copy, "Query_БАК");
    q.addSql("SELECT Имя, Глюкоза FROM Таб_БАК");
    q.open();
    // Checked before the fields are read, since without a row there would be nothing to compare.
    ASSERT_EQ(q.recordCount(), 1);
    // 5.25 has an exact binary form, so the value should come back unchanged from the REAL column.
    EXPECT_EQ(q.fieldByName("Имя").asString(), "Анна");
    EXPECT_DOUBLE_EQ(q.fieldByName("Глюкоза").asFloat(), 5.25);
    q.close();
    copy.close();

    store::Connection withoutPassword;
    EXPECT_THROW(withoutPassword.open(paths.destination, ""), store::StoreError);
}

} // namespace
