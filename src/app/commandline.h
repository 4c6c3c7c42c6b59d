#pragma once

// The program's command line. It is read before the window's toolkit starts, so --help, --version and a bad data
// folder are answered without a display. QtCore only.

#include <QString>
#include <QStringList>

namespace velentor::app {

// Exit code for a wrong call: an unknown option or a data folder that cannot be used.
constexpr int kExitBadCall = 2;

struct CommandLine
{
    enum class Request { Run, Help, Version, Error };
    enum class Folder {
        WorkingDirectory, // started from a terminal: the data folder is where it was started, as always
        User,             // --user-folder (the desktop entry): ~/Velentor, created at first start
        Named,            // --data-folder FOLDER: an existing folder the user can write to
    };
    Request request = Request::Run;
    Folder folder = Folder::WorkingDirectory;
    QString namedFolder; // Folder::Named: as given
    QString error;       // Request::Error: what is wrong, in Russian
};

// Parses the arguments (the first is the program). Not strict: arguments it does not know are left to Qt
// (-platform, -style, ...). Strict: they are an error; main checks so what QApplication leaves over.
CommandLine parseCommandLine(const QStringList& arguments, bool strict);

QStringList argumentsOf(int argc, char* argv[]);
QString helpText();
QString versionText();

// The per-user data folder under the given home folder.
QString userDataFolder(const QString& home);

struct DataFolder
{
    QString path;  // absolute, clean; empty on error
    QString error; // in Russian, names the folder
};

// Finds the data folder the command line asks for and checks it can be used. The user folder is created with mode
// 0700 when missing (its parent must exist); an existing folder is used as it is, its mode untouched.
DataFolder prepareDataFolder(const CommandLine& commandLine, const QString& home, const QString& workingDirectory);

} // namespace velentor::app
