#include "dbfile.h"

#include "store/connection.h"
#include "store/schema.h"
#include "store/standardschema.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velentor::dbfile {

using store::Connection;
using store::StoreError;

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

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

// An empty file with mode 0600 beside `destination`, removed again unless it is renamed into place.
class TemporaryBeside
{
public:
    explicit TemporaryBeside(const QString& destination)
        : m_file(destination + QStringLiteral(".XXXXXX.tmp"))
    {
        m_file.setAutoRemove(false); // removed here unless placed: the name may be renamed away meanwhile
        if (!m_file.open())
            throw StoreError(QStringLiteral("Не удалось создать файл в папке «%1»: %2")
                                 .arg(shown(QFileInfo(destination).absolutePath()), m_file.errorString()));
        m_path = m_file.fileName();
        // Held while this object lives, so removeBuildLeftovers() tells a live build from a killed one's leftover.
        m_lock = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_lock >= 0)
            ::flock(m_lock, LOCK_EX);
    }
    ~TemporaryBeside()
    {
        if (m_lock >= 0)
            ::close(m_lock);
        if (!m_placed) {
            QFile::remove(m_path);
            QFile::remove(m_path + QStringLiteral("-journal"));
        }
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    QTemporaryFile& file() { return m_file; }
    const QString& path() const { return m_path; }

    // Links the finished file in at `target` (failing, not replacing, when something is there now), then drops
    // the temporary name.
    void placeAt(const QString& target)
    {
        m_file.close();
        if (::link(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
            throw StoreError(QStringLiteral("Не удалось поместить файл «%1»: %2").arg(shown(target), systemError()));
        m_placed = true;
        QFile::remove(m_path);
        syncFolderOf(target);
    }

    // Renames the finished file over `target`.
    void replace(const QString& target)
    {
        m_file.close();
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
            throw StoreError(QStringLiteral("Не удалось заменить файл «%1»: %2").arg(shown(target), systemError()));
        m_placed = true;
        syncFolderOf(target);
    }

private:
    QTemporaryFile m_file;
    QString m_path;
    int m_lock = -1;
    bool m_placed = false;
};

// The temporary files (and their journals) that builds of `target` killed part-way left beside it; a live build
// holds the lock on its file.
void removeBuildLeftovers(const QString& target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QLatin1Char('.');
    const QStringList names =
        folder.entryList({prefix + QStringLiteral("??????.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.constData());
            QFile::remove(folder.filePath(name + QStringLiteral("-journal")));
        }
        ::close(fd);
    }
}

void copyBytes(const QString& from, QFile& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw StoreError(QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(shown(from), source.errorString()));
    QByteArray block;
    while (!(block = source.read(1 << 20)).isEmpty()) {
        if (to.write(block) != block.size())
            throw StoreError(QStringLiteral("Не удалось записать файл «%1»: %2").arg(shown(to.fileName()), to.errorString()));
    }
    if (source.error() != QFileDevice::NoError)
        throw StoreError(QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(shown(from), source.errorString()));
    if (!to.flush() || ::fsync(to.handle()) != 0)
        throw StoreError(QStringLiteral("Не удалось записать файл «%1».").arg(shown(to.fileName())));
}

void requireWhole(const CheckReport& report, const QString& path)
{
    if (!report.ok())
        throw StoreError(QStringLiteral("Файл «%1» не годится: %2").arg(shown(path), report.problems.join(QStringLiteral("; "))));
}

} // namespace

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
            report.problems << QStringLiteral("в таблице %1 меньше %2 колонок").arg(table.name).arg(table.fewestColumns);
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

void restoreCopy(const QString& copy, const QString& target, const QString& password)
{
    refuseExisting(target);
    try {
        requireWhole(checkDatabase(copy, password), copy);
    } catch (const StoreError& e) {
        throw StoreError(QStringLiteral("Копия «%1» не восстановлена: %2").arg(shown(copy), e.message()));
    }
    TemporaryBeside temp(target);
    copyBytes(copy, temp.file());
    temp.file().close();
    requireWhole(checkDatabase(temp.path(), password), temp.path());
    temp.placeAt(target);
}

void createDatabase(const QString& target, const QString& password,
                    const std::function<void(store::Connection&)>& fill)
{
    refuseExisting(target);
    TemporaryBeside temp(target);
    temp.file().close();
    {
        // An empty file is a new database to the engine; the key given now becomes its password.
        Connection connection;
        connection.open(temp.path(), password);
        store::standardschema::createAll(connection);
        if (fill)
            fill(connection);
        connection.close();
    }
    temp.placeAt(target);
}

void buildDatabase(const QString& target, const QString& password, const std::function<void(store::Connection&)>& build,
                   const std::function<void()>& beforePlacing)
{
    refuseExisting(target);
    removeBuildLeftovers(target);
    TemporaryBeside temp(target);
    temp.file().close();
    {
        Connection connection;
        connection.open(temp.path(), password);
        build(connection);
        connection.close();
    }
    if (beforePlacing)
        beforePlacing();
    temp.placeAt(target);
}

void changePassword(const QString& path, const QString& currentPassword, const QString& newPassword)
{
    QMap<QString, qint64> before;
    {
        // Opening first also rolls back a journal a crash left behind, so the bytes copied next are whole.
        Connection original;
        original.open(path, currentPassword);
        before = rowCounts(original);
    }
    TemporaryBeside temp(path);
    copyBytes(path, temp.file());
    temp.file().close();
    {
        Connection rekeyed;
        rekeyed.open(temp.path(), currentPassword);
        rekeyed.changePassword(newPassword);
        rekeyed.close();
        rekeyed.open(temp.path(), newPassword);
        const QMap<QString, qint64> after = rowCounts(rekeyed);
        if (after != before)
            throw StoreError(QStringLiteral("Пароль не изменён: в новом файле не те же строки, что в «%1».").arg(shown(path)));
        requireWhole(checkDatabase(rekeyed), temp.path());
        rekeyed.close();
    }
    // The re-keyed copy must be private like the original; Connection::changePassword may have made a new file.
    ::chmod(QFile::encodeName(temp.path()).constData(), 0600);
    temp.replace(path);
}

} // namespace velentor::dbfile
