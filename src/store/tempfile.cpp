#include "tempfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velentor::store::tempfile {

namespace {

const QString kJournal = QStringLiteral("-journal");

// The live temporary files of this process, for the signal handler: plain memory it may read at any moment.
struct Slot
{
    volatile sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
    char journal[PATH_MAX + 16] = {};
};
std::array<Slot, 16> g_slots;

int registerLive(const QByteArray& path)
{
    if (path.size() + 9 >= PATH_MAX)
        return -1;
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        Slot& s = g_slots[i];
        if (s.used)
            continue;
        std::memcpy(s.path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
        std::memcpy(s.journal, path.constData(), static_cast<std::size_t>(path.size()));
        std::memcpy(s.journal + path.size(), "-journal", 9);
        s.used = 1;
        return static_cast<int>(i);
    }
    return -1;
}

void unregisterLive(int slot)
{
    if (slot >= 0)
        g_slots[static_cast<std::size_t>(slot)].used = 0;
}

extern "C" void removeAndEnd(int signal)
{
    removeLiveFiles();
    // SA_RESETHAND has put the default action back: the process ends as the signal meant.
    ::raise(signal);
}

bool isRandomSuffix(QStringView suffix)
{
    // mkostemp fills its six X with letters and digits.
    return suffix.size() == 6 && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
               return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                      (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
           });
}

// True when name is ".<targetName>.<tag>-XXXXXX" (any non-empty target name when targetName is empty).
bool isTempName(const QString& name, const QString& targetName, const QString& tag)
{
    const QString tail = QLatin1Char('.') + tag + QLatin1Char('-');
    if (name.size() < 1 + tail.size() + 6 || !name.startsWith(QLatin1Char('.')))
        return false;
    const qsizetype tailAt = name.size() - 6 - tail.size();
    if (QStringView(name).mid(tailAt, tail.size()) != tail || !isRandomSuffix(QStringView(name).right(6)))
        return false;
    if (targetName.isEmpty())
        return tailAt > 1;
    return tailAt == 1 + targetName.size() && QStringView(name).mid(1, targetName.size()) == targetName;
}

bool isRegularFile(const QByteArray& path)
{
    struct stat st = {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void removeLiveFiles() noexcept
{
    // Only async-signal-safe calls here.
    for (Slot& s : g_slots) {
        if (s.used) {
            ::unlink(s.journal);
            ::unlink(s.path);
        }
    }
}

Beside::Beside(const QString& target, const QString& tag)
{
    const QFileInfo info(target);
    const QString pattern = info.absoluteDir().filePath(QStringLiteral(".%1.%2-XXXXXX").arg(info.fileName(), tag));
    // A cleaner in another process may take the new name for a leftover between its creation and its lock: the
    // file is only ours once it is locked and still under its name.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QByteArray name = QFile::encodeName(pattern);
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            m_error = errno;
            return;
        }
        // Registered at once, so that a Ctrl-C from now on removes it.
        const int slot = registerLive(name);
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        struct stat mine = {}, named = {};
        if (::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev) {
            // mkostemp already uses 0600; said explicitly, the file will hold medical records.
            (void)::fchmod(fd, S_IRUSR | S_IWUSR);
            m_fd = fd;
            m_path = QFile::decodeName(name);
            m_slot = slot;
            return;
        }
        unregisterLive(slot);
        ::close(fd);
    }
    m_error = EEXIST;
}

Beside::~Beside()
{
    discard();
    close();
}

void Beside::keep()
{
    m_kept = true;
    unregisterLive(m_slot);
    m_slot = -1;
}

void Beside::discard() noexcept
{
    if (m_kept || m_path.isEmpty())
        return;
    unregisterLive(m_slot);
    m_slot = -1;
    const QByteArray path = QFile::encodeName(m_path);
    ::unlink((path + "-journal").constData());
    ::unlink(path.constData());
    m_kept = true; // nothing more to remove
}

void Beside::close() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int removeLeftovers(const QString& target, const QString& tag)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString targetName = info.fileName();
    int removed = 0;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList journals;
    for (const QString& name : names) {
        if (name.endsWith(kJournal)) {
            if (isTempName(name.chopped(kJournal.size()), targetName, tag))
                journals << name;
            continue;
        }
        if (!isTempName(name, targetName, tag))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // O_NOFOLLOW: a link by that name is not ours to follow; O_NONBLOCK: nor is a FIFO to wait on.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st = {};
        // A live Beside holds its lock; a killed process has lost it.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const QByteArray journal = path + "-journal";
            if (isRegularFile(journal) && ::unlink(journal.constData()) == 0)
                ++removed;
            if (::unlink(path.constData()) == 0)
                ++removed;
        }
        ::close(fd);
    }
    // A journal whose file is gone belongs to no live run.
    for (const QString& name : journals) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const QByteArray base = path.chopped(8);
        struct stat st = {};
        if (::lstat(base.constData(), &st) != 0 && errno == ENOENT && isRegularFile(path) &&
            ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

void removeOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace velentor::store::tempfile
