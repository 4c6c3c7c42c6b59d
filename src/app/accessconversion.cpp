#include "accessconversion.h"

#include "access/accessheader.h"

#include "dbfile/dbfile.h"
#include "dialogservice.h"
#include "firstrun.h"
#include "passwordsetting.h"
#include "store/schema.h"
#include "store/storeerror.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace velentor::app {

namespace {

// Every temporary name of a conversion carries this, so the next attempt recognises what a killed one left.
const QString kTempToken = QStringLiteral(".velentor-access-conversion-");
const char* const kAccessPasswordVariable = "VELENTOR_ACCESS_PASSWORD";
const char* const kNewPasswordVariable = "VELENTOR_DB_PASSWORD";

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString untouched(const QString& file)
{
    return QStringLiteral("\rФайл «%1» не изменён.").arg(shown(file));
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool syncPath(const QString& path, bool directory)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool sameInode(const QString& a, const QString& b)
{
    struct stat sa
    {
    };
    struct stat sb
    {
    };
    return ::stat(nativePath(a).constData(), &sa) == 0 && ::stat(nativePath(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 kBlock = 1 << 20;
    while (!fa.atEnd()) {
        if (fa.read(kBlock) != fb.read(kBlock))
            return false;
    }
    return true;
}

// Puts `from` at `to` only if nothing is there, in one step (a link, then the temporary name goes). A file system
// without links (a FAT memory stick) gets a rename after a look that nothing is there.
bool placeWithoutReplacing(const QString& from, const QString& to)
{
    if (::link(nativePath(from).constData(), nativePath(to).constData()) == 0) {
        ::unlink(nativePath(from).constData());
        return true;
    }
    if (errno == EEXIST || QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return false;
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0;
}

QString freeTempName(const QString& folder, const QString& base, const QString& suffix)
{
    for (;;) {
        const QString name = folder + QLatin1Char('/') + base + kTempToken +
                             QString::number(QRandomGenerator::global()->generate64(), 36) + suffix;
        if (!QFileInfo::exists(name))
            return name;
    }
}

// «DB_Velentor (Access).mdb», then «DB_Velentor (Access 2).mdb» and on.
QString keptAccessName(const QString& folder, int n)
{
    const QString base = QFileInfo(store::schema::kDatabaseFileName).completeBaseName();
    const QString suffix = QFileInfo(store::schema::kDatabaseFileName).suffix();
    return folder + QLatin1Char('/') + base +
           (n <= 1 ? QStringLiteral(" (Access).") : QStringLiteral(" (Access %1).").arg(n)) + suffix;
}

// A name keptAccessName gives.
bool isKeptAccessName(const QString& fileName)
{
    static const QRegularExpression kept(
        QStringLiteral("^%1 \\(Access( [0-9]+)?\\)\\.%2$")
            .arg(QRegularExpression::escape(QFileInfo(store::schema::kDatabaseFileName).completeBaseName()),
                 QRegularExpression::escape(QFileInfo(store::schema::kDatabaseFileName).suffix())));
    return kept.match(fileName).hasMatch();
}

QString reportName(const QString& folder, int n)
{
    return folder + QLatin1Char('/') +
           (n <= 1 ? QStringLiteral("Отчёт о преобразовании базы Access.txt")
                   : QStringLiteral("Отчёт о преобразовании базы Access (%1).txt").arg(n));
}

// What the child said and how it ended.
struct ChildRun
{
    bool started = false;
    bool crashed = false;
    bool cancelled = false;
    int exitCode = -1;
    QString report; // standard output other than the progress lines
    QString errors; // standard error
};

// Runs velentor-db asynchronously: the window keeps painting, and a progress dialog, when given, follows the
// PROGRESS lines and can cancel. The secrets travel in `env` only.
ChildRun runChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                  QProgressDialog* progress)
{
    ChildRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(env);
    // The passwords come from the environment: the child never waits for a prompt, on its input or on a terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] {
        ::setsid();
#ifdef Q_OS_LINUX
        // A window killed meanwhile takes its child along, so no conversion goes on with nobody to place its result.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    });
    QByteArray pending;
    int shift = 0;
    const auto takeLines = [&](bool all) {
        pending += process.readAllStandardOutput();
        for (;;) {
            qsizetype end = pending.indexOf('\n');
            if (end < 0 && !(all && !pending.isEmpty()))
                break;
            if (end < 0)
                end = pending.size();
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() == 3 && words[0] == "PROGRESS") {
                bool okDone = false;
                bool okTotal = false;
                const qint64 done = words[1].toLongLong(&okDone);
                const qint64 total = words[2].toLongLong(&okTotal);
                if (okDone && okTotal && progress && total > 0) {
                    shift = 0;
                    while ((total >> shift) > INT_MAX)
                        ++shift;
                    progress->setMaximum(static_cast<int>(total >> shift));
                    progress->setValue(static_cast<int>(std::min(done, total) >> shift));
                }
                continue;
            }
            run.report += QString::fromUtf8(line) + QLatin1Char('\n');
        }
    };
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] { takeLines(false); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (progress) {
        const auto cancel = [&] {
            run.cancelled = true;
            loop.quit();
        };
        // The button, closing the dialog and Escape.
        QObject::connect(progress, &QProgressDialog::canceled, &loop, cancel);
        QObject::connect(progress, &QDialog::rejected, &loop, cancel);
    }
    process.start();
    if (!process.waitForStarted(-1))
        return run;
    run.started = true;
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        // Cancelled, or the program is quitting: the child's result is not wanted.
        run.cancelled = true;
        // The child leads its own process group (setsid above): whatever it started goes with it.
        if (const qint64 pid = process.processId(); pid > 0)
            ::kill(static_cast<pid_t>(-pid), SIGKILL);
        process.kill();
        process.waitForFinished(-1);
    }
    takeLines(true);
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    run.report = run.report.trimmed();
    return run;
}

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the passwords typed for this conversion reach the child.
    env.remove(QString::fromLatin1(kAccessPasswordVariable));
    env.remove(QString::fromLatin1(kNewPasswordVariable));
    return env;
}

// One conversion of one Access file into a new database in the data folder.
class Conversion
{
public:
    Conversion(QString accessFile, QString dataFolder, QWidget* window, DialogService& dialogs,
               PasswordSetting& setting)
        : m_access(std::move(accessFile)), m_folder(std::move(dataFolder)), m_window(window), m_dialogs(dialogs),
          m_setting(setting)
    {
    }
    ~Conversion() { removeTemporaries(); }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Asks the passwords and runs the child; true when the new database is complete under its temporary name.
    bool build();
    // The converted database replaces the Access file, which stays beside it under its kept name.
    bool replaceAccessFile();
    // The converted database becomes DB_Velentor.mdb, where there is none.
    bool placeNew();
    // The report box; the password for the session (and the keyring, when asked).
    void finish(const QString& keptAccess);

private:
    bool findProgram();
    // The Access password ("" when the file has none), or nothing when cancelled or refused (the user was told).
    std::optional<QString> accessPassword();
    bool childFailed(const ChildRun& run, const QString& what);
    QString target() const { return m_folder + QLatin1Char('/') + store::schema::kDatabaseFileName; }
    void placeReport();
    void removeTemporaries();

