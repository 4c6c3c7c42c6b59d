#pragma once

// Whole database files: check one, restore a backup copy into place, create a new one, change its password.
// Shared by velentor-db and the window (first run, password change); QtCore and the record store only.
// Every file is built under a temporary name beside its destination, one name pattern per operation
// (".DB_Velentor.mdb.create-XXXXXX", ".restore-", ".passwd-", ".build-"), and put in place when complete, so a
// failure leaves nothing half-written. Each operation first removes what killed runs of any of them left beside the
// same file (never a file a live run holds), including the hidden second name of a file placed by a run killed
// between linking it in and dropping that name, and only then decides. Every file written gets mode 0600. Failures
// throw store::StoreError with a Russian message that names the user's file, never the temporary one.

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace velentor::store {
class Connection;
}

namespace velentor::dbfile {

struct CheckReport
{
    QStringList integrity; // the lines of PRAGMA integrity_check; {"ok"} for a whole file
    QStringList problems;  // in Russian: a damaged file, a missing table, too few columns
    bool ok() const { return problems.isEmpty(); }
};

// Opens the file with the password (StoreError when it is missing, no database or the password is wrong), runs the
// integrity check and looks for every table the program needs with at least its fewest columns.
CheckReport checkDatabase(const QString& path, const QString& password);
// The same, on an open connection.
CheckReport checkDatabase(store::Connection& connection);

// The number of rows of every table in the file.
QMap<QString, qint64> rowCounts(store::Connection& connection);

// Puts a checked backup copy at `target`, which must not exist: the copy is checked (StoreError naming it when it
// fails), copied byte for byte under a temporary name (mode 0600, synced), the result checked again, then renamed
// into place. The copy itself is only read, under a read lock so that no program changes it half-way.
void restoreCopy(const QString& copy, const QString& target, const QString& password);

// Creates a new database at `target`, which must not exist, with the standard tables and reference values (the
// same code as `velentor-db create`). An empty password makes a plain SQLite file. `fill`, when given, adds rows
// (an example family) before the file is placed.
void createDatabase(const QString& target, const QString& password,
                    const std::function<void(store::Connection&)>& fill = {});

// Builds a new database at `target`, which must not exist: `build` fills an empty file opened with `password` under
// a temporary name beside the target (mode 0600); the file is then closed, `beforePlacing` runs, and the file is
// placed without replacing anything. A failure at any step (an exception from either function included) removes
// the temporary file and leaves nothing at `target`; what a killed build left beside the target is removed first.
void buildDatabase(const QString& target, const QString& password, const std::function<void(store::Connection&)>& build,
                   const std::function<void()>& beforePlacing = {});

// Re-keys the file at `path`; an empty new password is refused (a Velentor database is always encrypted). The file's
// write lock is held from the start until the re-keyed file has replaced it, so a program writing meanwhile is refused
// after the busy timeout instead of committing into a file about to be replaced; a file already locked for longer than
// that is reported as in use. The re-keyed file is written with the new key from its first page, replaces the original
// only when every table holds as many rows as before, and gets mode 0600 whatever the original's was. A file without
// its owner's write permission is refused as read-only; a wrong current password changes nothing; a file deleted or
// replaced by another program meanwhile is left so. beforeReplacing, when given, runs once the re-keyed file is
// complete and before it replaces the original (while the lock is held).
void changePassword(const QString& path, const QString& currentPassword, const QString& newPassword,
                    const std::function<void()>& beforeReplacing = {});

// Throws the StoreError changePassword would for a read-only file, so that it is said before passwords are asked.
void refuseUnchangeable(const QString& path);

// Removes what killed runs of create, restore and password change left beside the database at `databasePath`
// (never a file a live run holds). Called at the program's start in its data folder.
void removeLeftovers(const QString& databasePath);

} // namespace velentor::dbfile
