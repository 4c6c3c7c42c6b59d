/*
 * Runs the create, check and passwd commands of velentor-db, together with the printing and
 * password helpers they share. Each command reads its single file argument first, then settles the
 * password, and only then opens or builds the database; a bad call ends with kExitUsage and a
 * later failure with kExitFailure. Failures in the store arrive as StoreError exceptions, are
 * caught inside the command and are printed there, so the caller sees just an exit code. Results
 * go to stdout and complaints to stderr.
 */
#include "commands.h"

#include "demodata.h"
#include "options.h"
#include "passwordinput.h"

#include "dbfile/dbfile.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/standardschema.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace velentor::tools {

using store::Connection;
using store::StoreError;

namespace {

// Create uses this variable for the password of the new file, while check and passwd use it for
// the password in force; passwd takes the replacement from the second variable, so both can be set
// at once.
const char* const kPasswordVariable = "VELENTOR_DB_PASSWORD";
const char* const kNewPasswordVariable = "VELENTOR_DB_NEW_PASSWORD";

std::optional<QString> currentPassword()
{
    const auto password = readPassword(kPasswordVariable, QStringLiteral("Пароль базы данных: "));
    if (!password)
        printErr(QStringLiteral("Пароль не введён."));
    return password;
}

// A new password: from the variable when set, otherwise typed twice on a terminal (or two lines of stdin).
std::optional<QString> newPassword(const char* variable, const QString& prompt, bool confirm)
{
    // A variable that is set but empty counts as an answer: it comes back as an empty string, not
    // nullopt, and the caller decides what that means. Create warns and goes on, passwd refuses.
    if (std::getenv(variable))
        return QString::fromLocal8Bit(std::getenv(variable));
    const auto first = promptLine(prompt);
    if (!first) {
        printErr(QStringLiteral("Пароль не введён."));
        return std::nullopt;
    }
    if (!confirm)
        return first;
    const auto second = promptLine(QStringLiteral("Повторите пароль: "));
    // Input that ends before the second line is treated like a mismatch, so a half-finished entry
    // can't become the password.
    if (!second || *second != *first) {
        printErr(QStringLiteral("Пароли не совпадают. Ничего не изменено."));
        return std::nullopt;
    }
    return first;
}

// The one positional argument FILE of create, demo, check and passwd; nothing after saying what is wrong.
std::optional<QString> fileArgument(const QStringList& args)
{
    QString error;
    const auto parsed = parseOptions(args, {}, {QStringLiteral("ФАЙЛ")}, &error);
    if (!parsed) {
        // The exit code returned by usageError is dropped here; the callers turn nullopt into
        // kExitUsage themselves.
        usageError(error);
        return std::nullopt;
    }
    return parsed->positional.at(0);
}

} // namespace

int usageError(const QString& message)
{
    printErr(message + QStringLiteral("\nСправка: velentor-db --help"));
    return kExitUsage;
}

void printOut(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    // Flushing after each text keeps stdout and stderr in the order they were printed, even when
    // stdout goes to a pipe and would be buffered.
    std::fflush(stdout);
}

