#include "pendingfile.h"

#include "exporterror.h"

#include "store/errorreason.h"
#include "store/tempfile.h"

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
    return store::errorreason::systemErrorText(error);
}

namespace {

// Hidden and recognisable: ".NAME.part-XXXXXX".
const QString kPartTag = QStringLiteral("part");

} // namespace

int removeLeftovers(const QString& destination)
{
    return store::tempfile::removeLeftovers(destination, kPartTag);
}

int removeLeftoversIn(const QString& folder)
{
    return store::tempfile::removeLeftovers(QDir(folder).absolutePath() + QLatin1Char('/'), kPartTag);
}

PendingFile::PendingFile(const QString& destination) : m_destination(destination)
{
    // An earlier run killed part-way left its temporary file for this destination; it goes first.
    removeLeftovers(destination);
    m_temp = std::make_unique<store::tempfile::Beside>(destination, kPartTag);
    if (!m_temp->isOpen())
        throw ExportError(
            QStringLiteral("Не удалось создать файл в папке «%1»: %2.")
                .arg(QDir::toNativeSeparators(QFileInfo(destination).absolutePath()),
                     m_temp->error() == ENOENT ? QStringLiteral("такой папки нет") : systemErrorText(m_temp->error())));
    m_fd = m_temp->fd();
    m_tempPath = m_temp->path();
}

PendingFile::~PendingFile()
{
    if (!m_committed)
        discard();
}

void PendingFile::discard() noexcept
{
    m_temp->discard();
    m_temp->close();
    m_fd = -1;
}

void PendingFile::write(const char* data, qint64 n)
{
    while (n > 0) {
        const ssize_t written = ::write(m_fd, data, static_cast<size_t>(n));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            throw ExportError(QStringLiteral("Не удалось записать файл «%1»: %2.")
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
            QStringLiteral("Не удалось записать файл «%1» на диск: %2.").arg(shown, systemErrorText(error)));
    }
    // Renamed while still open, so the lock marks the file as alive until it has its final name.
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_destination).constData()) != 0) {
        const int error = errno;
        throw ExportError(QStringLiteral("Не удалось сохранить файл «%1»: %2.").arg(shown, systemErrorText(error)));
    }
    m_committed = true;
    m_temp->keep();
    // Everything is synced already; closing can no longer lose what was written.
    m_temp->close();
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