    QString m_access;
    QString m_folder;
    QWidget* m_window;
    DialogService& m_dialogs;
    PasswordSetting& m_setting;
    QString m_program;
    QString m_newTemp;
    QString m_reportTemp;
    QString m_report;
    QString m_reportFile;
    ChosenPassword m_newPassword;
};

bool Conversion::findProgram()
{
    m_program = velentorDbProgram();
    if (!m_program.isEmpty())
        return true;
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
            run.errors);
        return true;
    }
    if (run.exitCode == 1) {
        m_dialogs.warning((run.errors.isEmpty()
                               ? QStringLiteral("Базу Access «%1» не удалось преобразовать.").arg(shown(m_access))
                               : run.errors) +
                          untouched(m_access));
        return true;
    }
    if (run.exitCode != 0) {
        m_dialogs.warning(
            QStringLiteral("Программа velentor-db ответила неожиданно (код %1), и выполнить %2 не удалось. "
                           "Возможно, её версия не подходит к этой версии Velentor.")
                    .arg(run.exitCode)
                    .arg(what) +
                untouched(m_access),
            run.errors);
        return true;
    }
    return false;
}

std::optional<QString> Conversion::accessPassword()
{
    const QStringList arguments{QStringLiteral("import"), QStringLiteral("--check"), m_access};
    const QString checking = QStringLiteral("проверку файла Access");
    QProcessEnvironment env = childEnvironment();
    ChildRun run = runChild(m_program, arguments, env, nullptr);
    if (run.started && !run.crashed && run.exitCode == 0)
        return QString();
    if (!run.started || run.crashed || run.exitCode != 3) {
        childFailed(run, checking);
        return std::nullopt;
    }
    const QString prompt = QStringLiteral("Пароль базы Access %1:").arg(shown(m_access));
    for (;;) {
        const std::optional<PasswordAnswer> answer = m_dialogs.askPassword(prompt, false);
        if (!answer) {
            m_dialogs.warning(QStringLiteral("Преобразование отменено.") + untouched(m_access));
            return std::nullopt;
        }
        env.insert(QString::fromLatin1(kAccessPasswordVariable), answer->password);
        run = runChild(m_program, arguments, env, nullptr);
        if (run.started && !run.crashed && run.exitCode == 0)
            return answer->password;
        if (!run.started || run.crashed || run.exitCode != 3) {
            childFailed(run, checking);
            return std::nullopt;
        }
        m_dialogs.warning(QStringLiteral("Пароль базы Access «%1» не подходит.\rВведите его ещё раз, с учётом "
                                         "регистра и раскладки клавиатуры.")
                              .arg(shown(m_access)));
    }
}

