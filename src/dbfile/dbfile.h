#pragma once

// Whole database files: check one, restore a backup copy into place, create a new one, change its password.
// Shared by velentor-db and the window (first run, password change); QtCore and the record store only.
// Every file is built under a temporary name beside its destination and renamed into place when complete, so a
// failure leaves nothing half-written; new files get mode 0600. Failures throw store::StoreError with a Russian
// message that names the file.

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
// into place. The copy itself is only read.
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

// Re-keys the file at `path` (an empty new password makes a plain file). The re-keyed file is built beside it, and
// replaces it only when every table holds as many rows as before. A wrong current password changes nothing.
void changePassword(const QString& path, const QString& currentPassword, const QString& newPassword);

} // namespace velentor::dbfile
