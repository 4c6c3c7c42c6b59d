/*
 * Presses the window's connect button under different conditions (no file, an empty database, a
 * wrong, missing or unremembered password) and checks what is said and whether the window opens.
 * The window tests make the database or leave it out, connect, and then read the boxes the fake
 * dialogs recorded, in the order they came. Answers and passwords have to be set before the click,
 * because the whole connection runs inside it. The last test uses no window: it calls the keyring
 * code against a private D-Bus daemon and changes environment variables of the whole process for
 * that time.
 */
#include "windowfixture.h"

#include "app/datagrid.h"
#include "app/passwordsetting.h"
#include "store/query.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using velentor::testing::WindowFixture;

namespace {

class Connecting : public WindowFixture
{
};

// Follows the closed window through two moments, just started and with its hidden pages built, and
// makes the same checks in both. Building the pages must not let any part of the open window show
// through.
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
    // The helper takes a null pointer as not visible, since these widgets may not exist until the
    // pages are built.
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

TEST_F(Connecting, MissingFileIsSaidWithTheDataFolderAndTheWindowStaysClosedWhenNoWayInIsChosen)
{
    // The ways in the box offers are followed in test_firstrun.cpp and test_accessconversion.cpp; here it is closed.
    auto& w = connectWindow();
    // createDatabase was not called, so the click finds no file. Exactly one box may come, with no
    // second message after it is closed.
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, "choose");
    // Only the beginning is compared, up to the full stop after the file name, because the text
    // goes on with the choices.
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Не найден файл базы:\r") + dataFolder() +
                                                 QStringLiteral("/DB_Velentor.mdb.\r")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_FALSE(w.isOpenState());
    // The button must come back up, or the next click would release it instead of connecting.
    EXPECT_FALSE(w.Подключится->isChecked());
    EXPECT_FALSE(w.Query_БАК->isOpen());
}

// The indicator picker is tied to the query: fieldCount() - 3 entries are one for «все показатели»
// and fieldCount() - 4 indicators, so four fields of the table are not indicators. With 10 fields
// that would make 7 entries, six of them indicators.
TEST_F(Connecting, EmptyDatabaseOpensWithZeroCountsAndIndicatorPickers)
{
    createDatabase();
    auto& w = connectWindow();
    // The whole list is compared, so any further box, a warning for instance, fails the test too.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Соединение установлено.")});
    EXPECT_TRUE(w.isOpenState());
    for (QLabel* l : {w.ВсегоЗапБАК, w.ВсегоЗапОАК, w.ВсегоЗапОАМ, w.ВсегоЗапДен})
        EXPECT_EQ(l->text(), QStringLiteral("Всего записей: 0"));
    EXPECT_EQ(w.ComboBoxИмя_БАК->count(), 0);
    // «все показатели» and the indicators.
    EXPECT_EQ(w.ComboBoxАнализ_БАК->count(), w.Query_БАК->fieldCount() - 3);
    // Nothing is chosen yet, not even the first entry.
    EXPECT_EQ(w.ComboBoxАнализ_БАК->currentIndex(), -1);
    // Column numbers count the hidden one as well, so column 1 in the next check is the first one
    // the user sees.
    EXPECT_TRUE(w.DBGТаблицаБАК->isColumnHidden(0));
    EXPECT_EQ(w.DBGТаблицаБАК->columnWidth(1), 100);
    EXPECT_EQ(w.DBGТаблицаБАК->columnWidth(87), 260);
    EXPECT_EQ(w.ТаблицаДен->columnWidth(6), 310);
}