bool Conversion::build()
{
    if (!findProgram())
        return false;
    const std::optional<QString> access = accessPassword();
    if (!access)
        return false;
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

    m_newTemp = freeTempName(m_folder, store::schema::kDatabaseFileName, QStringLiteral(".tmp"));
    m_reportTemp = freeTempName(m_folder, store::schema::kDatabaseFileName, QStringLiteral(".txt.tmp"));
    QProcessEnvironment env = childEnvironment();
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
    bar->setFormat(QStringLiteral("%p% (%v из %m записей)"));
    progress->setBar(bar);
    auto* cancel = new QPushButton(QStringLiteral("Отменить"), progress.get());
    cancel->setObjectName(QStringLiteral("ОтменитьПреобразование"));
    cancel->setAccessibleName(QStringLiteral("Отменить преобразование базы Access"));
    progress->setCancelButton(cancel);
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->show();

    const ChildRun run = runChild(m_program,
                                  {QStringLiteral("import"), QStringLiteral("--progress"),
                                   QStringLiteral("--report-file"), m_reportTemp, m_access, m_newTemp},
                                  env, progress.get());
    progress.reset();
    if (run.cancelled) {
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Преобразование отменено.") + untouched(m_access));
        return false;
    }
    if (run.started && !run.crashed && run.exitCode == 3) {
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Пароль базы Access «%1» не подошёл.").arg(shown(m_access)) +
                              untouched(m_access),
                          run.errors);
        return false;
    }
    if (childFailed(run, QStringLiteral("преобразование базы Access"))) {
        removeTemporaries();
        return false;
    }
    m_report = run.report;
    // The child checked what it made; this makes sure a database that opens with the new password is what goes in.
    QString problem;
    try {
        const dbfile::CheckReport check = dbfile::checkDatabase(m_newTemp, m_newPassword.password);
        if (!check.ok())
            problem = check.problems.join(QStringLiteral("; "));
    } catch (const store::StoreError& e) {
        problem = e.message();
    }
    while (problem.endsWith(QLatin1Char('.')))
        problem.chop(1);
    if (!problem.isEmpty()) {
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Преобразованная база не прошла проверку: %1.").arg(problem) +
                          untouched(m_access));
        return false;
    }
    if (!syncPath(m_newTemp, false)) {
        removeTemporaries();
        m_dialogs.warning(
            QStringLiteral("Преобразованную базу не удалось записать на диск в папке «%1».").arg(shown(m_folder)) +
            untouched(m_access));
        return false;
    }
    return true;
}

bool Conversion::replaceAccessFile()
{
    const QString database = target();
    // The Access file gets its second name first (a link: no byte is copied, nothing can be half-written); only
    // then does the converted file take the first name, in one rename. A kill in between leaves the Access file
    // under both names, and the next attempt drops the second.
    QString kept;
    bool linked = false;
    for (int n = 1; !linked; ++n) {
        kept = keptAccessName(m_folder, n);
        if (QFileInfo::exists(kept) || QFileInfo(kept).isSymLink())
            continue;
        if (::link(nativePath(database).constData(), nativePath(kept).constData()) == 0) {
            linked = true;
            break;
        }
        if (errno == EEXIST)
            continue;
        // A file system without hard links: a synced byte copy under a temporary name, then its name.
        const QString copy = freeTempName(m_folder, store::schema::kDatabaseFileName, QStringLiteral(".mdb.tmp"));
        if (QFile::copy(database, copy) && syncPath(copy, false) && placeWithoutReplacing(copy, kept)) {
            linked = true;
            break;
        }
        QFile::remove(copy);
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Файл базы Access не удалось сохранить под именем «%1» в папке «%2».")
                              .arg(QFileInfo(kept).fileName(), shown(m_folder)) +
                          untouched(database));
        return false;
    }
    syncPath(m_folder, true);
    if (::rename(nativePath(m_newTemp).constData(), nativePath(database).constData()) != 0) {
        QFile::remove(kept);
        removeTemporaries();
        m_dialogs.warning(QStringLiteral("Преобразованная база не встала на место файла «%1».").arg(shown(database)) +
                          untouched(database));
        return false;
    }
    syncPath(m_folder, true);
    m_newTemp.clear();
    finish(kept);
    return true;
}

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
    finish(QString());
    return true;
}

