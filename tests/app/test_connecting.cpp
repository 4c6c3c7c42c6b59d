#include "windowfixture.h"

#include "app/datagrid.h"
#include "store/query.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using velentor::testing::WindowFixture;

namespace {

class Connecting : public WindowFixture
{
};

TEST_F(Connecting, StartsClosedWithAnEmptyMenuBar)
{
    createDatabase();
    auto& w = startWindow();
    // The open window's parts are not shown before connecting.
    const auto visible = [](QWidget* widget) { return widget && widget->isVisible(); };
    EXPECT_FALSE(w.isOpenState());
    EXPECT_TRUE(w.Подключится->isVisible());
    EXPECT_TRUE(w.ImageЗаставка->isVisible());
    EXPECT_TRUE(w.Название->isVisible());
    EXPECT_FALSE(visible(w.Закладки_Главные));
    EXPECT_FALSE(visible(w.MemoНапоминания));
    for (QAction* a : w.menuBar()->actions())
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    EXPECT_EQ(w.startMoment, clockNow);
    // Once the closed window is on screen its pages are built, hidden, and the window stays closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.window.pagesBuilt(); }, 5000));
    EXPECT_FALSE(w.isOpenState());
    EXPECT_TRUE(w.Подключится->isVisible());
    EXPECT_FALSE(visible(w.Закладки_Главные));
    EXPECT_FALSE(visible(w.MemoНапоминания));
    EXPECT_FALSE(visible(w.ProgressBar1));
    for (QAction* a : w.menuBar()->actions())
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    // The pickers' dates, from the start moment, once the pages exist.
    w.Подключится->click();
    EXPECT_EQ(w.DateTimePickerОАМ_по->date(), QDate(2025, 9, 15));
    EXPECT_EQ(w.DateTimePickerБАК_по->date(), clockNow.date());
}

TEST_F(Connecting, MissingFileWarnsWithTheDataFolderAndStaysClosed)
{
    // The offers that follow the warning (test_firstrun.cpp, test_accessconversion.cpp) are declined.
    dialogs.confirmAnswer = false;
    auto& w = connectWindow();
    ASSERT_EQ(dialogs.boxes.size(), 3);
    EXPECT_EQ(dialogs.boxes[1].kind, "confirm");
    EXPECT_EQ(dialogs.boxes[2].kind, "confirm");
    EXPECT_EQ(dialogs.boxes[0].kind, "warning");
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Не найден файл базы:\r") + dataFolder() +
                                         QStringLiteral("/DB_Velentor.mdb.\rЕсли Вы его сохраняли в папку Копия файла "
                                                        "БД\rможете взять от туда и поместить рядом с файлом exe."));
    EXPECT_FALSE(w.isOpenState());
    EXPECT_FALSE(w.Query_БАК->isOpen());
}

TEST_F(Connecting, EmptyDatabaseOpensWithZeroCountsAndIndicatorPickers)
{
    createDatabase();
    auto& w = connectWindow();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Соединение установлено.")});
    EXPECT_TRUE(w.isOpenState());
    for (QLabel* l : {w.ВсегоЗапБАК, w.ВсегоЗапОАК, w.ВсегоЗапОАМ, w.ВсегоЗапДен})
        EXPECT_EQ(l->text(), QStringLiteral("Всего записей: 0"));
    EXPECT_EQ(w.ComboBoxИмя_БАК->count(), 0);
    EXPECT_EQ(w.ComboBoxАнализ_БАК->count(), w.Query_БАК->fieldCount() - 4);
    EXPECT_EQ(w.ComboBoxАнализ_БАК->currentIndex(), -1);
    EXPECT_TRUE(w.DBGТаблицаБАК->isColumnHidden(0));
    EXPECT_EQ(w.DBGТаблицаБАК->columnWidth(1), 100);
    EXPECT_EQ(w.DBGТаблицаБАК->columnWidth(87), 260);
    EXPECT_EQ(w.ТаблицаДен->columnWidth(6), 310);
}

TEST_F(Connecting, WrongPasswordSaysSoAndStaysClosed)
{
    createDatabase();
    password = velentor::testing::FixedPassword(QStringLiteral("wrong"));
    auto& w = connectWindow();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Не удалось подключится."));
    // The reason in Russian, naming the file, then the engine's own words for support.
    EXPECT_TRUE(dialogs.boxes[0].detail.startsWith(
        QStringLiteral("Файл «%1» не открывается этим паролем").arg(QDir::toNativeSeparators(databasePath()))))
        << dialogs.boxes[0].detail.toStdString();
    EXPECT_TRUE(dialogs.boxes[0].detail.endsWith(QStringLiteral("\nfile is encrypted or is not a database")))
        << dialogs.boxes[0].detail.toStdString();
    EXPECT_FALSE(w.isOpenState());
    EXPECT_TRUE(w.Подключится->isVisible());
}

// No password in the environment or a keyring: the program asks for it.
class NoStoredPassword : public velentor::app::PasswordSetting
{
public:
    std::optional<QString> read() override { return std::nullopt; }
    bool canRemember() const override { return false; }
};

TEST_F(Connecting, WithoutAStoredPasswordItAsksAndACancelLeavesTheWindowClosed)
{
    createDatabase();
    NoStoredPassword none;
    window = std::make_unique<velentor::app::TForm_Glavn>(dialogs, none, [this] { return clockNow; });
    window->Подключится->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Пароль базы данных DB_Velentor.mdb:")});
    EXPECT_FALSE(window->isOpenState());

    dialogs.clear();
    dialogs.passwordAnswer = QString::fromLatin1(kPassword);
    window->Подключится->click();
    EXPECT_EQ(dialogs.texts(QStringLiteral("information")), QStringList{QStringLiteral("Соединение установлено.")});
    EXPECT_TRUE(window->isOpenState());
}

} // namespace
