/*
 * Converts a Microsoft Access database into the program's own format by running velentor-db as a
 * child process and then putting the result in place. A Conversion works in two stages: build()
 * finds the program, asks the passwords, runs the child into a temporary file and checks what came
 * out; then either replaceAccessFile() or placeNew() gives that file its final name and calls
 * finish(). The second stage relies on build() having returned true, because it uses the temporary
 * name, password and report stored there. Failures after the temporary name is chosen remove the
 * temporaries and tell the user that the Access file is unchanged.
 */
#include "accessconversion.h"

#include "accesschild.h"
#include "accessfolder.h"

#include "access/accessheader.h"

#include "dbfile/dbfile.h"
#include "dialogservice.h"
#include "firstrun.h"
#include "passwordsetting.h"
#include "store/schema.h"
#include "store/storeerror.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velentor::app {

namespace {

// Passwords reach the child through these variables, not through its argument list. The same two
// names are removed in childEnvironment(), so both places must agree.
const char* const kAccessPasswordVariable = "VELENTOR_ACCESS_PASSWORD";
const char* const kNewPasswordVariable = "VELENTOR_DB_PASSWORD";
// The child's exit code for an Access password that is needed or does not fit. Callers test for it
// before childFailed(), which would report it as an unexpected answer.
constexpr int kExitAccessPassword = 3;

// For texts shown to the user; file operations keep the path as it was given.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Starts with a line break of its own, so it can be appended directly to a finished sentence.
QString untouched(const QString& file)
{
    return QStringLiteral("\rФайл «%1» не изменён.").arg(shown(file));
}

// True when one of the tables is one of the program's (as the conversion matches them: letter case ignored).
bool holdsProgramTable(const QStringList& tables)
{
    for (const store::schema::TableSpec& spec : store::schema::tables())
        for (const QString& table : tables)
            if (table.compare(spec.name, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// One conversion of one Access file into a new database in the data folder.
class Conversion
{
public:
    // The window, the dialogs and the password setting are borrowed, not owned, and must outlive
    // the conversion.
    Conversion(QString accessFile, QString dataFolder, QWidget* window, DialogService& dialogs,
               PasswordSetting& setting)
        : m_access(std::move(accessFile)), m_folder(std::move(dataFolder)), m_window(window), m_dialogs(dialogs),
          m_setting(setting)
    {
    }
    // Covers the ways out that did not clean up themselves. Once the new file has its final name,
    // m_newTemp is empty and nothing is removed.
    ~Conversion() { removeTemporaries(); }
    // A copy would share the temporary name, and destroying it would delete files the other still
    // works with.
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Asks the passwords and runs the child; true when the new database is complete under its temporary name.
    bool build();
    // The converted database replaces the Access file, which stays beside it under its kept name.
    bool replaceAccessFile();
    // The converted database becomes DB_Velentor.mdb, where there is none.
    bool placeNew();
    // The report box and file; the password for the session (and the keyring, when asked).
    void finish(const QString& keptAccess);

private:
    bool findProgram();
    // Checks the Access file, says when it holds none of the program's tables, and asks its password: "" when it
    // has none, nothing when refused or cancelled (the user was told).
    std::optional<QString> checkAndAskAccessPassword();
    bool offerDespiteNoProgramTables(const QStringList& tables);
    bool childFailed(const ChildRun& run, const QString& what);
    QString target() const { return m_folder + QLatin1Char('/') + store::schema::kDatabaseFileName; }
    // The user's names for what the child and the checks call by a temporary name.
    QString userNames(QString text) const;
    void placeReport(const QString& text);
    void removeTemporaries();

    QString m_access;
    QString m_folder;
    QWidget* m_window;
    DialogService& m_dialogs;
    PasswordSetting& m_setting;
    // Set by findProgram(), which must succeed before any child is run.
    QString m_program;
    // Non-empty while there may be something to clean up; emptied when the file gets its final
    // name or the temporaries are removed.
    QString m_newTemp;
    QString m_newTempName; // kept after the file got its final name, for the texts that named it
    QString m_childReport; // as the child printed it, naming the temporary file
    // Stays empty when the report could not be written, and the closing text then mentions no
    // file.
    QString m_reportFile;
    // Filled in build() after the user has chosen it, and used again for the check, the session
    // and the keyring.
    ChosenPassword m_newPassword;
};

QString Conversion::userNames(QString text) const
{
    // The name is empty until build() picks one, and replacing an empty text would insert the
    // target all through the message. Both the plain and the displayed form of the path are
    // replaced, since a text may hold either.
    if (!m_newTempName.isEmpty())
        text.replace(m_newTempName, target()).replace(shown(m_newTempName), shown(target()));
    return text;
}

bool Conversion::findProgram()
{
    m_program = velentorDbProgram();
    if (!m_program.isEmpty())
        return true;
    // When the variable is set, velentorDbProgram() looks nowhere else, so the user has to be told
    // about that setting and not about a missing installation.
    const QString named = qEnvironmentVariable("VELENTOR_DB_TOOL");
    if (!named.isEmpty()) {
        m_dialogs.warning(QStringLiteral("Программа velentor-db, которую называет переменная окружения "
                                         "VELENTOR_DB_TOOL («%1»), не найдена или не может быть запущена.")
                              .arg(shown(named)) +
                          untouched(m_access));
        return false;
    }
    m_dialogs.warning(QStringLiteral("Не найдена программа velentor-db, которая преобразует базы Access: её нет ни "
                                     "рядом с программой Velentor, ни в путях поиска программ.\r"
                                     "Переустановите Velentor или укажите путь к velentor-db в переменной "
                                     "окружения VELENTOR_DB_TOOL.") +
                      untouched(m_access));
    return false;
}

// Turns the way a child ended into one warning box and returns true when it has shown it. False
// means the child started, did not crash and returned 0. The tests run from the least to the most
// informative ending, because an exit code means something only after a normal exit. Cancellation
// has no case here and is handled by the caller beforehand.
bool Conversion::childFailed(const ChildRun& run, const QString& what)
{
    if (!run.started) {
        m_dialogs.warning(
            QStringLiteral("Программа «%1» не запустилась, и выполнить %2 не удалось.").arg(shown(m_program), what) +
            untouched(m_access));
        return true;
    }
    if (run.crashed) {
        m_dialogs.warning(
            QStringLiteral("Программа velentor-db аварийно завершилась, и выполнить %1 не удалось. Возможно, "
                           "файл базы Access «%2» повреждён.")
                    .arg(what, shown(m_access)) +
                untouched(m_access),
            userNames(run.message + QLatin1Char('\n') + run.detail).trimmed());
        return true;
    }
    // With code 1 the child has explained itself, so its message is the main text and the
    // library's words go to the details. For a crash or an unknown code both go to the details,
    // below a text written here.
    if (run.exitCode == 1) {
        m_dialogs.warning((run.message.isEmpty()
                               ? QStringLiteral("Базу Access «%1» не удалось преобразовать.").arg(shown(m_access))
                               : userNames(run.message)) +
                              untouched(m_access),
                          userNames(run.detail));
        return true;
    }
    if (run.exitCode != 0) {
        m_dialogs.warning(
            QStringLiteral("Программа velentor-db ответила неожиданно (код %1), и выполнить %2 не удалось. "
                           "Возможно, её версия не подходит к этой версии Velentor.")
                    .arg(run.exitCode)
                    .arg(what) +
                untouched(m_access),
            userNames(run.message + QLatin1Char('\n') + run.detail).trimmed());
        return true;
    }
    return false;
}

// Returns true to go on. A refusal is answered here with the cancellation box, so the caller just
// returns.
bool Conversion::offerDespiteNoProgramTables(const QStringList& tables)
{
    const QString held = tables.isEmpty() ? QStringLiteral("в нём нет ни одной таблицы")
                                          : QStringLiteral("в нём таблицы: %1").arg(tables.join(QStringLiteral(", ")));
    if (m_dialogs.confirm(QStringLiteral("В файле базы Access «%1» нет ни одной таблицы Velentor (Таб_БАК, Таб_ОАК, "
                                         "Таб_ОАМ, Таб_Ден, журналов и справочных значений); %2.\r"
                                         "Если всё равно преобразовать его, эти таблицы перейдут в новую базу как "
                                         "есть, а таблицы Velentor будут созданы пустыми: в программе не будет ни "
                                         "одной записи, и их придётся вводить заново.\r"
                                         "Преобразовать всё равно?")
                              .arg(shown(m_access), held)))
        return true;
    m_dialogs.warning(QStringLiteral("Преобразование отменено.") + untouched(m_access));
    return false;
}

// Runs the child with --check first without a password. Success means the file needs none, and
// code 3 starts the loop that asks for one; any other ending is a failure. An accepted password
// has therefore already opened the file once before the conversion starts.
std::optional<QString> Conversion::checkAndAskAccessPassword()
{
    const QStringList arguments{QStringLiteral("import"), QStringLiteral("--check"), m_access};
    const QString checking = QStringLiteral("проверку файла Access");
    // Starts without either password variable, so a value inherited from the window's environment
    // cannot decide the first check.
    QProcessEnvironment env = childEnvironment();
    ChildRun run = runChild(m_program, arguments, env, nullptr);
    // Lets two endings through, success and the password code; everything else is reported and
    // ends the conversion.
    if (!run.succeeded() && (!run.started || run.crashed || run.exitCode != kExitAccessPassword)) {
        childFailed(run, checking);
        return std::nullopt;
    }
    // Said before anything is asked: an Access file of something else is converted only when the user says so.
    if (!holdsProgramTable(run.tables) && !offerDespiteNoProgramTables(run.tables))
        return std::nullopt;
    // An empty text is a valid answer meaning no password, distinct from nullopt, which means
    // stop.
    if (run.succeeded())
        return QString();
    const QString prompt = QStringLiteral("Пароль базы Access %1:").arg(shown(m_access));
    // The number of attempts is not limited. The loop ends with a fitting password, a cancelled
    // question or a failure other than the password code.
    for (;;) {
        const std::optional<PasswordAnswer> answer = m_dialogs.askPassword(prompt, false);
        if (!answer) {
            m_dialogs.warning(QStringLiteral("Преобразование отменено.") + untouched(m_access));
            return std::nullopt;
        }
        // Inserting replaces the value of the previous attempt, so one environment serves all the
        // tries.
        env.insert(QString::fromLatin1(kAccessPasswordVariable), answer->password);
        run = runChild(m_program, arguments, env, nullptr);
        if (run.succeeded())
            return answer->password;
        if (!run.started || run.crashed || run.exitCode != kExitAccessPassword) {
            childFailed(run, checking);
            return std::nullopt;
        }
        m_dialogs.warning(QStringLiteral("Пароль базы Access «%1» не подходит.\rВведите его ещё раз, с учётом "
                                         "регистра и раскладки клавиатуры.")
                              .arg(shown(m_access)));
    }
}

// Leaves a complete, checked database under the temporary name and returns true, or tells the user
// why not and returns false. Nothing in the folder has its final name yet, so until this point
// stopping needs no more than removing the temporaries.
bool Conversion::build()
{
    // Looked up first, so nobody types passwords for a conversion that cannot run.
    if (!findProgram())
        return false;
    const std::optional<QString> access = checkAndAskAccessPassword();
    if (!access)
        return false;
    // The Access password is offered as the default only when there is one; the same value is
    // handed to askNewPasswordTwice below.
    const QString prompt = access->isEmpty()
                               ? QStringLiteral("Пароль новой базы %1:").arg(store::schema::kDatabaseFileName)
                               : QStringLiteral("Пароль новой базы %1 (по умолчанию тот же, что у базы Access):")
                                     .arg(store::schema::kDatabaseFileName);
    const std::optional<ChosenPassword> chosen =
        askNewPasswordTwice(m_dialogs, prompt, m_setting.canRemember(), *access);
    if (!chosen) {
        m_dialogs.warning(QStringLiteral("Преобразование отменено.") + untouched(m_access));
        return false;
    }
    m_newPassword = *chosen;

    // The temporary file lies in the data folder itself, so it can later take its final name by a
    // rename, which does not work across file systems.
    m_newTemp = freeTempName(m_folder, store::schema::kDatabaseFileName, QStringLiteral(".tmp"));
    // A second copy, because m_newTemp is emptied when the file is in place while the report still
    // has to be translated by userNames().
    m_newTempName = m_newTemp;
    QProcessEnvironment env = childEnvironment();
    // For a file without a password the variable is left out entirely, not set to an empty value.
    if (!access->isEmpty())
        env.insert(QString::fromLatin1(kAccessPasswordVariable), *access);
    env.insert(QString::fromLatin1(kNewPasswordVariable), m_newPassword.password);

    // Gone before any box that follows, so a screen reader finds that box and not a hidden dialog.
    auto progress = std::make_unique<QProgressDialog>(
        QStringLiteral("Преобразование базы Access «%1» в базу Velentor…").arg(shown(m_access)), QString(), 0, 0,
        m_window);
    progress->setObjectName(QStringLiteral("ПреобразованиеAccess"));
    progress->setAccessibleName(QStringLiteral("Преобразование базы Access"));
    progress->setWindowTitle(QApplication::applicationDisplayName());
    auto* bar = new QProgressBar(progress.get());
    bar->setObjectName(QStringLiteral("ХодПреобразования"));
    bar->setAccessibleName(QStringLiteral("Ход преобразования базы Access"));
    // With a maximum of 200 and a value of 50 this reads "25% (50 из 200 записей)". The numbers
    // come from the child's PROGRESS lines through runChild().
    bar->setFormat(QStringLiteral("%p% (%v из %m записей)"));
    progress->setBar(bar);
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), progress.get());
    cancel->setObjectName(QStringLiteral("ОтменитьПреобразование"));
    cancel->setAccessibleName(QStringLiteral("Отменить преобразование базы Access"));
    progress->setCancelButton(cancel);
    progress->setWindowModality(Qt::WindowModal);
    // By default the dialog resets and hides on reaching its maximum. The child may still be
    // finishing then, so it must stay until it is destroyed below.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // Without this the dialog would wait a few seconds before showing itself.
    progress->setMinimumDuration(0);
    progress->show();

    // The report is printed only: the window writes it itself, naming the user's files.
    const ChildRun run = runChild(m_program,
                                  {QStringLiteral("import"), QStringLiteral("--progress"),
                                   QStringLiteral("--no-report-file"), m_access, m_newTemp},
                                  env, progress.get());
    progress.reset();
    // Must come before the other tests: a cancelled child is killed, so it also looks crashed, and
    // the user would be told that the file may be damaged.
    if (run.cancelled) {
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Преобразование отменено.") + untouched(m_access));
        return false;
    }
    // The check accepted this password, yet the file is opened anew here and can still answer with
    // the password code, which needs its own message.
    if (run.started && !run.crashed && run.exitCode == kExitAccessPassword) {
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Пароль базы Access «%1» не подошёл.").arg(shown(m_access)) +
                              untouched(m_access),
                          run.message);
        return false;
    }
    if (childFailed(run, QStringLiteral("преобразование базы Access"))) {
        removeTemporaries();
        return false;
    }
    // Kept untranslated, because the names to put into it are settled only in finish(), after the
    // file has been placed.
    m_childReport = run.report;
    // The child checked what it made; this makes sure a database that opens with the new password is what goes in.
    QString problem;
    // Problems found by the check and an exception from opening the database end in the same
    // string, so one branch below handles both.
    try {
        const dbfile::CheckReport check = dbfile::checkDatabase(m_newTemp, m_newPassword.password);
        if (!check.ok())
            problem = check.problems.join(QStringLiteral("; "));
    } catch (const store::StoreError& e) {
        problem = userNames(e.message());
    }
    // The sentence below adds its own full stop, so those at the end of the joined text are
    // dropped first.
    while (problem.endsWith(QLatin1Char('.')))
        problem.chop(1);
    if (!problem.isEmpty()) {
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Преобразованная база не прошла проверку: %1.").arg(problem) +
                          untouched(m_access));
        return false;
    }
    // The contents go to disk before the file gets its real name; otherwise a power failure could
    // leave that name on an incomplete database.
    if (!syncPath(m_newTemp, false)) {
        removeTemporaries();
        m_dialogs.warning(
            QStringLiteral("Преобразованную базу не удалось записать на диск в папке «%1».").arg(shown(m_folder)) +
            untouched(m_access));
        return false;
    }
    return true;
}

