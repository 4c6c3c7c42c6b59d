#include "dbfile.h"

#include "store/connection.h"
#include "store/errorreason.h"
#include "store/schema.h"
#include "store/standardschema.h"
#include "store/statement.h"
#include "store/storeerror.h"
#include "store/tempfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace velentor::dbfile {

using store::Connection;
using store::StoreError;

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Temporary-name tags, one per operation, so each run clears the leftovers of its own kind only.
const QString kCreateTag = QStringLiteral("create");
const QString kRestoreTag = QStringLiteral("restore");
const QString kPasswdTag = QStringLiteral("passwd");
const QString kBuildTag = QStringLiteral("build");

void syncFolderOf(const QString& path)
{
    // The rename itself must reach the disk, not only the file's bytes.
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void refuseExisting(const QString& target)
{
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw StoreError(QStringLiteral("Файл «%1» уже существует; он не будет перезаписан.").arg(shown(target)));
}

// A failure said about the user's file: the store names the file it worked on, which may be a temporary one.
[[noreturn]] void failFor(const QString& lead, const StoreError& e, const QString& userPath, const QString& tempPath)
{
    QString reason =
        e.cause() == store::ErrorCause::Other ? QString() : store::errorreason::reasonText(e.cause(), userPath);
    QString said = reason.isEmpty() ? e.message() : reason;
    // After the lead's colon the sentence goes on in lower case.
    if (!said.isEmpty() && said.at(0).isUpper() && (said.size() < 2 || !said.at(1).isUpper()))
        said[0] = said.at(0).toLower();
    if (!tempPath.isEmpty())
        said.replace(tempPath, userPath).replace(shown(tempPath), shown(userPath));
    throw StoreError(lead + said, e.cause(), reason, e.engineText());
}

[[noreturn]] void failWithErrno(const QString& lead, int error)
{
    throw StoreError(lead + store::errorreason::systemErrorText(error) + QLatin1Char('.'),
                     error == ENOSPC || error == EDQUOT ? store::ErrorCause::DiskFull : store::ErrorCause::Other, {});
}

// A temporary file beside the target, for one operation; removed again unless placed.
class TemporaryBeside
{
public:
    TemporaryBeside(const QString& target, const QString& tag, const QString& lead) : m_file(target, tag)
    {
        const QString folder = shown(QFileInfo(target).absolutePath());
        if (!m_file.isOpen() && m_file.error() == ENOENT)
            throw StoreError(lead + QStringLiteral("папки «%1» нет.").arg(folder));
        if (!m_file.isOpen())
            failWithErrno(lead + QStringLiteral("не удалось создать файл в папке «%1»: ").arg(folder), m_file.error());
    }

    const QString& path() const { return m_file.path(); }
    int fd() const { return m_file.fd(); }

    void sync(const QString& lead)
    {
        if (::fsync(m_file.fd()) != 0)
            failWithErrno(lead, errno);
    }

    // Links the finished file in at `target` (failing, not replacing, when something is there now), then drops
    // the temporary name.
    void placeAt(const QString& target, const QString& lead)
    {
        if (::link(QFile::encodeName(path()).constData(), QFile::encodeName(target).constData()) != 0) {
            const int error = errno;
            if (error == EEXIST)
                throw StoreError(
                    lead +
                    QStringLiteral("файл «%1» появился, пока шла работа; он не перезаписан.").arg(shown(target)));
            failWithErrno(lead, error);
        }
        m_file.keep();
        ::unlink(QFile::encodeName(path()).constData());
        syncFolderOf(target);
    }

    // Renames the finished file over `target`.
    void replace(const QString& target, const QString& lead)
    {
        if (::rename(QFile::encodeName(path()).constData(), QFile::encodeName(target).constData()) != 0)
            failWithErrno(lead, errno);
        m_file.keep();
        syncFolderOf(target);
    }

private:
    store::tempfile::Beside m_file;
};

void copyBytes(int from, const QString& fromPath, TemporaryBeside& to, const QString& lead)
{
    std::vector<char> block(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failWithErrno(lead + QStringLiteral("не удалось прочитать «%1»: ").arg(shown(fromPath)), errno);
        }
        if (got == 0)
            break;
        const char* data = block.data();
        ssize_t left = got;
        while (left > 0) {
            const ssize_t written = ::write(to.fd(), data, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                failWithErrno(lead, errno);
            }
            data += written;
            left -= written;
        }
    }
    to.sync(lead);
}

