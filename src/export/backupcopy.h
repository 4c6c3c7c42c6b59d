#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace velentor::exports {

// The database file is copied in blocks of this many bytes, one progress step per block.
inline constexpr qint64 backupBlockSize = 8194;

inline QString databaseFileName()
{
    return QStringLiteral("DB_Velentor.mdb");
}
inline QString backupFolderName()
{
    return QStringLiteral("Копия файла БД");
}

struct BackupPaths
{
    QString folder;      // <data folder>/Копия файла БД
    QString source;      // <data folder>/DB_Velentor.mdb
    QString destination; // <data folder>/Копия файла БД/DB_Velentor.mdb
};

BackupPaths backupPaths(const QString& dataFolder);

// Creates the backup folder when it is missing (its parent must exist). True when the folder exists afterwards.
bool makeBackupFolder(const BackupPaths& paths);

// Called with (0, total) before the first block and then after every block with the bytes copied so far.
using CopyProgress = std::function<void(qint64 copied, qint64 total)>;

// Copies source to destination byte for byte in blocks of backupBlockSize. The copy is written under a temporary
// name in the destination's folder, synced to disk and only then renamed over the destination, so a failure
// part-way (disk full, read error, a source that ends before its size said) leaves an earlier copy whole and no
// temporary file behind; the temporary files of earlier copies that were killed part-way are removed first. The
// new file has mode 0600. Throws ExportError with a readable message on failure;
// an exception thrown by progress ends the copy the same way and is passed on.
void copyFileWithProgress(const QString& source, const QString& destination, const CopyProgress& progress);

} // namespace velentor::exports
