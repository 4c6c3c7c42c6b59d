#include "pendingfile.h"

#include "exporterror.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velentor::exports {

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

PendingFile::PendingFile(const QString& destination) : m_destination(destination)
{
    const QFileInfo info(destination);
    // Hidden and recognisable, in the destination's own folder so that the final rename stays on one file system.
    const QString pattern = info.absoluteDir().filePath(QStringLiteral(".%1.part-XXXXXX").arg(info.fileName()));
    QByteArray name = QFile::encodeName(pattern);
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        throw ExportError(QStringLiteral("Не удалось создать файл в папке «%1»: %2")
                              .arg(QDir::toNativeSeparators(info.absolutePath()), systemErrorText(error)));
    }
    m_tempPath = QFile::decodeName(name);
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
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        throw ExportError(QStringLiteral("Не удалось записать файл «%1»: %2").arg(shown, systemErrorText(error)));
    }
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_destination).constData()) != 0) {
        const int error = errno;
        throw ExportError(QStringLiteral("Не удалось сохранить файл «%1»: %2").arg(shown, systemErrorText(error)));
    }
    m_committed = true;
    // The new file is complete in any case; a folder that cannot be synced only risks the rename after a crash.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(m_destination).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace velentor::exports
