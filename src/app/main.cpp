#include "dialogservice.h"
#include "passwordsetting.h"
#include "tform_glavn.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velentor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velentor"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    // The program speaks Russian; a machine without a configured locale gets the Russian number and date forms.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // Qt's own texts (dialog buttons) in Russian.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    velentor::app::QtDialogService dialogs;
    velentor::app::PasswordSetting password;
    velentor::app::TForm_Glavn window(dialogs, password);
    dialogs.setParent(&window);
    window.showMaximized();
    return QApplication::exec();
}
