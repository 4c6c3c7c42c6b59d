// The toolkit's own texts a user meets (standard buttons, the file dialog, validators) are Russian.
#include "app/translations.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileSystemModel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

TEST(Translations, StandardButtonsAndTheFileDialogSpeakRussian)
{
    ASSERT_TRUE(velentor::app::installRussianTranslations(*qApp))
        << "Qt's Russian translations (qt6-translations-l10n) are not installed";

    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Save | QDialogButtonBox::Open);
    const std::pair<QDialogButtonBox::StandardButton, const char*> cases[] = {{QDialogButtonBox::Yes, "Да"},
                                                                              {QDialogButtonBox::No, "Нет"},
                                                                              {QDialogButtonBox::Cancel, "Отмена"},
                                                                              {QDialogButtonBox::Save, "Сохранить"},
                                                                              {QDialogButtonBox::Open, "Открыть"}};
    for (const auto& [which, text] : cases)
        EXPECT_EQ(plain(buttons.button(which)->text()), QString::fromUtf8(text));

    // The type column of the file dialog.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QAbstractFileIconProvider icons;
    EXPECT_EQ(icons.type(QFileInfo(dir.path())), QStringLiteral("Папка"));
    EXPECT_EQ(icons.type(QFileInfo(dir.filePath(QStringLiteral("нет такого")))), QStringLiteral("Неизвестно"));
    QFile picture(dir.filePath(QStringLiteral("рисунок.bmp")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("BM");
    picture.close();
    const QString pictureType = icons.type(QFileInfo(picture.fileName()));
    // The MIME type's own comment in the user's language (shared-mime-info); only the format's name stays Latin.
    EXPECT_EQ(pictureType, QStringLiteral("Изображение Windows BMP"));

    // The file dialog's column heads.
    const QFileSystemModel files;
    for (int column = 0; column < files.columnCount(); ++column) {
        const QString head = files.headerData(column, Qt::Horizontal).toString();
        EXPECT_FALSE(head.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << head.toStdString();
    }

    // A text we do not translate stays Qt's.
    EXPECT_EQ(QCoreApplication::translate("НетТакого", "Folder"), QStringLiteral("Folder"));
}

} // namespace
