// velentor-db import: an Access file becomes a new Velentor database (and --check, which the window runs first).

#include "commands.h"
#include "options.h"
#include "passwordinput.h"

#include "access/accessfile.h"
#include "access/accessheader.h"
#include "access/accessimport.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace velentor::tools {

namespace {

constexpr int kExitAccessPassword = 3;
const char* const kAccessPasswordVariable = "VELENTOR_ACCESS_PASSWORD";
const char* const kNewPasswordVariable = "VELENTOR_DB_PASSWORD";

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString importUsage()
{
    return QStringLiteral(
        "Использование: velentor-db import [--progress] [--report-file ОТЧЁТ] ФАЙЛ_ACCESS НОВЫЙ_ФАЙЛ\n"
        "               velentor-db import --check ФАЙЛ_ACCESS");
}

// The Access password: checked against the file's own; nullopt (after saying why) when missing or wrong.
std::optional<QString> accessPassword(const access::Header& header, const QString& file, bool mayAsk)
{
    if (!header.hasPassword)
        return QString();
    std::optional<QString> given;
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
    if (stdinIsTerminal() && !first->isEmpty()) {
        const auto second = promptLine(QStringLiteral("Повторите пароль: "));
        if (!second || *second != *first) {
            printErr(QStringLiteral("Пароли не совпадают. Ничего не создано."));
            return std::nullopt;
        }
    }
    return first->isEmpty() ? accessPassword : *first;
}

// Engine messages may name the temporary file the database is built under; the user knows only the target.
QString withoutTemporaryName(QString message, const QString& target)
{
    const QString native = shown(target);
    for (const QString& name : {target, native}) {
        static const QString suffix = QStringLiteral("\\.[A-Za-z0-9]{6}\\.tmp(-journal)?");
        message.replace(QRegularExpression(QRegularExpression::escape(name) + suffix), native);
    }
    return message;
}

// libmdb, on some damaged files, misreads a length and allocates without end while reading the catalogue. The
// command caps its own address space so that such a file ends in a failed allocation (GLib then aborts) instead of
// taking the machine's memory, and says in Russian what happened instead of GLib's English. Not under the
// sanitizers, which reserve far more address space than they use.
std::string g_exhaustedMessage;
int g_stderr = STDERR_FILENO; // the terminal's stderr, kept: the reader redirects fd 2 while libmdb reads

extern "C" void sayExhausted(int)
{
    const ssize_t written = ::write(g_stderr, g_exhaustedMessage.data(), g_exhaustedMessage.size());
    (void)written;
    ::_exit(kExitFailure);
}

void boundMemoryFor(const QString& accessFile)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(VELENTOR_SANITIZE)
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return;
#endif
#endif
    const rlim_t size = static_cast<rlim_t>(std::max<qint64>(QFileInfo(accessFile).size(), 0));
    const rlim_t cap = (rlim_t{2} << 30) + 8 * size;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > cap)) {
        limit.rlim_cur = cap;
        ::setrlimit(RLIMIT_AS, &limit);
    }
    g_exhaustedMessage = QStringLiteral("Файл «%1» повреждён: при чтении его служебных таблиц не хватило памяти, "
                                        "ничего не записано. Откройте и сохраните его в Microsoft Access («Сжать и "
                                        "восстановить») или возьмите неповреждённую копию.\n")
                             .arg(shown(accessFile))
                             .toLocal8Bit()
                             .toStdString();
    g_stderr = ::dup(STDERR_FILENO);
    if (g_stderr < 0)
        g_stderr = STDERR_FILENO;
    std::signal(SIGABRT, sayExhausted);
#else
    (void)accessFile;
#endif
}

int check(const QString& file)
{
    try {
        access::Header header = access::readHeader(file);
        access::requireReadable(header, file);
        // Every row is read (and dropped): damage anywhere shows now, before the family is asked for anything.
        access::AccessFile source(file);
        for (const access::Table& table : source.tables())
            source.readRows(table, [](const std::vector<access::Value>&) {});
        printOut(header.hasPassword ? QStringLiteral("PASSWORD yes") : QStringLiteral("PASSWORD no"));
        if (!accessPassword(header, file, false))
            return kExitAccessPassword;
        return kExitOk;
    } catch (const access::AccessError& e) {
        printErr(e.message());
        return kExitFailure;
    }
}

} // namespace

int commandImport(const QStringList& args)
{
    QString error;
    const QList<OptionSpec> specs{{QStringLiteral("--progress"), {}, false, false},
                                  {QStringLiteral("--check"), {}, false, false},
                                  {QStringLiteral("--report-file"), {}, true, false}};
    const bool checkOnly = args.contains(QStringLiteral("--check"));
    const QStringList names = checkOnly ? QStringList{QStringLiteral("ФАЙЛ_ACCESS")}
                                        : QStringList{QStringLiteral("ФАЙЛ_ACCESS"), QStringLiteral("НОВЫЙ_ФАЙЛ")};
    const auto parsed = parseOptions(args, specs, names, &error);
    if (!parsed) {
        printErr(error + QLatin1Char('\n') + importUsage());
        return kExitUsage;
    }
    const bool progress = parsed->has(QStringLiteral("--progress"));
    const QString reportFile = parsed->value(QStringLiteral("--report-file"));
    const QStringList& files = parsed->positional;
    if (checkOnly) {
        if (progress || parsed->has(QStringLiteral("--report-file"))) {
            printErr(importUsage());
            return kExitUsage;
        }
        boundMemoryFor(files.at(0));
        return check(files.at(0));
    }
    const QString& source = files.at(0);
    boundMemoryFor(source);
    const QString& target = files.at(1);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        printErr(QStringLiteral("Файл «%1» уже существует; он не будет перезаписан. Укажите другое имя нового файла.")
                     .arg(shown(target)));
        return kExitFailure;
    }
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath()) {
        printErr(importUsage());
        return kExitUsage;
    }
    try {
        access::AccessFile file(source);
        const auto password = accessPassword(file.header(), source, true);
        if (!password)
            return kExitAccessPassword;
        const auto replacement = newPassword(*password);
        if (!replacement)
            return kExitFailure;
        if (replacement->isEmpty())
            printErr(QStringLiteral("Внимание: пароль пуст, новый файл будет обычной базой SQLite без шифрования."));

        access::ImportOptions options;
        options.reportPath = reportFile.isEmpty() ? access::defaultReportPath(target) : reportFile;
        if (progress)
            options.progress = [](qint64 done, qint64 total) {
                std::printf("PROGRESS %lld %lld\n", static_cast<long long>(done), static_cast<long long>(total));
                std::fflush(stdout);
            };
        const access::ImportResult result = access::importAccess(file, target, *replacement, options);
        std::fputs(result.report.text().toUtf8().constData(), stdout);
        std::fflush(stdout);
        if (!result.reportProblem.isEmpty())
            printErr(result.reportProblem);
        return kExitOk;
    } catch (const access::AccessError& e) {
        printErr(withoutTemporaryName(e.message(), target));
    } catch (const store::StoreError& e) {
        printErr(withoutTemporaryName(e.message(), target));
    }
    return kExitFailure;
}

} // namespace velentor::tools