// Used when the Access file itself occupies the database's name, so m_access and target() are the
// same path here. Requires a successful build().
bool Conversion::replaceAccessFile()
{
    const QString database = target();
    // The Access file gets its second name first (a link: no byte is copied, nothing can be half-written); only
    // then does the converted file take the first name, in one rename. A kill in between leaves the Access file
    // under both names, and the next attempt drops the second.
    const KeptName kept = keepSecondName(m_folder, database);
    // Nothing has been renamed at this point, so the Access file still stands under its own name
    // and the temporaries can simply go.
    if (!kept.done) {
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Файл базы Access не удалось сохранить под именем «%1» в папке «%2».")
                              .arg(QFileInfo(kept.path).fileName(), shown(m_folder)) +
                          untouched(database));
        return false;
    }
    // The folder is synced between the two steps, so that the second name is on disk before the
    // first one is taken over.
    syncPath(m_folder, true);
    // rename() replaces an existing target in one step, so the name refers to either the old file
    // or the new one at any moment.
    if (::rename(QFile::encodeName(m_newTemp).constData(), QFile::encodeName(database).constData()) != 0) {
        // Takes back the second name, leaving the Access file under its original name alone, as
        // before the attempt.
        QFile::remove(kept.path);
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Преобразованная база не встала на место файла «%1».").arg(shown(database)) +
                          untouched(database));
        return false;
    }
    syncPath(m_folder, true);
    // The file is now the user's database and no longer a temporary, so the name is forgotten
    // before any cleanup can run.
    m_newTemp.clear();
    finish(kept.path);
    return true;
}

