/*
 * Gets a data folder without a database to the point where one exists and its password is known
 * for the session. offerFirstRun builds one question from what is on disk and hands the answer to
 * creation, Access conversion or restoring. Creating and restoring follow the same order: check
 * that the folder is writable, obtain the password, make the file, and only then remember the
 * password and set it for the session. Each failure is told to the user on the spot and comes back
 * as false, so callers need no message of their own.
 */
#include "firstrun.h"

#include "accessconversion.h"
#include "dbfile/dbfile.h"
#include "dialogservice.h"
#include "export/backupcopy.h"
#include "export/pendingfile.h"
#include "passwordsetting.h"
#include "store/schema.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFileInfo>

namespace velentor::app {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Said before any password is asked: a folder closed for writing would only fail after the dialogs.
bool folderWritable(const QString& folder, DialogService& dialogs)
{
    const QFileInfo info(folder);
    if (info.isDir() && info.isWritable())
        return true;
    dialogs.warning(QStringLiteral("В папку «%1» нельзя записать: файл базы данных в ней не создать.\r"
                                   "Разрешите запись в эту папку или выберите другую папку данных "
                                   "(velentor --data-folder ПАПКА).")
                        .arg(shown(folder)));
    return false;
}

namespace {

// The copy is checked here, before restoreCopy checks it again, to say in plain words what is wrong with it.
bool copyUsable(const QString& copy, const QString& password, DialogService& dialogs)
{
    // True for each message below, because this check runs before restoreCopy is called and a
    // failed check ends the restore.
    const QString untouched = QStringLiteral("\rКопия не изменена, база не восстановлена.");
    // A bad copy can show itself in two ways: the check finishes and its report lists problems, or
    // the file cannot be read far enough and a StoreError is thrown. Both end in the return false
    // at the bottom.
    try {
        const dbfile::CheckReport report = dbfile::checkDatabase(copy, password);
        if (report.ok())
            return true;
        dialogs.warning(QStringLiteral("Копия базы «%1» повреждена или неполна: %2.")
                                .arg(shown(copy), report.problems.join(QStringLiteral("; "))) +
                            untouched,
                        report.integrity.join(QLatin1Char('\n')));
    } catch (const store::StoreError& e) {
        // A wrong password and a file that is no database arrive as one and the same cause, so the
        // message has to name both possibilities.
        if (e.cause() == store::ErrorCause::WrongPasswordOrNotADatabase)
            dialogs.warning(QStringLiteral("Копия базы «%1» не открывается этим паролем: она сохранена с другим "
                                           "паролем, или это не файл базы данных, или начало файла повреждено.")
                                    .arg(shown(copy)) +
                                untouched,
                            e.engineText());
        else if (e.cause() == store::ErrorCause::Damaged)
            dialogs.warning(QStringLiteral("Копия базы «%1» повреждена: её страницы не читаются.").arg(shown(copy)) +
                                untouched,
                            e.detail());
        else
            dialogs.warning(QStringLiteral("Копию базы «%1» не удалось проверить: %2").arg(shown(copy), e.message()) +
                                untouched,
                            e.detail());
    }
    return false;
}

bool restoreFromCopy(const QString& folder, const QString& copy, const QString& target, DialogService& dialogs,
                     PasswordSetting& setting)
{
    if (!folderWritable(folder, dialogs))
        return false;
    bool remember = false;
    // A password the setting already holds is tried without asking. In that case remember stays
    // false, so the setting is not written again; it can become true only through the dialog's
    // answer.
    std::optional<QString> password = setting.read();
    if (!password) {
        const std::optional<PasswordAnswer> answer = dialogs.askPassword(
            QStringLiteral("Пароль копии базы %1:").arg(store::schema::kDatabaseFileName), setting.canRemember());
        if (!answer)
            return false;
        password = answer->password;
        remember = answer->remember;
    }
    if (!copyUsable(copy, *password, dialogs))
        return false;
    try {
        dbfile::restoreCopy(copy, target, *password);
    } catch (const store::StoreError& e) {
        dialogs.warning(e.message(), e.detail());
        return false;
    }
    // Reached only after the copy was opened and restored with this password, so a mistyped one is
    // never remembered. useForSession must run on this path whatever the user chose about
    // remembering, as the caller expects the setting to give the password when true is returned.
    if (remember)
        rememberOrSay(setting, dialogs, *password);
    setting.useForSession(*password);
    return true;
}

bool createNew(const QString& folder, const QString& target, DialogService& dialogs, PasswordSetting& setting)
{
    if (!folderWritable(folder, dialogs))
        return false;
    const std::optional<ChosenPassword> chosen = askNewPasswordTwice(
        dialogs, QStringLiteral("Пароль новой базы %1:").arg(store::schema::kDatabaseFileName), setting.canRemember());
    if (!chosen)
        return false;
    // The password is remembered and set for the session only after the file has been made; if
    // creation throws, the setting stays as it was.
    try {
        dbfile::createDatabase(target, chosen->password);
    } catch (const store::StoreError& e) {
        dialogs.warning(e.message(), e.detail());
        return false;
    }
    if (chosen->remember)
        rememberOrSay(setting, dialogs, chosen->password);
    setting.useForSession(chosen->password);
    return true;
}

} // namespace

std::optional<ChosenPassword> askNewPasswordTwice(DialogService& dialogs, const QString& prompt, bool offerRemember,
                                                  const QString& suggested)
{
    for (;;) {
        const std::optional<NewPasswordAnswer> answer = dialogs.askNewPassword(prompt, offerRemember, suggested);
        if (!answer)
            return std::nullopt;
        // Tested before the comparison, because two empty fields are equal and would otherwise
        // pass. Empty with empty gives the first message, "abc" with "abd" the second, and either
        // way the dialog opens again. Only a cancel or a valid pair leaves the loop.
        if (answer->password.isEmpty())
            dialogs.warning(QStringLiteral("Пароль не может быть пустым: без пароля файл базы не шифруется.\r"
                                           "Введите пароль."));
        else if (answer->password != answer->repeated)
            dialogs.warning(QStringLiteral("Пароли не совпадают.\rВведите пароль ещё раз, одинаково в обоих полях."));
        else
            return ChosenPassword{answer->password, answer->remember};
    }
}

void removeLeftovers(const QString& dataFolder)
{
    const exports::BackupPaths paths = exports::backupPaths(dataFolder);
    dbfile::removeLeftovers(paths.source);
    exports::removeLeftoversIn(dataFolder);
    // The backup folder may not exist yet, so it is looked into only when it is there; the data
    // folder is handled in any case.
    if (QFileInfo(paths.folder).isDir())
        exports::removeLeftoversIn(paths.folder);
}

bool offerFirstRun(const QString& dataFolder, DialogService& dialogs, PasswordSetting& password, QWidget* window)
{
    const exports::BackupPaths paths = exports::backupPaths(dataFolder);
    // Decides both the wording and whether the restore answer is offered at all, which the switch
    // below depends on.
    const bool hasCopy = QFileInfo(paths.destination).isFile();
    QString text = QStringLiteral("Не найден файл базы:\r%1.\r").arg(shown(paths.source));
    if (hasCopy)
        text += QStringLiteral("В папке «%1» есть копия базы:\r%2\rЕё можно взять оттуда и поместить рядом с "
                               "программой, в папку данных.\r")
                    .arg(exports::backupFolderName(), shown(paths.destination));
    else
        text += QStringLiteral("Копии базы в папке «%1» нет. Если файл базы есть у Вас, поместите его рядом с "
                               "программой, в папку данных\r%2\rи подключитесь снова.\r")
                    .arg(exports::backupFolderName(), shown(QDir(dataFolder).absolutePath()));
    text += QStringLiteral("\rС чего начать?\r"
                           "«Создать новую базу» — пустая база данных;\r"
                           "«Преобразовать базу Access» — записи из базы Microsoft Access (.mdb, .accdb); её файл "
                           "останется без изменений");
    QStringList answers{QStringLiteral("Создать новую базу"), QStringLiteral("Преобразовать базу Access")};
    if (hasCopy) {
        text +=
            QStringLiteral(";\r«Восстановить из копии» — база из копии в папке «%1»").arg(exports::backupFolderName());
        answers << QStringLiteral("Восстановить из копии");
    }
    text += QStringLiteral(".");
    answers << QStringLiteral("Отмена");
    const std::optional<int> chosen = dialogs.choose(text, answers);
    // Cancel is always the last answer, so its index moves: 2 without a copy, 3 with one.
    // Comparing with size() - 1 catches it in both cases, along with a closed box.
    if (!chosen || *chosen < 0 || *chosen >= answers.size() - 1)
        return false;
    // The case numbers follow the order in which answers was filled, so a new answer has to be
    // added in both places. Index 2 gets this far only when the restore answer was added, so
    // default is reached only if the copy was found.
    switch (*chosen) {
    case 0:
        return createNew(dataFolder, paths.source, dialogs, password);
    case 1:
        return convertChosenAccessFile(dataFolder, window, dialogs, password);
    default:
        return restoreFromCopy(dataFolder, paths.destination, paths.source, dialogs, password);
    }
}

} // namespace velentor::app