TEST_F(Connecting, WrongPasswordSaysSoAndStaysClosed)
{
    createDatabase();
    // Has to come before connectWindow, which makes the window and connects at once.
    password = velentor::testing::FixedPassword(QStringLiteral("wrong"));
    auto& w = connectWindow();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    // The box has two layers: a short text for the user, and the reason in its detail.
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

// Nothing stored yet, and a keyring that offers to remember.
class FixedPasswordWithKeyring : public velentor::testing::FixedPassword
{
public:
    // No password stored, so the window must ask; true makes the offer to remember appear.
    FixedPasswordWithKeyring() : FixedPassword(std::nullopt, true) {}
};

// No password in the environment or a keyring: the program asks for it.
class NoStoredPassword : public velentor::app::PasswordSetting
{
public:
    // An empty optional means there is no password, which is not the same as an empty password. It
    // is what makes the window ask.
    std::optional<QString> read() override { return std::nullopt; }
    bool canRemember() const override { return false; }
};

TEST_F(Connecting, WithoutAStoredPasswordItAsksAndACancelLeavesTheWindowClosed)
{
    createDatabase();
    NoStoredPassword none;
    window = std::make_unique<velentor::app::TForm_Glavn>(dialogs, none, [this] { return clockNow; });
    window->Подключится->click();
    // No answer was set, which counts as a cancel. The question must be the only box: giving up is
    // not reported as an error.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Пароль базы данных DB_Velentor.mdb:")});
    EXPECT_FALSE(window->isOpenState());

    dialogs.clear();
    dialogs.passwordAnswer = QString::fromLatin1(kPassword);
    // The same window is used again, so a cancel must leave it able to ask and connect on the next
    // click.
    window->Подключится->click();
    // Picked by kind, as the password question is in the list once more.
    EXPECT_EQ(dialogs.texts(QStringLiteral("information")), QStringList{QStringLiteral("Соединение установлено.")});
    EXPECT_TRUE(window->isOpenState());
}

TEST_F(Connecting, APasswordTheKeyringDoesNotTakeIsSaidOnceAndTheWindowOpens)
{
    createDatabase();
    FixedPasswordWithKeyring keyring;
    // What the fake keyring answers when told to remember: first the reason for the user, then the
    // original words for support.
    keyring.refusal =
        velentor::app::NotRemembered{QStringLiteral("в системе не запущена связка ключей (хранилище паролей)"),
                                     QStringLiteral("No keychain service available")};
    window = std::make_unique<velentor::app::TForm_Glavn>(dialogs, keyring, [this] { return clockNow; });
    dialogs.passwordAnswer = QString::fromLatin1(kPassword);
    // The user enters the right password and also agrees to have it remembered, which leads to the
    // refusal.
    dialogs.rememberAnswer = true;
    window->Подключится->click();
    const QString said = QStringLiteral("Пароль не запомнен: в системе не запущена связка ключей (хранилище паролей).\r"
                                        "При следующем запуске программа снова спросит пароль.");
    EXPECT_EQ(dialogs.texts(QStringLiteral("warning")), QStringList{said});
    ASSERT_EQ(dialogs.boxes.size(), 3); // the password, the refusal, then the connecting message
    // The English words go into the detail and stay out of the Russian text.
    EXPECT_EQ(dialogs.boxes[1].detail, QStringLiteral("No keychain service available"));
    EXPECT_EQ(dialogs.boxes[2].text, QStringLiteral("Соединение установлено."));
    // Failing to remember costs the user only a question at the next start; the password itself
    // was right.
    EXPECT_TRUE(window->isOpenState());

    // Remembered where the keyring takes it: nothing said.
    keyring.refusal.reset();
    dialogs.clear();
    // Called directly, without the window, as only the remembering is looked at here.
    velentor::app::rememberOrSay(keyring, dialogs, QStringLiteral("другой"));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_EQ(keyring.stored(), QStringLiteral("другой"));
}

// The real keyring layer on a session bus where no keyring runs: it says why instead of failing silently.
TEST(KeyringLayer, ASessionBusWithoutAKeyringGivesTheReason)
{
    // Holds both the configuration and the bus's socket, so both go away with it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A private bus that can start no service, so no keyring of this machine answers.
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                     .arg(dir.path())
                     .toUtf8());
    config.close();
    QProcess bus;
    // --nofork keeps the daemon a direct child, so that kill() below reaches it. --print-address=1
    // writes the address to standard output, from where it is read.
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                              QStringLiteral("--config-file"), config.fileName()});
    // A machine without dbus-daemon skips the test, since that says nothing about the program.
    if (!bus.waitForStarted(5000))
        GTEST_SKIP() << "no dbus-daemon";
    // The address line doubles as the sign that the bus is up, so nothing connects too early.
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QByteArray address = bus.readLine().trimmed();
    const QByteArray previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray previousNoKeyring = qgetenv("VELENTOR_NO_KEYRING");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qunsetenv("VELENTOR_NO_KEYRING");

    velentor::app::PasswordSetting setting;
    // canRemember asks for no more than a bus; that no keyring answers on it comes out only in
    // remember().
    EXPECT_TRUE(setting.canRemember()) << "a session bus is there, so remembering is offered";
    const std::optional<velentor::app::NotRemembered> failure = setting.remember(QStringLiteral("secret"));

    qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress);
    qputenv("VELENTOR_NO_KEYRING", previousNoKeyring);
    bus.kill();
    bus.waitForFinished();
    // Judged only after the bus has been ended, because a failed ASSERT leaves the test at once.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->reason, QStringLiteral("в системе не запущена связка ключей (хранилище паролей)"));
    // The reason is shown on screen, so the password must not turn up in it.
    EXPECT_FALSE(failure->reason.contains(QStringLiteral("secret")));
}

} // namespace
