#include "pendingfile.h"

#include "exporterror.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velentor::exports {

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {

// Hidden and recognisable, in the destination's own folder so that the final rename stays on one file system.
QString tempPrefix(const QFileInfo& destination)
{
    return QStringLiteral(".%1.part-").arg(destination.fileName());
}

bool isTempSuffix(QStringView suffix)
{
    // mkostemp fills its six X with letters and digits.
    if (suffix.size() != 6)
        return false;
    return std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
}

} // namespace

int removeLeftovers(const QString& destination)
{
    const QFileInfo info(destination);
    const QDir folder = info.absoluteDir();
    const QString prefix = tempPrefix(info);
    int removed = 0;
    const QStringList names = folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !isTempSuffix(QStringView(name).mid(prefix.size())))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // O_NOFOLLOW: a link by that name is not ours to follow; O_NONBLOCK: nor is a FIFO to wait on.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st = {};
        // A live PendingFile holds its lock; a killed process has lost it.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

PendingFile::PendingFile(const QString& destination) : m_destination(destination)
{
    const QFileInfo info(destination);
    const QString pattern = info.absoluteDir().filePath(tempPrefix(info) + QStringLiteral("XXXXXX"));
    QByteArray name = QFile::encodeName(pattern);
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        throw ExportError(QStringLiteral("Не удалось создать файл в папке «%1»: %2")
                              .arg(QDir::toNativeSeparators(info.absolutePath()), systemErrorText(error)));
    }
    m_tempPath = QFile::decodeName(name);
    // Marks the file as being written; the lock ends with the descriptor, or with the process.
    (void)::flock(m_fd, LOCK_EX | LOCK_NB);
    // mkostemp already uses 0600; say so explicitly, the file will hold medical records.
    (void)::fchmod(m_fd, S_IRUSR | S_IWUSR);
}

PendingFile::~PendingFile()
{
    if (!m_committed)
        discard();
}

void PendingFile::discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty())
        ::unlink(QFile::encodeName(m_tempPath).constData());
}

void PendingFile::write(const char* data, qint64 n)
{
    while (n > 0) {
        const ssize_t written = ::write(m_fd, data, static_cast<size_t>(n));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            throw ExportError(QStringLiteral("Не удалось записать файл «%1»: %2")
                                  .arg(QDir::toNativeSeparators(m_destination), systemErrorText(error)));
        }
        data += written;
        n -= written;
    }
}

void PendingFile::commit()
{
    const QString shown = QDir::toNativeSeparators(m_destination);
    if (::fsync(m_fd) != 0) {
        const int error = errno;
        throw ExportError(
            QStringLiteral("Не удалось записать файл «%1» на диск: %2").arg(shown, systemErrorText(error)));
    }
    // Renamed while still open, so the lock marks the file as alive until it has its final name.
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_destination).constData()) != 0) {
        const int error = errno;
        throw ExportError(QStringLiteral("Не удалось сохранить файл «%1»: %2").arg(shown, systemErrorText(error)));
    }
    m_committed = true;
    // Everything is synced already; closing can no longer lose what was written.
    ::close(m_fd);
    m_fd = -1;
    // The new file is complete in any case; a folder that cannot be synced only risks the rename after a crash.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(m_destination).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace velentor::exports