// Used when the Access file was picked by the user and stays where it is. The target must still be
// free: placing never overwrites, even if a file appeared there while the child was running.
bool Conversion::placeNew()
{
    const QString database = target();
    if (!placeWithoutReplacing(m_newTemp, database)) {
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Преобразованная база не записана как «%1»: %2.")
                              .arg(shown(database), QFileInfo::exists(database)
                                                        ? QStringLiteral("такой файл уже появился")
                                                        : QStringLiteral("в папку нельзя записать")) +
                          untouched(m_access));
        return false;
    }
    syncPath(m_folder, true);
    m_newTemp.clear();
    // An empty name tells finish() that no Access file was renamed, which selects the other
    // closing text and leaves that path in the report as it is.
    finish(QString());
    return true;
}

// Writes the report under a temporary name and then gives it the first free numbered one. A
// failure is silent, since the conversion itself has succeeded and finish() shows the same report
// in its box anyway.
void Conversion::placeReport(const QString& text)
{
    // Like the database, the report is for its owner's eyes only; it never takes the place of another file.
    const QString temp = freeTempName(m_folder, store::schema::kDatabaseFileName, QStringLiteral(".txt.tmp"));
    QFile out(temp);
    // Flushing is part of the test because a full disk may show up only when the buffer is written
    // out.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(text.toUtf8() + '\n') < 0 || !out.flush()) {
        out.remove();
        return;
    }
    // Narrowed while the file still has its temporary name, before the final name appears.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.close();
    // With reports 1 and 2 already there, the third pass places number 3. The existence test skips
    // taken names, and the placing call also covers a file that appears between the two.
    for (int n = 1; n < 1000; ++n) {
        const QString name = reportName(m_folder, n);
        if (!QFileInfo::exists(name) && placeWithoutReplacing(temp, name)) {
            m_reportFile = name;
            return;
        }
    }
    // Reached when none of the 999 names could be used; the temporary copy goes and m_reportFile
    // stays empty.
    QFile::remove(temp);
}

