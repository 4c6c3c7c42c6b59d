// The conversion's report: its text and its file.

#include "accessimport.h"
#include "accessimport_p.h"

#include "store/errorreason.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velentor::access {

namespace {

// Temporary reports share the tag of exports and the doctor's report, so the program's start clears them too.
const QString kPartTag = QStringLiteral("part");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// exists() follows a symbolic link and says no when the link leads nowhere, so the link itself is
// asked about too. The name is occupied either way, and link() in place() would refuse it.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// «NAME (n).EXT» beside the wanted name.
QString nthName(const QString& wanted, int n)
{
    const QFileInfo info(wanted);
    // Only the last extension is split off, so «a.b.txt» becomes «a.b (2).txt». A name without one
    // keeps its whole file name as the base and gets the number at its end.
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
}

} // namespace

// Summed afresh at each call, so the total in the report follows the tables' own counts and needs
// no upkeep.
qint64 ImportReport::rowsWritten() const
{
    qint64 n = 0;
    for (const TableReport& t : tables)
        n += t.rowsWritten;
    return n;
}

QString ImportReport::text() const
{
    QStringList lines;
    lines << QStringLiteral("Перенос базы данных Access «%1»").arg(shown(source));
    lines << QStringLiteral("в новую базу данных Velentor «%1»").arg(shown(target));
    lines << QStringLiteral("Формат файла Access: %1; пароль базы данных: %2.")
                 .arg(formatName, sourceHadPassword ? QStringLiteral("есть") : QStringLiteral("нет"));
    lines << (encrypted ? QStringLiteral("Новый файл зашифрован паролем.")
                        : QStringLiteral("Новый файл без пароля: он не зашифрован."));
    if (noProgramTables)
        lines << QStringLiteral("В файле Access нет ни одной таблицы программы: его таблицы перенесены как есть, а "
                                "таблицы программы созданы пустыми, так что записей в программе не будет.");
    lines << QString();
    lines << QStringLiteral("Таблицы:");
    for (const TableReport& t : tables) {
        if (t.created)
            lines << QStringLiteral("  %1: создана пустой").arg(t.name);
        else
            lines << QStringLiteral("  %1: прочитано строк %2, записано %3")
                         .arg(t.name)
                         .arg(t.rowsRead)
                         .arg(t.rowsWritten);
        for (const QString& note : t.notes)
            lines << QStringLiteral("    — ") + note;
    }
    if (!leftOut.isEmpty()) {
        lines << QString();
        lines << QStringLiteral("Не перенесено:");
        for (const QString& item : leftOut)
            lines << QStringLiteral("  ") + item;
    }
    lines << QString();
    // Tables created empty are left out of this count, because the closing line speaks of what was
    // carried over. With five tables, two of them created, it says three.
    qint64 copied = 0;
    for (const TableReport& t : tables)
        copied += t.created ? 0 : 1;
    lines << QStringLiteral("Итого: перенесено таблиц %1, строк %2.").arg(copied).arg(rowsWritten());
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString defaultReportPath(const QString& target)
{
    const QFileInfo info(target);
    // The same split as in nthName(): «base.v2.db» gives «base.v2-импорт.txt», losing only the
    // last extension.
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + QStringLiteral("-импорт.txt"));
}

// The answer holds only for the moment of the check. Another program may take the name right
// after, which is why place() still handles EEXIST.
QString freeReportPath(const QString& wanted)
{
    if (!taken(wanted))
        return wanted;
    for (int n = 2;; ++n) {
        const QString candidate = nthName(wanted, n);
        if (!taken(candidate))
            return candidate;
    }
}

namespace detail {

// Nothing is touched on disk here; the temporary file comes into being in write().
PendingReport::PendingReport(QString path, bool replace, bool mayMove)
    : m_path(std::move(path)), m_replace(replace), m_mayMove(mayMove)
{
}

PendingReport::~PendingReport() = default;

void PendingReport::write(const QString& text)
{
    const QString lead = QStringLiteral("отчёт «%1» не записан: ").arg(shown(m_path));
    // Runs before the new temporary file exists, so the clearing cannot meet the file this call is
    // about to fill.
    store::tempfile::removeLeftovers(m_path, kPartTag);
    m_temp = std::make_unique<store::tempfile::Beside>(m_path, kPartTag);
    if (!m_temp->isOpen())
        throw store::StoreError(lead + store::errorreason::systemErrorText(m_temp->error()) + QLatin1Char('.'));
    const QByteArray bytes = text.toUtf8();
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // write() may accept fewer bytes than offered. If 4096 of 10000 go out, data moves on by 4096
    // and the next round offers the remaining 5904. An interrupted call that wrote nothing is
    // simply repeated.
    while (left > 0) {
        const ssize_t written = ::write(m_temp->fd(), data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw store::StoreError(lead + store::errorreason::systemErrorText(errno) + QLatin1Char('.'));
        data += written;
        left -= written;
    }
    // The contents must be on disk before place() gives the file its final name; otherwise a crash
    // could leave that name on an empty or partial report.
    if (::fsync(m_temp->fd()) != 0)
        throw store::StoreError(lead + store::errorreason::systemErrorText(errno) + QLatin1Char('.'));
}

QString PendingReport::place(QString* problem)
{
    // Without a written report there is nothing to place. `problem` stays untouched, so an empty
    // result alone does not mean a failure.
    if (!m_temp)
        return {};
    const QByteArray from = QFile::encodeName(m_temp->path());
    QString path = m_mayMove ? freeReportPath(m_path) : m_path;
    // A name can be taken between the search and the link. Each such clash searches again from the
    // wanted name, up to 100 times, so the loop ends even if names keep disappearing; any other
    // error ends it at once.
    for (int attempt = 0;; ++attempt) {
        const QByteArray to = QFile::encodeName(path);
        // Linked, not renamed: a file that appeared under the name meanwhile is never replaced.
        const int result =
            m_replace ? ::rename(from.constData(), to.constData()) : ::link(from.constData(), to.constData());
        if (result == 0)
            break;
        // Saved at once, since the calls below may change errno before the message is built.
        const int error = errno;
        if (error == EEXIST && m_mayMove && attempt < 100) {
            path = freeReportPath(m_path);
            continue;
        }
        *problem = QStringLiteral("Отчёт «%1» не записан: %2.")
                       .arg(shown(path), error == EEXIST ? QStringLiteral("такой файл уже есть, он не заменён")
                                                         : store::errorreason::systemErrorText(error));
        return {};
    }
    m_temp->keep();
    // After link() both names lead to the same file, so the temporary one is removed. After
    // rename() it is already gone.
    if (!m_replace)
        ::unlink(from.constData());
    // A new name is an entry in the folder, and syncing the file does not cover that entry.
    // Failure here is ignored because the report is already in place under its name.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return path;
}

} // namespace detail

} // namespace velentor::access
