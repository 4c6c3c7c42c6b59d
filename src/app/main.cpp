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

    // The program speaks Russian and shows numbers and dates in the Russian forms (dd.MM.yyyy, decimal comma)
    // whatever the system locale is: a two-digit-year form such as M/d/yy would lose the century on editing.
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