void requireWhole(const CheckReport& report, const QString& path)
{
    if (!report.ok())
        throw StoreError(
            QStringLiteral("Файл «%1» не годится: %2").arg(shown(path), report.problems.join(QStringLiteral("; "))));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The owner's protection of a file is kept: a read-only file is not re-keyed.
void refuseReadOnly(const QString& givenPath, const struct stat& st)
{
    if ((st.st_mode & S_IWUSR) == 0)
        throw StoreError(QStringLiteral("Пароль базы «%1» не изменён: файл защищён от записи (только для чтения). "
                                        "Чтобы сменить пароль, сначала разрешите запись в файл: chmod u+w «%1».")
                             .arg(shown(givenPath)),
                         store::ErrorCause::ReadOnlyFile, {});
}

} // namespace

void refuseUnchangeable(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        refuseReadOnly(path, st);
}

CheckReport checkDatabase(Connection& connection)
{
    CheckReport report;
    {
        store::Statement st(connection, QStringLiteral("PRAGMA integrity_check"));
        while (st.step())
            report.integrity << st.columnText(0);
    }
    if (report.integrity != QStringList{QStringLiteral("ok")})
        report.problems << QStringLiteral("файл повреждён (проверка целостности: %1)")
                               .arg(report.integrity.join(QStringLiteral(", ")));
    for (const store::schema::TableSpec& table : store::schema::tables()) {
        if (!connection.hasTable(table.name))
            report.problems << QStringLiteral("нет таблицы %1").arg(table.name);
        else if (connection.columns(table.name).size() < table.fewestColumns)
            report.problems
                << QStringLiteral("в таблице %1 меньше %2 колонок").arg(table.name).arg(table.fewestColumns);
    }
    return report;
}

CheckReport checkDatabase(const QString& path, const QString& password)
{
    Connection connection;
    connection.open(path, password);
    return checkDatabase(connection);
}

QMap<QString, qint64> rowCounts(Connection& connection)
{
    QMap<QString, qint64> counts;
    for (const QString& table : connection.tableNames()) {
        store::Statement st(connection, QStringLiteral("SELECT count(*) FROM %1").arg(store::quoteIdentifier(table)));
        st.step();
        counts.insert(table, st.columnInt(0));
    }
    return counts;
}

void removeLeftovers(const QString& databasePath)
{
    for (const QString& tag : {kCreateTag, kRestoreTag, kPasswdTag, kBuildTag})
        store::tempfile::removeLeftovers(databasePath, tag);
}

void restoreCopy(const QString& copy, const QString& target, const QString& password)
{
    const QString lead = QStringLiteral("База «%1» не восстановлена из копии: ").arg(shown(target));
    // What killed runs left goes first: a second name of a file placed just before the kill included.
    removeLeftovers(target);
    refuseExisting(target);
    // The copy stays read-locked while its bytes are taken, so no program writes into it half-way.
    Connection source;
    try {
        source.open(copy, password);
        source.exec(QStringLiteral("BEGIN"));
        requireWhole(checkDatabase(source), copy);
    } catch (const StoreError& e) {
        throw StoreError(QStringLiteral("Копия «%1» не восстановлена: %2").arg(shown(copy), e.message()), e.cause(),
                         e.reason(), e.engineText());
    }
    const int in = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        failWithErrno(lead + QStringLiteral("не удалось открыть «%1»: ").arg(shown(copy)), errno);
    TemporaryBeside temp(target, kRestoreTag, lead);
    try {
        copyBytes(in, copy, temp, lead);
    } catch (...) {
        ::close(in);
        throw;
    }
    ::close(in);
    try {
        requireWhole(checkDatabase(temp.path(), password), target);
    } catch (const StoreError& e) {
        failFor(lead, e, target, temp.path());
    }
    temp.placeAt(target, lead);
}

namespace {

// A new database filled by `build` under a temporary name of the operation's tag, placed only when complete.
void buildUnder(const QString& target, const QString& password, const QString& tag,
                const std::function<void(store::Connection&)>& build, const std::function<void()>& beforePlacing)
{
    const QString lead = QStringLiteral("База «%1» не создана: ").arg(shown(target));
    // What killed runs left goes first: a second name of a file placed just before the kill included.
    removeLeftovers(target);
    refuseExisting(target);
    TemporaryBeside temp(target, tag, lead);
    try {
        // An empty file is a new database to the engine; the key given now becomes its password.
        Connection connection;
        connection.open(temp.path(), password);
        build(connection);
        connection.close();
    } catch (const StoreError& e) {
        failFor(lead, e, target, temp.path());
    }
    temp.sync(lead);
    if (beforePlacing)
        beforePlacing();
    temp.placeAt(target, lead);
}

} // namespace

void createDatabase(const QString& target, const QString& password, const std::function<void(store::Connection&)>& fill)
{
    buildUnder(target, password, kCreateTag,
               [&](Connection& connection) {
                   store::standardschema::createAll(connection);
                   if (fill)
                       fill(connection);
               },
               {});
}