// Runs after the database has its final name, so nothing here can undo the conversion. It
// translates the report, saves it, hands the password to the session, shows the closing box and
// last of all deals with the keyring.
void Conversion::finish(const QString& keptAccess)
{
    // The report names the Access file by the name it keeps from now on, and the new database by its own.
    QString report = m_childReport;
    // Must run before userNames(). When the Access file was replaced, its old path is also the new
    // database's path, so in the reverse order the new database would be renamed to the kept
    // Access file in the report. The quotes are part of the search, so longer paths that merely
    // begin the same way are left alone.
    if (!keptAccess.isEmpty())
        report.replace(QStringLiteral("«%1»").arg(shown(m_access)), QStringLiteral("«%1»").arg(shown(keptAccess)));
    report = userNames(report);
    removeTemporaries();
    placeReport(report);
    m_setting.useForSession(m_newPassword.password);
    QString text = keptAccess.isEmpty()
                       ? QStringLiteral("База Access «%1» преобразована в базу Velentor «%2».")
                             .arg(shown(m_access), shown(target()))
                       : QStringLiteral("База Access «%1» преобразована в базу Velentor.\rФайл базы Access сохранён "
                                        "рядом без изменений под именем «%2».")
                             .arg(shown(m_access), QFileInfo(keptAccess).fileName());
    if (!m_reportFile.isEmpty())
        text += QStringLiteral("\rОтчёт о преобразовании записан в файл «%1».").arg(shown(m_reportFile));
    // The report is shown here whether or not its file could be written.
    if (!report.isEmpty())
        text += QStringLiteral("\r\r") + report;
    m_dialogs.information(text);
    // As at connecting: a keyring that does not take the password is said now, not found out at the next start.
    if (m_newPassword.remember)
        rememberOrSay(m_setting, m_dialogs, m_newPassword.password);
}

