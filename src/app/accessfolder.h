#pragma once

// The files of an Access conversion in the data folder: the temporary names it works under (all carrying one token,
// so the next attempt knows what a killed one left), the second name the Access file keeps, the report's name, and
// placing a file without replacing one.

#include <QString>

namespace velentor::app {

// fsync of a file or a folder; false when it could not be done.
bool syncPath(const QString& path, bool directory);

// Puts `from` at `to` only if nothing is there, in one step (a link, then the temporary name goes). A file system
// without links (a FAT memory stick) gets a rename after a look that nothing is there.
bool placeWithoutReplacing(const QString& from, const QString& to);

// A name in `folder` that is free now: base, the conversion's token, a random part, suffix.
QString freeTempName(const QString& folder, const QString& base, const QString& suffix);

// «DB_Velentor (Access).mdb», then «DB_Velentor (Access 2).mdb» and on.
QString keptAccessName(const QString& folder, int n);

// «Отчёт о преобразовании базы Access.txt», then «… (2).txt» and on.
QString reportName(const QString& folder, int n);

// Gives the Access file at `database` a second name (the first free kept name) as a hard link, or where the file
// system has none as a synced byte copy; `done` is false when neither could be made.
struct KeptName
{
    QString path;
    bool done = false;
};
KeptName keepSecondName(const QString& folder, const QString& database);

// Removes what a conversion killed before its end left in the data folder: its temporary files and a kept name
// that is only a second link to (or a byte copy of) the Access file still in place as DB_Velentor.mdb.
void removeConversionLeftovers(const QString& dataFolder);

} // namespace velentor::app
