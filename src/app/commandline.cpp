/*
 * Turns the program's arguments into a request and a data folder choice, and turns that choice
 * into a path that has been checked. Parsing touches no files: it fills a CommandLine, and the
 * first mistake ends it with an Error request. prepareDataFolder then takes that result with the
 * home and working directories, creates the per-user folder if need be, and returns either a path
 * or an error text. No state is kept between calls.
 */
#include "commandline.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELENTOR_VERSION
#define VELENTOR_VERSION "unknown"
#endif

namespace velentor::app {

namespace {

const QString kDataFolderOption = QStringLiteral("--data-folder");
const QString kUserFolderOption = QStringLiteral("--user-folder");

// Starts from a fresh CommandLine, so a folder or help request parsed before the mistake is
// dropped.
CommandLine failed(const QString& error)
{
    CommandLine result;
    result.request = CommandLine::Request::Error;
    result.error = error;
    return result;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// The program name stays at index 0, which parseCommandLine skips.
QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

CommandLine parseCommandLine(const QStringList& arguments, bool strict)
{
    CommandLine result;
    bool help = false;
    bool version = false;
    bool folderChosen = false;
    // Refuses a second folder option even when it repeats the first, since it tests the flag and
    // not the value.
    const auto chooseFolder = [&](CommandLine::Folder folder, const QString& named) {
        if (folderChosen)
            return false;
        folderChosen = true;
        result.folder = folder;
        result.namedFolder = named;
        return true;
    };
    const QString twoFolders =
        QStringLiteral("папку данных можно указать только один раз (%1 или %2).").arg(kUserFolderOption, kDataFolderOption);

    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            version = true;
        } else if (argument == kUserFolderOption) {
            if (!chooseFolder(CommandLine::Folder::User, {}))
                return failed(twoFolders);
        } else if (argument == kDataFolderOption || argument.startsWith(kDataFolderOption + QLatin1Char('='))) {
            // The prefix is matched with its "=", so "--data-folderX" is not taken for this
            // option.
            QString folder;
            if (argument == kDataFolderOption) {
                if (i + 1 >= arguments.size())
                    return failed(QStringLiteral("после %1 нужно имя папки.").arg(kDataFolderOption));
                // The next argument is taken whatever it looks like: "--data-folder --help" names
                // a folder "--help". Advancing i keeps it from being parsed again as an option.
                folder = arguments.at(++i);
            } else {
                // Skips the 13 characters of the option and the "=": "--data-folder=/srv/a" gives
                // "/srv/a", and "--data-folder=" gives an empty name, refused below.
                folder = argument.mid(kDataFolderOption.size() + 1);
            }
            if (folder.isEmpty())
                return failed(QStringLiteral("после %1 нужно имя папки.").arg(kDataFolderOption));
            if (!chooseFolder(CommandLine::Folder::Named, folder))
                return failed(twoFolders);
        } else if (strict) {
            if (argument.startsWith(QLatin1Char('-')))
                return failed(QStringLiteral("неизвестный параметр «%1».").arg(argument));
            return failed(QStringLiteral("лишний аргумент «%1».").arg(argument));
        }
    }
    // Decided after the loop, so help wins over version in either order, and a mistake anywhere in
    // the line wins over both.
    if (help)
        result.request = CommandLine::Request::Help;
    else if (version)
        result.request = CommandLine::Request::Version;
    return result;
}

QString helpText()
{
    return QStringLiteral(
        "Использование: velentor [--user-folder | --data-folder ПАПКА]\n"
        "\n"
        "Velentor хранит медицинские записи семьи в файле DB_Velentor.mdb в папке данных.\n"
        "Без параметров папка данных — текущая папка, из которой запущена программа.\n"
        "\n"
        "Параметры:\n"
        "  --user-folder          папка данных ~/Velentor; создаётся при первом запуске с правами 0700\n"
        "                         (так программу запускает пункт меню)\n"
        "  --data-folder ПАПКА    папка данных ПАПКА (можно и --data-folder=ПАПКА); она должна существовать\n"
        "                         и быть доступной для записи\n"
        "  -h, --help             показать эту справку и выйти\n"
        "  -v, --version          показать версию и выйти\n"
        "\n"
        "Пароль базы берётся из переменной окружения VELENTOR_DB_PASSWORD, из связки ключей\n"
        "или запрашивается при подключении. Файлы базы создаёт и проверяет velentor-db.\n"
        "\n"
        "Код выхода: 0 — окно закрыто, 2 — неверный вызов или папка данных не годится.");
}

QString versionText()
{
    return QStringLiteral("Velentor %1").arg(QStringLiteral(VELENTOR_VERSION));
}

// cleanPath folds a doubled slash, so "/home/a/" and "/home/a" both give "/home/a/Velentor".
QString userDataFolder(const QString& home)
{
    return QDir::cleanPath(home + QStringLiteral("/Velentor"));
}

DataFolder prepareDataFolder(const CommandLine& commandLine, const QString& home, const QString& workingDirectory)
{
    DataFolder result;
    QString path;
    switch (commandLine.folder) {
    case CommandLine::Folder::WorkingDirectory:
        // As the program always did: whatever folder it was started in, checked by the window when connecting.
        result.path = QDir::cleanPath(workingDirectory);
        return result;
    case CommandLine::Folder::Named:
        // An absolute name is kept and a relative one is resolved against workingDirectory: "../x"
        // from "/a/b" becomes "/a/x".
        path = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(commandLine.namedFolder));
        break;
    case CommandLine::Folder::User:
        // A relative home would make the result depend on the current folder.
        if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
            result.error = QStringLiteral("не найдена домашняя папка (переменная HOME) для папки данных ~/Velentor.");
            return result;
        }
        path = userDataFolder(home);
        // EEXIST is not a failure here: another process may have created the folder between the
        // check and mkdir. Whatever holds the name is judged by the checks below. mkdir makes one
        // level only, so a missing home ends in the error.
        if (!QFileInfo::exists(path) && ::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
            result.error = QStringLiteral("не удалось создать папку данных «%1»: %2.")
                               .arg(shown(path), QString::fromLocal8Bit(std::strerror(errno)));
            return result;
        }
        break;
    }

    // Named and user folders share these checks. Creating files in a folder needs both write and
    // search permission, hence W_OK and X_OK together. The path is set only when all of them pass,
    // so it stays empty beside an error.
    const QFileInfo info(path);
    if (!info.exists())
        result.error = QStringLiteral("папка данных «%1» не найдена.").arg(shown(path));
    else if (!info.isDir())
        result.error = QStringLiteral("«%1» — не папка; папкой данных может быть только папка.").arg(shown(path));
    else if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0)
        result.error = QStringLiteral("нет права записи в папку данных «%1».").arg(shown(path));
    else
        result.path = path;
    return result;
}

} // namespace velentor::app