// May be called repeatedly: after the first call the name is empty and the next one does nothing.
void Conversion::removeTemporaries()
{
    // The child's own temporary files are named after the new file, so they carry the token too.
    if (!m_newTemp.isEmpty())
        removeConversionLeftovers(m_folder);
    m_newTemp.clear();
}

} // namespace

bool isAccessFile(const QString& path)
{
    return access::isAccessFile(path);
}

// Handles an Access file found under the database's own name. Returns true only when the new
// database has taken that name; after a refusal or a failure the caller still has the Access file
// there.
bool offerAccessConversion(const QString& dataFolder, QWidget* window, DialogService& dialogs,
                           PasswordSetting& password)
{
    const QString database = dataFolder + QLatin1Char('/') + store::schema::kDatabaseFileName;
    // Clears what an interrupted earlier attempt may have left, before the question is put and
    // before a new temporary name is chosen.
    removeConversionLeftovers(dataFolder);
    if (!dialogs.confirm(QStringLiteral("Файл «%1» — база данных формата Microsoft Access. Velentor хранит записи в "
                                        "базе своего формата и к базе Access не подключается.\r"
                                        "Преобразовать её в базу Velentor? Все таблицы и записи перейдут в новую "
                                        "базу, а файл Access останется рядом без изменений под именем «%2».")
                             .arg(shown(database), QFileInfo(keptAccessName(dataFolder, 1)).fileName()))) {
        dialogs.warning(QStringLiteral("База не преобразована.") + untouched(database) +
                        QStringLiteral("\rЧтобы работать с ней в Velentor, нажмите «Подключится к БД» ещё раз и "
                                       "согласитесь её преобразовать."));
        return false;
    }
    // Tested before the conversion begins, so a folder that cannot take the result costs no
    // password questions and no long run.
    if (!folderWritable(dataFolder, dialogs))
        return false;
    Conversion conversion(database, dataFolder, window, dialogs, password);
    // The second step runs only after a successful first one; on the way out the destructor clears
    // any temporary file that is left.
    return conversion.build() && conversion.replaceAccessFile();
}

