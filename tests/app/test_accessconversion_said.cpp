// What the window says during an Access conversion: the user's file names, never a temporary one; a library's own
// words only as a box's details; an Access file of something else said to be such before converting; and a keyring
// that does not take the new password.
#include "accessconversionfixture.h"

#include "../access/accessjson.h"

namespace {

const QString kTemporaryToken = QStringLiteral("velentor-access-conversion");

TEST_F(AccessConversion, FailuresNameTheUsersFileAndKeepTheLibrarysWordsForTheDetails)
{
    const struct
    {
        const char* mode;
        const char* said;   // in the box
        const char* detail; // in its details ("" when none)
        const char* neverInText;
    } cases[] = {
        {"diskfull", "не осталось места", "", "velentor-access-conversion"},
        {"detail", "каталог таблиц не читается", "offset 12 is beyond EOF", "offset"},
    };
    const QByteArray access = accessBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        writeTool({{}, QString::fromLatin1(c.mode)});
        writeFile(databasePath(), access);
        password = FixedPassword(std::nullopt);
        dialogs.clear();
        dialogs.newPasswordAnswers = {NewPasswordAnswer{"н1", "н1", false}};

        auto& w = connectWindow();

        const QStringList warnings = dialogs.texts("warning");
        ASSERT_FALSE(warnings.isEmpty());
        const auto& box = dialogs.boxes.constLast();
        EXPECT_EQ(box.kind, QStringLiteral("warning"));
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.said))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("«%1»").arg(databasePath()))) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(QString::fromLatin1(c.neverInText))) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(kTemporaryToken)) << box.text.toStdString();
        EXPECT_TRUE(box.detail.contains(QString::fromUtf8(c.detail))) << box.detail.toStdString();
        EXPECT_FALSE(box.detail.contains(kTemporaryToken)) << box.detail.toStdString();
        EXPECT_FALSE(w.isOpenState());
        EXPECT_EQ(readAll(databasePath()), access);
        EXPECT_EQ(folderEntries(dataFolder()), QStringList{"DB_Velentor.mdb"});
        view.reset();
        window.reset();
    }
}

// An Access file that holds none of the program's tables is said to be such, naming the tables it holds, before
// any password is asked; declined, nothing changes; accepted, it is converted and the program's tables are empty.
TEST_F(AccessConversion, AFileWithoutTheProgramsTablesIsSaidBeforeConverting)
{
    writeTool({{}, QStringLiteral("foreign")});
    const QByteArray access = accessBytes();
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "gone on" : "declined");
        writeFile(databasePath(), access);
        password = FixedPassword(std::nullopt);
        dialogs.clear();
        dialogs.confirmAnswers = {true, goOn};
        dialogs.newPasswordAnswers = {NewPasswordAnswer{"н1", "н1", false}};

        auto& w = connectWindow();

        ASSERT_GE(dialogs.boxes.size(), 3u);
        EXPECT_EQ(dialogs.boxes[1].kind, QStringLiteral("confirm"));
        const QString said = dialogs.boxes[1].text;
        EXPECT_TRUE(said.contains(QStringLiteral("нет ни одной таблицы Velentor"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Заказы, Клиенты"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("созданы пустыми"))) << said.toStdString();
        EXPECT_TRUE(said.contains(databasePath())) << said.toStdString();
        if (goOn) {
            EXPECT_EQ(dialogs.boxes[2].kind, QStringLiteral("newpassword"));
            EXPECT_TRUE(w.isOpenState());
            EXPECT_EQ(readAll(keptPath()), access);
        } else {
            EXPECT_EQ(dialogs.boxes[2].kind, QStringLiteral("warning"));
            EXPECT_TRUE(dialogs.boxes[2].text.contains(QStringLiteral("отменено")))
                << dialogs.boxes[2].text.toStdString();
            EXPECT_FALSE(w.isOpenState());
            EXPECT_EQ(readAll(databasePath()), access);
            EXPECT_EQ(folderEntries(dataFolder()), QStringList{"DB_Velentor.mdb"});
        }
        view.reset();
        window.reset();
        QFile::remove(databasePath());
        QFile::remove(keptPath());
        QFile::remove(reportPath());
    }
}

// The same with the real velentor-db on a file that Access wrote, which holds one table of its own.
TEST_F(AccessConversion, ARealFileOfSomethingElseIsNamedByItsTables)
{
    qputenv("VELENTOR_DB_TOOL", VELENTOR_DB_EXECUTABLE);
    const QString file =
        velentor::access::test::unpacked(QStringLiteral("calcFieldTestV2010.accdb.gz"), outsideFolder());
    ASSERT_FALSE(file.isEmpty());
    writeFile(databasePath(), readAll(file));
    password = FixedPassword(std::nullopt);
    dialogs.confirmAnswers = {true, false};

    auto& w = connectWindow();

    EXPECT_EQ(kinds(), (QStringList{"confirm", "confirm", "warning"}));
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("в нём таблицы: Table1")))
        << dialogs.boxes[1].text.toStdString();
    EXPECT_FALSE(w.isOpenState());
    EXPECT_EQ(folderEntries(dataFolder()), QStringList{"DB_Velentor.mdb"});
}

// «Запомнить пароль» with no keyring running is said once the conversion is done, as at connecting.
TEST_F(AccessConversion, RememberingWithoutAKeyringIsSaid)
{
    writeFile(databasePath(), accessBytes());
    password = FixedPassword(std::nullopt, true);
    password.refusal = velentor::app::NotRemembered{
        QStringLiteral("в системе не запущена связка ключей (хранилище паролей)"), QStringLiteral("No keychain")};
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"н1", "н1", true}};

    auto& w = connectWindow();

    EXPECT_EQ(kinds().mid(0, 5), (QStringList{"confirm", "newpassword", "information", "warning", "information"}));
    EXPECT_EQ(dialogs.boxes[3].text, QStringLiteral("Пароль не запомнен: в системе не запущена связка ключей "
                                                    "(хранилище паролей).\rПри следующем запуске программа снова "
                                                    "спросит пароль."));
    EXPECT_EQ(dialogs.boxes[3].detail, QStringLiteral("No keychain"));
    EXPECT_TRUE(w.isOpenState());
    EXPECT_EQ(password.session(), QStringLiteral("н1"));
}

} // namespace
