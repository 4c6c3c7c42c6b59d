// velentor-db import: an Access file becomes a new Velentor database (and --check, which the window runs first).

#include "commands.h"
#include "options.h"
#include "passwordinput.h"

#include "access/accessfile.h"
#include "access/accessheader.h"
#include "access/accessimport.h"
#include "access/faultguard.h"
#include "dbfile/dbfile.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <sys/stat.h>

namespace velentor::tools {

namespace {

// Has its own code so that the caller can tell a missing or wrong Access password from other
// failures; both --check and a real import return it.
constexpr int kExitAccessPassword = 3;
const char* const kAccessPasswordVariable = "VELENTOR_ACCESS_PASSWORD";
const char* const kNewPasswordVariable = "VELENTOR_DB_PASSWORD";

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString importUsage()
{
    return QStringLiteral("Использование: velentor-db import [--progress] [--report-file ОТЧЁТ] [--replace] "
                          "ФАЙЛ_ACCESS НОВЫЙ_ФАЙЛ\n"
                          "               velentor-db import [--progress] --no-report-file ФАЙЛ_ACCESS НОВЫЙ_ФАЙЛ\n"
                          "               velentor-db import --check ФАЙЛ_ACCESS");
}

// The library's own detail, when there is one, goes on a second line under the message.
void printAccessError(const access::AccessError& e)
{
    printErr(e.detail().isEmpty() ? e.message()
                                  : e.message() + QLatin1Char('\n') + access::libraryDetailLine(e.detail()));
}

// True when the two paths name one file (the same path, or two names of one file).
bool sameFile(const QString& a, const QString& b)
{
    // Comparing absolute paths also works for files that do not exist yet, which the stat() test
    // below cannot judge.
    if (QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath())
        return true;
    struct stat sa = {};
    struct stat sb = {};
    // stat() follows links, so equal device and inode numbers reveal symbolic and hard links to
    // one file. If either file is absent the call fails and the answer is false.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The Access password: checked against the file's own; nullopt (after saying why) when missing or wrong.
std::optional<QString> accessPassword(const access::Header& header, const QString& file, bool mayAsk)
{
    // An empty string means no password is needed; callers must test the optional itself, not
    // whether the text is empty.
    if (!header.hasPassword)
        return QString();
    std::optional<QString> given;
    // A variable that is set, even to an empty value, counts as the answer and stops the question
    // from being asked.
    if (const char* value = std::getenv(kAccessPasswordVariable))
        given = QString::fromLocal8Bit(value);
    else if (mayAsk)
        given = promptLine(QStringLiteral("Пароль базы данных Access «%1»: ").arg(shown(file)));
    if (!given) {
        printErr(QStringLiteral("Файл «%1» защищён паролем базы данных Access. Укажите его в переменной окружения %2 "
                                "или введите при запросе.")
                     .arg(shown(file), QString::fromLatin1(kAccessPasswordVariable)));
        return std::nullopt;
    }
    // Applies to both sources, so a wrong value in the variable is reported and not followed by a
    // prompt.
    if (!access::passwordMatches(header, *given)) {
        printErr(QStringLiteral("Неверный пароль базы данных Access для файла «%1». Введите пароль, с которым файл "
                                "открывается в Microsoft Access (учитываются регистр и раскладка).")
                     .arg(shown(file)));
        return std::nullopt;
    }
    return given;
}

// The new file's password: the variable, else asked (twice on a terminal); an empty answer takes the Access one.
std::optional<QString> newPassword(const QString& accessPassword)
{
    // Taken as it stands: an empty variable means an empty password, unlike an empty answer at the
    // prompt, which falls back to the Access one.
    if (const char* value = std::getenv(kNewPasswordVariable))
        return QString::fromLocal8Bit(value);
    const QString prompt = accessPassword.isEmpty()
                               ? QStringLiteral("Пароль новой базы данных (пусто — без шифрования): ")
                               : QStringLiteral("Пароль новой базы данных (пусто — тот же, что у файла Access): ");
    const auto first = promptLine(prompt);
    if (!first) {
        printErr(QStringLiteral("Пароль новой базы данных не введён. Ничего не создано."));
        return std::nullopt;
    }
    // Typing is repeated to catch slips; piped input is read once, and an empty answer needs no
    // repeat.
    if (stdinIsTerminal() && !first->isEmpty()) {
        const auto second = promptLine(QStringLiteral("Повторите пароль: "));
        if (!second || *second != *first) {
            printErr(QStringLiteral("Пароли не совпадают. Ничего не создано."));
            return std::nullopt;
        }
    }
    // With the Access password "abc", an empty answer gives "abc"; for a file without one it gives
    // an empty password, which the caller warns about.
    return first->isEmpty() ? accessPassword : *first;
}

QString outOfMemory(const QString& file)
{
    return QStringLiteral("Файл «%1» не прочитан: не хватило памяти. Если файл большой, закройте другие программы и "
                          "повторите; если нет, он, скорее всего, повреждён: откройте его в Microsoft Access и "
                          "выполните «Сжать и восстановить базу данных».")
        .arg(shown(file));
}

// Reads the whole source without creating a database, and prints its findings as TABLE and
// PASSWORD lines.
int check(const QString& file)
{
    try {
        access::Header header = access::readHeader(file);
        access::requireReadable(header, file);
        // Every row is read (and dropped): damage anywhere shows now, before the family is asked for anything.
        access::AccessFile source(file);
        for (const access::Table& table : source.tables())
            source.readRows(table, [](const std::vector<access::Value>&) {});
        // A second loop, so that the list appears only once every table has been read through; a
        // damaged file yields an error and no partial list.
        for (const access::Table& table : source.tables())
            printOut(QStringLiteral("TABLE ") + table.name);
        // Printed before the password is tested, so the caller gets this line even when the exit
        // code says the password is missing or wrong.
        printOut(header.hasPassword ? QStringLiteral("PASSWORD yes") : QStringLiteral("PASSWORD no"));
        // The last argument forbids a prompt: here the password can come only from the environment
        // variable.
        if (!accessPassword(header, file, false))
            return kExitAccessPassword;
        return kExitOk;
    } catch (const access::AccessError& e) {
        printAccessError(e);
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        printErr(outOfMemory(file));
        return kExitFailure;
    }
}

} // namespace

// Arguments and path clashes are settled first, then leftovers are removed, then existing files
// are looked for, and only after that are passwords asked and the import run. Keep this order: the
// clash checks must come before anything is deleted.
int commandImport(const QStringList& args)
{
    QString error;
    const QList<OptionSpec> specs{{QStringLiteral("--progress"), {}, false, false},
                                  {QStringLiteral("--check"), {}, false, false},
                                  {QStringLiteral("--report-file"), {}, true, false},
                                  {QStringLiteral("--no-report-file"), {}, false, false},
                                  {QStringLiteral("--replace"), {}, false, false}};
    // Looked up before parsing because it decides how many file names the parser has to expect:
    // one for a check, two for an import.
    const bool checkOnly = args.contains(QStringLiteral("--check"));
    const QStringList names = checkOnly ? QStringList{QStringLiteral("ФАЙЛ_ACCESS")}
                                        : QStringList{QStringLiteral("ФАЙЛ_ACCESS"), QStringLiteral("НОВЫЙ_ФАЙЛ")};
    const auto parsed = parseOptions(args, specs, names, &error);
    if (!parsed) {
        printErr(error + QLatin1Char('\n') + importUsage());
        return kExitUsage;
    }
    const bool progress = parsed->has(QStringLiteral("--progress"));
    const bool noReport = parsed->has(QStringLiteral("--no-report-file"));
    const bool replace = parsed->has(QStringLiteral("--replace"));
    const bool namedReport = parsed->has(QStringLiteral("--report-file"));
    const QStringList& files = parsed->positional;
    if (checkOnly) {
        // A check creates neither a database nor a report, so options about them are refused
        // instead of ignored.
        if (progress || namedReport || noReport || replace) {
            printErr(importUsage());
            return kExitUsage;
        }
        // Installed before the Access file is first opened, here and in the import path below.
        access::faultguard::install(files.at(0));
        return check(files.at(0));
    }
    if (noReport && (namedReport || replace)) {
        printErr(QStringLiteral("«--no-report-file» не сочетается с «--report-file» и «--replace».\n") + importUsage());
        return kExitUsage;
    }
    const QString& source = files.at(0);
    const QString& target = files.at(1);
    // An empty path stands for no report from here on, and the checks below skip it.
    const QString reportFile = noReport      ? QString()
                               : namedReport ? parsed->value(QStringLiteral("--report-file"))
                                             : access::defaultReportPath(target);
    if (sameFile(source, target)) {
        printErr(QStringLiteral("Файл Access и новый файл — один и тот же файл «%1»; укажите для новой базы другое "
                                "имя.\n")
                     .arg(shown(source)) +
                 importUsage());
        return kExitUsage;
    }
    // The default report path goes through this check as well as a named one. The second call
    // inside the message only picks which of the two files to mention.
    if (!reportFile.isEmpty() && (sameFile(reportFile, source) || sameFile(reportFile, target))) {
        printErr(QStringLiteral("Отчёт нельзя записать в файл «%1»: это %2. Укажите для отчёта другое имя.\n")
                     .arg(shown(reportFile),
                          sameFile(reportFile, source) ? QStringLiteral("файл Access") : QStringLiteral("новая база")) +
                 importUsage());
        return kExitUsage;
    }
    access::faultguard::install(source);
    // What killed runs left beside the new file goes first; only then is the name looked at.
    dbfile::removeLeftovers(target);
    // The link test catches a dangling link, for which exists() is false. --replace does not help
    // here, since it concerns the report alone.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        printErr(QStringLiteral("Файл «%1» уже существует; он не будет перезаписан. Укажите другое имя нового файла.")
                     .arg(shown(target)));
        return kExitFailure;
    }
    // Only a report name the user gave is refused; a taken default name is left to the import,
    // which may choose another.
    if (namedReport && !replace && (QFileInfo::exists(reportFile) || QFileInfo(reportFile).isSymLink())) {
        printErr(QStringLiteral("Файл отчёта «%1» уже существует; он не будет перезаписан. Укажите другое имя или "
                                "--replace, чтобы заменить его.")
                     .arg(shown(reportFile)));
        return kExitFailure;
    }
    try {
        // Opened before any question is asked, so a file that cannot be read fails without the
        // user typing passwords.
        access::AccessFile file(source);
        const auto password = accessPassword(file.header(), source, true);
        if (!password)
            return kExitAccessPassword;
        const auto replacement = newPassword(*password);
        if (!replacement)
            return kExitFailure;
        // Only a warning, on stderr; the import goes on with an unencrypted file.
        if (replacement->isEmpty())
            printErr(QStringLiteral("Внимание: пароль пуст, новый файл будет обычной базой SQLite без шифрования."));

        access::ImportOptions options;
        options.reportPath = reportFile;
        options.replaceReport = replace;
        // A named report must land where the user said, while the default one may move; the
        // message after the import compares the two paths to tell which happened.
        options.reportMayMove = !namedReport;
        if (progress)
            options.progress = [](qint64 done, qint64 total) {
                std::printf("PROGRESS %lld %lld\n", static_cast<long long>(done), static_cast<long long>(total));
                // Output to a pipe is buffered in blocks, so without this flush a program reading
                // the progress would get the lines late and in bunches.
                std::fflush(stdout);
            };
        const access::ImportResult result = access::importAccess(file, target, *replacement, options);
        std::fputs(result.report.text().toUtf8().constData(), stdout);
        // Empty when no report file was written, and then there is nothing to announce.
        if (!result.reportFile.isEmpty())
            printOut(result.reportFile == reportFile
                         ? QStringLiteral("Отчёт записан в файл «%1».").arg(shown(result.reportFile))
                         : QStringLiteral("Файл «%1» уже есть и не заменён: отчёт записан в файл «%2».")
                               .arg(shown(reportFile), shown(result.reportFile)));
        // Flushed before anything goes to stderr, so the report text comes first when both streams
        // end in one place.
        std::fflush(stdout);
        // Trouble with the report does not undo the import: it is said on stderr and the exit code
        // stays kExitOk.
        if (!result.reportProblem.isEmpty())
            printErr(result.reportProblem);
        return kExitOk;
    } catch (const access::AccessError& e) {
        printAccessError(e);
    } catch (const store::StoreError& e) {
        printStoreError(e);
    } catch (const std::bad_alloc&) {
        printErr(outOfMemory(source));
    }
    // All three handlers end here after printing their message.
    return kExitFailure;
}

} // namespace velentor::tools
