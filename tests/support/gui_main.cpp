// Test entry for tests that drive the real window offscreen.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

// Prepares the environment, one QApplication and the Russian default locale, then runs the tests.
int main(int argc, char** argv)
{
    // Set before QApplication is constructed, since that loads the platform plugin; a platform
    // already chosen is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    qputenv("VELENTOR_NO_KEYRING", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velentor"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
