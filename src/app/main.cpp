#include "commandline.h"
#include "dialogservice.h"
#include "passwordsetting.h"
#include "tform_glavn.h"
#include "translations.h"

#include "store/nocoredump.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QScreen>

#include <cstdio>

namespace {

void printTo(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

int refuse(const QString& error)
{
    printTo(stderr, QStringLiteral("velentor: ") + error + QStringLiteral("\nСправка: velentor --help"));
    return velentor::app::kExitBadCall;
}

} // namespace

int main(int argc, char* argv[])
{
    // The window holds the database password: no crash of it may leave the password in a core file.
    velentor::store::forbidCoreDumps();
    using velentor::app::CommandLine;
    // Read before QApplication exists: --help, --version and a bad folder are answered without a display.
    const CommandLine commandLine = velentor::app::parseCommandLine(velentor::app::argumentsOf(argc, argv), false);
    switch (commandLine.request) {
    case CommandLine::Request::Help:
        printTo(stdout, velentor::app::helpText());
        return 0;
    case CommandLine::Request::Version:
        printTo(stdout, velentor::app::versionText());
        return 0;
    case CommandLine::Request::Error:
        return refuse(commandLine.error);
    case CommandLine::Request::Run:
        break;
    }
    const velentor::app::DataFolder dataFolder =
        velentor::app::prepareDataFolder(commandLine, QDir::homePath(), QDir::currentPath());
    if (!dataFolder.error.isEmpty())
        return refuse(dataFolder.error);

    QApplication application(argc, argv);
    // Qt has taken its own options (-platform, -style, ...); anything left over is a mistake.
    const CommandLine leftOver = velentor::app::parseCommandLine(QApplication::arguments(), true);
    if (leftOver.request == CommandLine::Request::Error)
        return refuse(leftOver.error);
    // The window takes the working directory as its data folder (TForm_Glavn::dataFolder).
    if (!QDir::setCurrent(dataFolder.path))
        return refuse(
            QStringLiteral("не удалось перейти в папку данных «%1».").arg(QDir::toNativeSeparators(dataFolder.path)));
    QApplication::setApplicationName(QStringLiteral("Velentor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velentor"));
    // The installed desktop entry and icon (packaging/) carry this name: the desktop matches the window to them.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velentor.Velentor"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    // The program speaks Russian and shows numbers and dates in the Russian forms (dd.MM.yyyy, decimal comma)
    // whatever the system locale is: a two-digit-year form such as M/d/yy would lose the century on editing.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // Qt's own texts (dialog buttons, the file dialog, validators) in Russian.
    velentor::app::installRussianTranslations(application);

    velentor::app::QtDialogService dialogs;
    velentor::app::PasswordSetting password;
    velentor::app::TForm_Glavn window(dialogs, password);
    dialogs.setParent(&window);
    window.showMaximized();
    return QApplication::exec();
}
