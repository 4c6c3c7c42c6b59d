#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace velentor::app {

class DialogService;
class PasswordSetting;

// The first start in a data folder without a database: one box says the file is missing and offers the ways in, one
// button each: create a new empty database, convert a Microsoft Access database chosen in a file dialog
// (accessconversion.h; `window` parents its progress dialog), restore the copy in «Копия файла БД» when there is
// one, or cancel. True when a database is now in place and the password setting gives its password for this
// session; false when the user cancelled or it failed (the user has been told), with nothing written.
bool offerFirstRun(const QString& dataFolder, DialogService& dialogs, PasswordSetting& password,
                   QWidget* window = nullptr);

// True when a database file can be made in the folder; otherwise says so, naming the folder.
bool folderWritable(const QString& folder, DialogService& dialogs);

// Removes what killed runs of the whole-file operations left in the data folder and its backup folder: the
// temporary files of create, restore and password change beside the database, and of exports, reports and backup
// copies; never a file a live run (of this or another program) holds. Done at the program's start.
void removeLeftovers(const QString& dataFolder);

// Asks for a new password typed twice until the two agree and are not empty; nothing when cancelled. The dialog
// starts with `suggested` in both fields.
struct ChosenPassword
{
    QString password;
    bool remember = false;
};
std::optional<ChosenPassword> askNewPasswordTwice(DialogService& dialogs, const QString& prompt, bool offerRemember,
                                                  const QString& suggested = {});

} // namespace velentor::app
