#pragma once

#include <QString>

#include <memory>

namespace velentor::store::tempfile {
class Beside;
}

namespace velentor::exports {

// A file written under a temporary name beside its destination and renamed over it only once it is complete
// and on disk, so a failure part-way leaves whatever was at the destination untouched. The temporary file is
// created with mode 0600 and removed again unless commit() succeeds; while it lives, it holds a lock on the file
// so that removeLeftovers() can tell it from the leftover of a killed process. Creating one first removes such
// leftovers for the same destination.
class PendingFile
{
public:
    // Throws ExportError when the temporary file cannot be created in the destination's folder.
    explicit PendingFile(const QString& destination);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd() const { return m_fd; }
    const QString& tempPath() const { return m_tempPath; }
    const QString& destination() const { return m_destination; }

    // Writes all of the n bytes; throws ExportError on failure.
    void write(const char* data, qint64 n);
    // fsync, close, rename over the destination, then fsync the folder so the rename itself is durable.
    void commit();

private:
    void discard() noexcept;

    QString m_destination;
    QString m_tempPath;
    std::unique_ptr<store::tempfile::Beside> m_temp;
    int m_fd = -1;
    bool m_committed = false;
};

// Removes the temporary files that PendingFiles for destination left in its folder when their process was killed
// part-way: only regular files named as PendingFile names them for destination, only in that folder, and only
// those no live PendingFile is writing (each holds a lock on its file while it lives). Returns how many it removed.
int removeLeftovers(const QString& destination);

// Every such leftover in folder, whatever destination it was for (at the program's start in its data folder).
int removeLeftoversIn(const QString& folder);

// What errno means, in Russian words (never the system's locale text).
QString systemErrorText(int error);

} // namespace velentor::exports