void printErr(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void printStoreError(const StoreError& e)
{
    QString text = e.message();
    const QString engine = e.engineText();
    if (engine.isEmpty() || !text.contains(engine)) {
        printErr(text);
        return;
    }
    // The longer forms go first: removing the bare text first would leave an empty "()" or a
    // dangling colon. With the engine text "disk I/O error", "Ошибка чтения (disk I/O error)"
    // becomes "Ошибка чтения", and the full stop is added below.
    for (const QString& form : {QStringLiteral(" (%1)").arg(engine), QStringLiteral(": %1").arg(engine), engine})
        text.remove(form);
    text = text.trimmed();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    printErr(text + QStringLiteral("\nСообщение библиотеки SQLite (на английском): ") + engine);
}

int commandCreate(const QStringList& args, bool withDemoData)
{
    const auto given = fileArgument(args);
    if (!given)
        return kExitUsage;
    const QString& file = *given;
    // What killed runs left beside the file goes first; only then is the name looked at.
    dbfile::removeLeftovers(file);
    // QFileInfo::exists follows links and is false for a link whose target is gone, so the link
    // itself is tested as well; otherwise a dangling link would count as a free name.
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
        printErr(QStringLiteral("Файл «%1» уже существует; он не будет перезаписан.").arg(file));
        return kExitFailure;
    }
    // On a terminal a new password is typed twice, as a typo would lock the family out of the file.
    const auto password =
        std::getenv(kPasswordVariable)
            ? std::optional<QString>(QString::fromLocal8Bit(std::getenv(kPasswordVariable)))
            : newPassword(kPasswordVariable, QStringLiteral("Пароль новой базы данных (пусто — без шифрования): "),
                          stdinIsTerminal());
    if (!password)
        return kExitFailure;
    // Typing a password can take a while, so the name is looked at again in case a file has
    // appeared meanwhile.
    if (QFileInfo::exists(file)) {
        printErr(QStringLiteral("Файл «%1» уже существует; он не будет перезаписан.").arg(file));
        return kExitFailure;
    }
    if (password->isEmpty())
        printErr(QStringLiteral("Внимание: пароль пуст, файл будет обычной базой SQLite без шифрования."));
    try {
        std::function<void(Connection&)> fill;
        if (withDemoData)
            fill = [](Connection& connection) { fillDemoData(connection, QDate::currentDate()); };
        dbfile::createDatabase(file, *password, fill);
    } catch (const StoreError& e) {
        printStoreError(e);
        return kExitFailure;
    }
    printOut(withDemoData ? QStringLiteral("Создана база данных с примером семьи: %1").arg(file)
                          : QStringLiteral("Создана база данных: %1").arg(file));
    return kExitOk;
}

// The password of an existing file, or nothing (after saying why) when the file is missing or none was given.
std::optional<QString> passwordOfExisting(const QString& file)
{
    if (!QFileInfo::exists(file)) {
        printErr(QStringLiteral("Файл «%1» не найден.").arg(file));
        return std::nullopt;
    }
    return currentPassword();
}