void buildDatabase(const QString& target, const QString& password, const std::function<void(store::Connection&)>& build,
                   const std::function<void()>& beforePlacing)
{
    buildUnder(target, password, kBuildTag, build, beforePlacing);
}

void changePassword(const QString& givenPath, const QString& currentPassword, const QString& newPassword,
                    const std::function<void()>& beforeReplacing)
{
    // A link is followed: the file it points to is re-keyed, the link stays a link.
    const QFileInfo info(givenPath);
    const QString path = info.isSymLink() && info.exists() ? info.canonicalFilePath() : givenPath;
    const QString lead = QStringLiteral("Пароль базы «%1» не изменён: ").arg(shown(givenPath));
    struct stat original = {};
    if (::stat(QFile::encodeName(path).constData(), &original) != 0)
        failWithErrno(lead, errno);
    if (!S_ISREG(original.st_mode))
        throw StoreError(lead + QStringLiteral("это не файл."));
    refuseReadOnly(givenPath, original);
    if (newPassword.isEmpty())
        throw StoreError(lead + QStringLiteral("новый пароль пуст, а база Velentor всегда зашифрована. Задайте "
                                               "непустой пароль."));
    // A hidden second name of this file, left by a create or import killed just after placing it, would keep the
    // old password past the change: every leftover goes first.
    removeLeftovers(path);

    // The file's write lock is held from before its rows are read until the re-keyed copy has replaced it: a
    // program that writes meanwhile waits, and is refused once the busy timeout has passed, rather than committing
    // into a file about to be replaced. Readers go on reading.
    Connection source;
    QMap<QString, qint64> before;
    try {
        source.open(path, currentPassword);
        source.beginTransaction();
        before = rowCounts(source);
    } catch (const StoreError& e) {
        failFor(lead, e, path, {});
    }
    struct stat locked = {};
    if (::stat(QFile::encodeName(path).constData(), &locked) != 0 || !sameFile(locked, original))
        throw StoreError(lead + QStringLiteral("файл заменили или удалили, пока он открывался. Повторите."));

    TemporaryBeside temp(path, kPasswdTag, lead);
    try {
        // The copy is written with the new key from its first page, so no file beside the original ever opens
        // with the old password. A second connection reads while the first keeps the lock.
        Connection exporter;
        exporter.open(path, currentPassword);
        {
            store::Statement attach(exporter, QStringLiteral("ATTACH DATABASE ? AS rekeyed KEY ?"));
            attach.bind(1, temp.path());
            attach.bind(2, newPassword.isEmpty() ? QString(QLatin1String("")) : newPassword);
            attach.step();
        }
        {
            store::Statement all(exporter, QStringLiteral("SELECT sqlcipher_export('rekeyed')"));
            all.step();
        }
        qint64 userVersion = 0;
        {
            // The export leaves the user version behind.
            store::Statement version(exporter, QStringLiteral("PRAGMA main.user_version"));
            version.step();
            userVersion = version.columnInt(0);
        }
        exporter.exec(QStringLiteral("PRAGMA rekeyed.user_version=%1").arg(userVersion));
        exporter.exec(QStringLiteral("DETACH DATABASE rekeyed"));
        exporter.close();

        Connection rekeyed;
        rekeyed.open(temp.path(), newPassword);
        if (rowCounts(rekeyed) != before)
            throw StoreError(QStringLiteral("в новом файле не те же строки, что в «%1».").arg(shown(givenPath)));
        requireWhole(checkDatabase(rekeyed), givenPath);
        rekeyed.close();
    } catch (const StoreError& e) {
        failFor(lead, e, givenPath, temp.path());
    }
    // The re-keyed file is for its owner's eyes only, whatever the original's mode was (its owner is kept where
    // allowed).
    (void)::fchmod(temp.fd(), S_IRUSR | S_IWUSR);
    if (::geteuid() == 0)
        (void)::fchown(temp.fd(), original.st_uid, original.st_gid);
    temp.sync(lead);
    if (beforeReplacing)
        beforeReplacing();
    // A file deleted or replaced by someone else meanwhile is not brought back or overwritten.
    struct stat now = {};
    if (::stat(QFile::encodeName(path).constData(), &now) != 0) {
        if (errno == ENOENT)
            throw StoreError(lead + QStringLiteral("файл удалили, пока менялся пароль; он не восстановлен."),
                             store::ErrorCause::FileGone, {});
        failWithErrno(lead, errno);
    }
    if (!sameFile(now, original))
        throw StoreError(lead + QStringLiteral("файл заменила другая программа, пока менялся пароль; новый файл не "
                                               "тронут."),
                         store::ErrorCause::FileReplaced, {});
    temp.replace(path, lead);
    // Only now is the lock let go: a waiting writer finds the old file replaced and is refused.
    source.close();
}

} // namespace velentor::dbfile