// Converts a file the user picks into the data folder. Cancelling the file dialog returns false
// without a message, unlike the later refusals.
bool convertChosenAccessFile(const QString& dataFolder, QWidget* window, DialogService& dialogs,
                             PasswordSetting& password)
{
    removeConversionLeftovers(dataFolder);
    const std::optional<QString> chosen = dialogs.openFile(
        {QStringLiteral("Файл базы Access для преобразования"), QString(),
         QStringLiteral("Базы Access (*.mdb *.accdb *.MDB *.ACCDB);;Все файлы (*)"), QDir::homePath()});
    if (!chosen)
        return false;
    // Made absolute because the path is passed to another process and also shown in the texts.
    const QString access = QFileInfo(*chosen).absoluteFilePath();
    // The dialog's filter also offers all files, so the choice is checked by content here and not
    // by its extension.
    if (!QFileInfo(access).isFile() || !isAccessFile(access)) {
        dialogs.warning(QStringLiteral("Файл «%1» — не база данных Microsoft Access (или не читается).\r"
                                       "Выберите файл базы Access (.mdb или .accdb).")
                            .arg(shown(access)) +
                        untouched(access));
        return false;
    }
    if (!folderWritable(dataFolder, dialogs))
        return false;
    Conversion conversion(access, dataFolder, window, dialogs, password);
    return conversion.build() && conversion.placeNew();
}

} // namespace velentor::app