int commandCheck(const QStringList& args)
{
    const auto given = fileArgument(args);
    if (!given)
        return kExitUsage;
    const QString& file = *given;
    const auto password = passwordOfExisting(file);
    if (!password)
        return kExitFailure;
    // Leftovers of killed runs go where the folder allows it; a check changes nothing else.
    dbfile::removeLeftovers(file);
    // Faults found in the file are counted, so one run lists them together; a StoreError instead
    // ends the check at once. Both give kExitFailure.
    int problems = 0;
    try {
        Connection connection;
        connection.open(file, *password);
        printOut(QStringLiteral("Проверка базы данных «%1»").arg(file));

        QStringList integrity;
        {
            store::Statement st(connection, QStringLiteral("PRAGMA integrity_check"));
            while (st.step())
                integrity << st.columnText(0);
        }
        // SQLite answers a sound file with the single row "ok"; anything else, even no row at all,
        // counts as one problem however many lines it prints.
        if (integrity == QStringList{QStringLiteral("ok")}) {
            printOut(QStringLiteral("  Целостность файла: в порядке"));
        } else {
            ++problems;
            printOut(QStringLiteral("  Целостность файла: НАРУШЕНА"));
            for (const QString& entry : integrity)
                for (const QString& line : entry.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    printOut(QStringLiteral("    ") + line);
        }

        for (const store::schema::TableSpec& table : store::schema::tables()) {
            if (!connection.hasTable(table.name)) {
                ++problems;
                printOut(QStringLiteral("  %1: ОШИБКА — таблицы нет").arg(table.name));
                continue;
            }
            const QList<store::ColumnInfo> columns = connection.columns(table.name);
            const auto count = columns.size();
            QString state = QStringLiteral("в порядке");
            // Names are compared only when there are enough columns, and a table adds at most one
            // problem, since the loop stops at the first wrong name.
            if (count < table.fewestColumns) {
                ++problems;
                state = QStringLiteral("ОШИБКА — нужно не меньше %1").arg(table.fewestColumns);
            } else if (store::standardschema::analysisTables().contains(table.name)) {
                // The program reads these three columns by position.
                const QStringList expected = {QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Пол")};
                for (int i = 0; i < 3; ++i) {
                    // Index 0 is passed over: the three names are expected at indexes 1 to 3, and
                    // the number in the message is that same index. For i = 1, columns.at(2) must
                    // be «Дата» and the message speaks of column 2.
                    if (columns.at(i + 1).name != expected.at(i)) {
                        ++problems;
                        // Both names go into one arg() call, so a "%3" inside a column name is not
                        // taken for a placeholder.
                        state = QStringLiteral("ОШИБКА — колонка %1 должна быть «%2», а не «%3»")
                                    .arg(i + 1)
                                    .arg(expected.at(i), columns.at(i + 1).name);
                        break;
                    }
                }
            }
            printOut(QStringLiteral("  %1: колонок %2 — %3").arg(table.name).arg(count).arg(state));
        }
    } catch (const StoreError& e) {
        // The text follows a colon in a longer sentence, so its first letter is lowered. The
        // engine text is carried over into the new StoreError so that printStoreError can still
        // move the English words to their own line.
        QString why = e.reason().isEmpty() ? e.message() : e.reason();
        if (!why.isEmpty() && why.at(0).isUpper())
            why[0] = why.at(0).toLower();
        printStoreError(StoreError(QStringLiteral("Не удалось проверить базу данных «%1»: %2").arg(file, why),
                                   e.cause(), e.reason(), e.engineText()));
        return kExitFailure;
    }
    if (problems > 0) {
        printOut(QStringLiteral("Найдено проблем: %1.").arg(problems));
        return kExitFailure;
    }
    printOut(QStringLiteral("База данных в порядке."));
    return kExitOk;
}

int commandPasswd(const QStringList& args)
{
    const auto given = fileArgument(args);
    if (!given)
        return kExitUsage;
    const QString& file = *given;
    const auto password = passwordOfExisting(file);
    if (!password)
        return kExitFailure;
    // A hidden second name of this file left by a killed create or import would keep the old password.
    dbfile::removeLeftovers(file);
    try {
        try {
            // A read-only file and a wrong password are refused before the new password is asked for.
            dbfile::refuseUnchangeable(file);
            // This connection serves only to test the password and is gone at the end of the inner
            // try block, before changePassword works on the file.
            Connection connection;
            connection.open(file, *password);
        } catch (const StoreError& e) {
            if (e.cause() == store::ErrorCause::ReadOnlyFile) {
                printErr(e.message());
                return kExitFailure;
            }
            QString why = e.reason().isEmpty() ? e.message() : e.reason();
            if (!why.isEmpty() && why.at(0).isUpper())
                why[0] = why.at(0).toLower();
            printStoreError(StoreError(QStringLiteral("Пароль базы «%1» не изменён: %2").arg(file, why), e.cause(),
                                       e.reason(), e.engineText()));
            return kExitFailure;
        }
        // Unlike create, this asks for confirmation even when stdin is not a terminal, so piped
        // input must repeat the new password unless the variable is set.
        const auto replacement = newPassword(kNewPasswordVariable, QStringLiteral("Новый пароль: "), true);
        if (!replacement)
            return kExitFailure;
        if (replacement->isEmpty()) {
            printErr(QStringLiteral("Пароль базы «%1» не изменён: новый пароль пуст, а база Velentor всегда "
                                    "зашифрована. Задайте непустой пароль.")
                         .arg(file));
            return kExitFailure;
        }
        dbfile::changePassword(file, *password, *replacement);
        printOut(QStringLiteral("Пароль базы данных «%1» изменён.").arg(file));
    } catch (const StoreError& e) {
        printStoreError(e);
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace velentor::tools
