#include "accessfolder.h"

#include "access/accessheader.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velentor::app {

namespace {

// Every temporary name of a conversion carries this, so the next attempt recognises what a killed one left.
const QString kTempToken = QStringLiteral(".velentor-access-conversion-");

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool sameInode(const QString& a, const QString& b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    return ::stat(nativePath(a).constData(), &sa) == 0 && ::stat(nativePath(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 kBlock = 1 << 20;
    while (!fa.atEnd()) {
        if (fa.read(kBlock) != fb.read(kBlock))
            return false;
    }
    return true;
}

// A name keptAccessName gives.
bool isKeptAccessName(const QString& fileName)
{
    static const QRegularExpression kept(
        QStringLiteral("^%1 \\(Access( [0-9]+)?\\)\\.%2$")
            .arg(QRegularExpression::escape(QFileInfo(store::schema::kDatabaseFileName).completeBaseName()),
                 QRegularExpression::escape(QFileInfo(store::schema::kDatabaseFileName).suffix())));
    return kept.match(fileName).hasMatch();
}

} // namespace

bool syncPath(const QString& path, bool directory)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Puts `from` at `to` only if nothing is there, in one step (a link, then the temporary name goes). A file system
// without links (a FAT memory stick) gets a rename after a look that nothing is there.
bool placeWithoutReplacing(const QString& from, const QString& to)
{
    if (::link(nativePath(from).constData(), nativePath(to).constData()) == 0) {
        ::unlink(nativePath(from).constData());
        return true;
    }
    if (errno == EEXIST || QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return false;
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0;
}

QString freeTempName(const QString& folder, const QString& base, const QString& suffix)
{
    for (;;) {
        const QString name = folder + QLatin1Char('/') + base + kTempToken +
                             QString::number(QRandomGenerator::global()->generate64(), 36) + suffix;
        if (!QFileInfo::exists(name))
            return name;
    }
}

// «DB_Velentor (Access).mdb», then «DB_Velentor (Access 2).mdb» and on.
QString keptAccessName(const QString& folder, int n)
{
    const QString base = QFileInfo(store::schema::kDatabaseFileName).completeBaseName();
    const QString suffix = QFileInfo(store::schema::kDatabaseFileName).suffix();
    return folder + QLatin1Char('/') + base +
           (n <= 1 ? QStringLiteral(" (Access).") : QStringLiteral(" (Access %1).").arg(n)) + suffix;
}

QString reportName(const QString& folder, int n)
{
    return folder + QLatin1Char('/') +
           (n <= 1 ? QStringLiteral("Отчёт о преобразовании базы Access.txt")
                   : QStringLiteral("Отчёт о преобразовании базы Access (%1).txt").arg(n));
}

KeptName keepSecondName(const QString& folder, const QString& database)
{
    KeptName kept;
    for (int n = 1;; ++n) {
        kept.path = keptAccessName(folder, n);
        if (QFileInfo::exists(kept.path) || QFileInfo(kept.path).isSymLink())
            continue;
        if (::link(nativePath(database).constData(), nativePath(kept.path).constData()) == 0)
            break;
        if (errno == EEXIST)
            continue;
        // A file system without hard links: a synced byte copy under a temporary name, then its name.
        const QString copy = freeTempName(folder, store::schema::kDatabaseFileName, QStringLiteral(".mdb.tmp"));
        if (QFile::copy(database, copy) && syncPath(copy, false) && placeWithoutReplacing(copy, kept.path))
            break;
        QFile::remove(copy);
        return kept;
    }
    syncPath(folder, true);
    kept.done = true;
    return kept;
}

void removeConversionLeftovers(const QString& dataFolder)
{
    const QDir folder(dataFolder);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QString database = folder.filePath(store::schema::kDatabaseFileName);
    const bool accessInPlace = access::isAccessFile(database);
    for (const QFileInfo& e : entries) {
        if (e.fileName().contains(kTempToken)) {
            QFile::remove(e.filePath());
            continue;
        }
        // A kept name made just before the kill: the Access file it holds is still DB_Velentor.mdb.
        if (accessInPlace && isKeptAccessName(e.fileName()) && e.isFile() && !e.isSymLink() &&
            (sameInode(e.filePath(), database) || sameBytes(e.filePath(), database)))
            QFile::remove(e.filePath());
    }
}

} // namespace velentor::app
