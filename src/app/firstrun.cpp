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
    const QString untouched = QStringLiteral("\rКопия не изменена, база не восстановлена.");
    try {
        const dbfile::CheckReport report = dbfile::checkDatabase(copy, password);
        if (report.ok())
            return true;
        dialogs.warning(QStringLiteral("Копия базы «%1» повреждена или неполна: %2.")
                                .arg(shown(copy), report.problems.join(QStringLiteral("; "))) +
                            untouched,
                        report.integrity.join(QLatin1Char('\n')));
    } catch (const store::StoreError& e) {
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
    if (QFileInfo(paths.folder).isDir())
        exports::removeLeftoversIn(paths.folder);
}

bool offerFirstRun(const QString& dataFolder, DialogService& dialogs, PasswordSetting& password, QWidget* window)
{
    const exports::BackupPaths paths = exports::backupPaths(dataFolder);
    const QString orAccess = QStringLiteral("\r\rЕсли Ваши записи хранятся в базе Microsoft Access (.mdb, .accdb), "
                                            "ответьте «Нет»: программа предложит преобразовать её.");
    if (QFileInfo(paths.destination).isFile()) {
        if (dialogs.confirm(QStringLiteral("В папке «%1» есть копия базы:\r%2\rВосстановить базу из этой копии?")
                                .arg(exports::backupFolderName(), shown(paths.destination)) +
                            orAccess))
            return restoreFromCopy(dataFolder, paths.destination, paths.source, dialogs, password);
    } else if (dialogs.confirm(QStringLiteral("Копии базы в папке «%1» нет.\rСоздать новую пустую базу данных\r%2?")
                                   .arg(exports::backupFolderName(), shown(paths.source)) +
                               orAccess)) {
        return createNew(dataFolder, paths.source, dialogs, password);
    }
    if (!dialogs.confirm(QStringLiteral("Создать базу\r%1\rиз базы данных Microsoft Access (.mdb, .accdb)?\r"
                                        "Файл Access выбирается в следующем окне; он останется без изменений.")
                             .arg(shown(paths.source))))
        return false;
    return convertChosenAccessFile(dataFolder, window, dialogs, password);
}

} // namespace velentor::app
