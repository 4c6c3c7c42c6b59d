#pragma once

// Temporary files beside a file the program replaces or creates (a database, a copy, an export). Each operation
// names its files ".<target name>.<tag>-XXXXXX" in the target's own folder (so the final rename stays on one file
// system), for example ".DB_Velentor.mdb.passwd-Ab12Cd"; the engine may add "-journal" to such a name. A live
// temporary file holds an flock(2) lock for as long as its operation runs, so the leftovers of a killed run can be
// told from a file in use and removed by the next run. QtCore only.

#include <QString>

namespace velentor::store::tempfile {

// A new empty file with mode 0600 named after target and tag, locked while this object lives. Removed again (with
// its "-journal") unless keep() is called, and on SIGINT, SIGTERM or SIGHUP once removeOnSignals() was called.
class Beside
{
public:
    // On failure fd() is -1 and error() holds errno.
    Beside(const QString& target, const QString& tag);
    ~Beside();
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    int error() const { return m_error; }
    const QString& path() const { return m_path; }

    // The file got its final name (it was renamed into place): nothing is removed any more. The lock stays until
    // close() or the end of this object.
    void keep();
    // Removes the file and its journal now, unless kept.
    void discard() noexcept;
    // Closes the descriptor (and so the lock) without removing anything.
    void close() noexcept;

private:
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
    int m_slot = -1;
    bool m_kept = false;
};

// Removes leftovers of killed runs of one operation beside target: regular files named as Beside names them for
// that target and tag (and their "-journal"), and only those no live Beside holds. An empty target name (a folder
// path ending in '/') matches every target name in that folder. Returns how many files it removed.
int removeLeftovers(const QString& target, const QString& tag);

// Removes the live temporary files of this process (and their journals) now. Async-signal-safe: for a handler that
// ends the process.
void removeLiveFiles() noexcept;

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the live temporary files of this process and then
// end it as the signal would have. For command-line programs, whose Ctrl-C is the way to cancel.
void removeOnSignals();

} // namespace velentor::store::tempfile
