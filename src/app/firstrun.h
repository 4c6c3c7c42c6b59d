#pragma once

#include <QString>

#include <optional>

namespace velentor::app {

class DialogService;
class PasswordSetting;

// The first start in a data folder without a database, after the missing-file warning: offers to restore the copy
// in «Копия файла БД» when there is one, otherwise to create a new empty database. True when a database is now in
// place and the password setting gives its password for this session; false when the user declined or cancelled or
// it failed (the user has been told), with nothing written.
bool offerFirstRun(const QString& dataFolder, DialogService& dialogs, PasswordSetting& password);

// Asks for a new password typed twice until the two agree and are not empty; nothing when cancelled.
struct ChosenPassword
{
    QString password;
    bool remember = false;
};
std::optional<ChosenPassword> askNewPasswordTwice(DialogService& dialogs, const QString& prompt, bool offerRemember);

} // namespace velentor::app
