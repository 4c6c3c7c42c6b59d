/*
 * Copies the database file into the backup folder inside the same data folder, one block at a
 * time. backupPaths only computes names, makeBackupFolder touches the disk, and
 * copyFileWithProgress moves bytes from an InputFile into a PendingFile. The folder has to exist
 * before the copy starts, because the temporary file is created inside it. Only the final commit
 * puts the new copy under its real name.
 */
#include "backupcopy.h"

#include "exporterror.h"
#include "pendingfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velentor::exports {

BackupPaths backupPaths(const QString& dataFolder)
{
    const QDir data(dataFolder);
    BackupPaths paths;
    paths.folder = data.filePath(backupFolderName());
    paths.source = data.filePath(databaseFileName());
    paths.destination = QDir(paths.folder).filePath(databaseFileName());
    return paths;
}

bool makeBackupFolder(const BackupPaths& paths)
{
    // The result of mkdir is ignored because it is false for a folder that already exists too.
    // isDir decides instead, so a plain file of that name gives false.
    QDir().mkdir(paths.folder);
    return QFileInfo(paths.folder).isDir();
}

namespace {

class InputFile
{
public:
    explicit InputFile(const QString& path) : m_path(path)
    {
        // O_NONBLOCK keeps a FIFO from hanging the open; it is refused below anyway.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0)
            fail(QStringLiteral("Не удалось открыть файл «%1»: %2."), errno);
        struct stat st = {};
        if (::fstat(m_fd, &st) != 0)
            fail(QStringLiteral("Не удалось прочитать файл «%1»: %2."), errno);
        if (!S_ISREG(st.st_mode))
            throw ExportError(QStringLiteral("«%1» не является файлом.").arg(QDir::toNativeSeparators(m_path)));
        // The size is taken once, on the open descriptor; bytes appended to the file later are not
        // copied.
        m_size = static_cast<qint64>(st.st_size);
    }
    ~InputFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    qint64 size() const { return m_size; }

    // Up to n bytes; 0 at the end of the file.
    qint64 read(char* buffer, qint64 n)
    {
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, static_cast<size_t>(n));
            if (got >= 0)
                return got;
            // A read interrupted by a signal is repeated; other errors end the copy.
            if (errno != EINTR)
                fail(QStringLiteral("Не удалось прочитать файл «%1»: %2."), errno);
        }
    }

    [[noreturn]] void fail(const QString& text, int error) const
    {
        throw ExportError(text.arg(QDir::toNativeSeparators(m_path), systemErrorText(error)));
    }

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace

void copyFileWithProgress(const QString& source, const QString& destination, const CopyProgress& progress)
{
    // Opened before the PendingFile, so a missing source fails before anything in the
    // destination's folder is touched.
    InputFile in(source);
    // A backup killed part-way leaves its hidden temporary file; PendingFile clears such leftovers away.
    PendingFile out(destination);
    const qint64 total = in.size();
    if (progress)
        progress(0, total);

    std::array<char, backupBlockSize> block;
    qint64 left = total;
    while (left > 0) {
        // The last request is cut to what is left: 20000 bytes are asked for as 8194, 8194 and
        // 3612. A short read only makes a smaller step.
        const qint64 n = in.read(block.data(), std::min<qint64>(backupBlockSize, left));
        if (n == 0) {
            // The file shrank while it was copied; a shorter copy would be a damaged database.
            throw ExportError(QStringLiteral("Файл «%1» закончился раньше своего размера: прочитано %2 байт из %3.")
                                  .arg(QDir::toNativeSeparators(source))
                                  .arg(total - left)
                                  .arg(total));
        }
        left -= n;
        out.write(block.data(), n);
        if (progress)
            progress(total - left, total);
    }
    // An exception above skips this line, and the destructor of out then discards the temporary
    // file.
    out.commit();
}

} // namespace velentor::exports
