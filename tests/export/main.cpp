#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Texts follow the user's locale; the tests pin Russian.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