void Conversion::placeReport()
{
    // The child writes the report beside the database; when it did not, the printed one is kept. Like the database,
    // it is for its owner's eyes only.
    if (QFileInfo(m_reportTemp).isFile()) {
        QFile::setPermissions(m_reportTemp, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        QFile out(m_reportTemp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(m_report.toUtf8() + '\n') < 0) {
            out.remove();
            return;
        }
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    for (int n = 1; n < 1000; ++n) {
        const QString name = reportName(m_folder, n);
        if (!QFileInfo::exists(name) && placeWithoutReplacing(m_reportTemp, name)) {
            m_reportFile = name;
            return;
        }
    }
}

void Conversion::finish(const QString& keptAccess)
{
    placeReport();
    removeTemporaries();
    if (m_newPassword.remember)
        m_setting.remember(m_newPassword.password);
    m_setting.useForSession(m_newPassword.password);
    QString text = keptAccess.isEmpty()
                       ? QStringLiteral("База Access «%1» преобразована в базу Velentor «%2».")
                             .arg(shown(m_access), shown(target()))
                       : QStringLiteral("База Access «%1» преобразована в базу Velentor.\rФайл базы Access сохранён "
                                        "рядом без изменений под именем «%2».")
                             .arg(shown(m_access), QFileInfo(keptAccess).fileName());
    if (!m_reportFile.isEmpty())
        text += QStringLiteral("\rОтчёт о преобразовании записан в файл «%1».").arg(shown(m_reportFile));
    if (!m_report.isEmpty())
        text += QStringLiteral("\r\r") + m_report;
    m_dialogs.information(text);
}

void Conversion::removeTemporaries()
{
    // The child's own temporary files are named after the new file, so they carry the token too.
    if (!m_newTemp.isEmpty() || !m_reportTemp.isEmpty())
        removeConversionLeftovers(m_folder);
    m_newTemp.clear();
    m_reportTemp.clear();
}

} // namespace

bool isAccessFile(const QString& path)
{
    return access::isAccessFile(path);
}

QString velentorDbProgram()
{
    const QString name = QStringLiteral("velentor-db");
    const QString override = qEnvironmentVariable("VELENTOR_DB_TOOL");
    if (!override.isEmpty())
        return QFileInfo(override).isExecutable() ? QFileInfo(override).absoluteFilePath() : QString();
    const QString here = QCoreApplication::applicationDirPath();
    QStringList candidates{here + QLatin1Char('/') + name};
#ifdef VELENTOR_DB_TOOL_FROM_APP
    candidates << QDir::cleanPath(here + QLatin1Char('/') + QStringLiteral(VELENTOR_DB_TOOL_FROM_APP) +
                                  QLatin1Char('/') + name);
#endif
    for (const QString& c : candidates) {
        const QFileInfo info(c);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

void removeConversionLeftovers(const QString& dataFolder)
{
    const QDir folder(dataFolder);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QString database = folder.filePath(store::schema::kDatabaseFileName);
    const bool accessInPlace = isAccessFile(database);
    for (const QFileInfo& e : entries) {
        if (e.fileName().contains(kTempToken)) {
            QFile::remove(e.filePath());
            continue;
        }
        // A kept name made just before the kill: the Access file it holds is still DB_Velentor.mdb.
        if (accessInPlace && isKeptAccessName(e.fileName()) && e.isFile() && !e.isSymLink() &&
            (sameInode(e.filePath(), database) || sameBytes(e.filePath(), database)))
            QFile::remove(e.filePath());
    }
}

bool offerAccessConversion(const QString& dataFolder, QWidget* window, DialogService& dialogs,
                           PasswordSetting& password)
{
    const QString database = dataFolder + QLatin1Char('/') + store::schema::kDatabaseFileName;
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
    if (!folderWritable(dataFolder, dialogs))
        return false;
    Conversion conversion(database, dataFolder, window, dialogs, password);
    return conversion.build() && conversion.replaceAccessFile();
}

bool convertChosenAccessFile(const QString& dataFolder, QWidget* window, DialogService& dialogs,
                             PasswordSetting& password)
{
    removeConversionLeftovers(dataFolder);
    const std::optional<QString> chosen = dialogs.openFile(
        {QStringLiteral("Файл базы Access для преобразования"), QString(),
         QStringLiteral("Базы Access (*.mdb *.accdb *.MDB *.ACCDB);;Все файлы (*)"), QDir::homePath()});
    if (!chosen)
        return false;
    const QString access = QFileInfo(*chosen).absoluteFilePath();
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
