// «Сменить пароль базы…»: the open database re-keyed from the window.
#include "labsheet/panels.h"
#include "windowfixture.h"

#include "dbfile/dbfile.h"
#include "store/query.h"
#include "store/storeerror.h"
#include "store/tempfile.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

using velentor::app::NewPasswordAnswer;
using velentor::testing::FixedPassword;
using velentor::testing::WindowFixture;

namespace {

// Gives the file's raw bytes, or an empty array when it cannot be opened. It needs no password, so
// it shows whether the file was touched at all.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the file on a connection of its own, apart from the window's. It serves two checks at
// once: the password opens the file, and the rows per table are those expected. A password that
// does not fit ends in a StoreError.
QMap<QString, qint64> rowsOf(const QString& path, const QString& password)
{
    velentor::store::Connection c;
    c.open(path, password);
    return velentor::dbfile::rowCounts(c);
}

// Each test starts from a filled database that is closed again, with its password in old and its
// row counts in before. Tests compare against these after a change, a refusal or a cancelled
// dialog.
class PasswordChange : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        auto& c = createDatabase();
        // The numbers matter later: two rows in Таб_БАК and one in Таб_ОАК are what the window's
        // queries are expected to show after the change.
        c.exec("INSERT INTO Таб_БАК (Имя, Дата, Пол) VALUES ('Анна', 45000, 'Ж')");
        c.exec("INSERT INTO Таб_БАК (Имя, Дата, Пол) VALUES ('Пётр', 45100, 'М')");
        c.exec("INSERT INTO Таб_ОАК (Имя, Дата, Пол, Гемоглобин) VALUES ('Пётр', 45100, 'М', 150)");
        c.exec("INSERT INTO Tab_Lek (Дата) VALUES (45200)");
        // A file that has been connected before: it holds the panels, so connecting adds nothing.
        velentor::labsheet::ensurePanels(c);
        c.close();
        old = QString::fromLatin1(kPassword);
        // Counted only after the panels are in and the connection is closed. Counted earlier, the
        // panels' own rows would make every later comparison differ.
        before = rowsOf(databasePath(), old);
    }
    QString old;
    QMap<QString, qint64> before;
};

TEST_F(PasswordChange, TheMenuItemShowsWithTheOpenWindow)
{
    auto& w = startWindow();
    ASSERT_NE(w.СменитьПароль, nullptr);
    EXPECT_EQ(w.СменитьПароль->objectName(), QStringLiteral("СменитьПароль"));
    EXPECT_EQ(w.СменитьПароль->text(), QStringLiteral("Сменить пароль базы…"));
    EXPECT_TRUE(w.Сохранения->actions().contains(w.СменитьПароль));
    // The item sits in a menu that is itself hidden until the database is open, so the menu's own
    // action is checked before and after connecting.
    EXPECT_FALSE(w.Сохранения->menuAction()->isVisible());
    w.Подключится->click();
    EXPECT_TRUE(w.Сохранения->menuAction()->isVisible());
    EXPECT_TRUE(w.СменитьПароль->isVisible());
}

TEST_F(PasswordChange, ReKeysTheFileKeepsEveryRowAndTheWindowWorksOn)
{
    // The stored password is the keyring's entry: it follows the change.
    password = FixedPassword(old, true);
    auto& w = connectWindow();
    ASSERT_TRUE(w.isOpenState());
    // Not the first row on purpose: a query that was merely reopened would stand on row 1, so
    // finding row 2 afterwards shows that the position was restored.
    w.Query_БАК->setRecNo(2);
    dialogs.clear();
    dialogs.passwordAnswer = old;
    // The new password, its repetition and the wish to have it remembered. The wish is false here,
    // yet stored() must change, because an entry that already exists would otherwise keep a
    // password that no longer opens the file.
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"новый пароль", "новый пароль", false}};

    w.СменитьПароль->trigger();

    EXPECT_EQ(dialogs.texts("warning"), QStringList{});
    EXPECT_EQ(dialogs.texts("error"), QStringList{});
    ASSERT_EQ(dialogs.texts("information").size(), 1);
    EXPECT_TRUE(dialogs.texts("information")[0].startsWith(QStringLiteral("Пароль базы изменён.")));
    // The old password no longer opens the file; the new one does, with every row.
    EXPECT_THROW(rowsOf(databasePath(), old), velentor::store::StoreError);
    EXPECT_EQ(rowsOf(databasePath(), "новый пароль"), before);
    EXPECT_TRUE(velentor::dbfile::checkDatabase(databasePath(), "новый пароль").ok());
    // Read and write for the owner alone, mode 0600. Qt reports the rights of the current user as
    // separate flags, so for the owner's own process both pairs are set.
    EXPECT_EQ(QFileInfo(databasePath()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Hidden files are listed too, so a temporary file or journal left behind by the change would
    // show up here.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"DB_Velentor.mdb"});
    EXPECT_EQ(password.stored(), QStringLiteral("новый пароль"));
    EXPECT_EQ(password.session(), QStringLiteral("новый пароль"));

    // The window shows what it showed, from the re-keyed file, and writes reach it.
    EXPECT_TRUE(w.isOpenState());
    EXPECT_EQ(w.Query_БАК->recordCount(), 2);
    EXPECT_EQ(w.Query_БАК->recNo(), 2);
    EXPECT_EQ(w.DBGТаблицаБАК->model()->rowCount(), 2);
    EXPECT_TRUE(w.DBGТаблицаБАК->isColumnHidden(0));
    EXPECT_EQ(w.Query_ОАК->recordCount(), 1);
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 2"));
    w.Query_БАК->first();
    w.Query_БАК->edit();
    w.Query_БАК->fieldByName("Имя").setAsString("Мария");
    w.Query_БАК->post();
    // A second connection with the new password reads the name back. Had the window kept writing
    // to the file it opened first, the row would not be found here.
    velentor::store::Connection c;
    c.open(databasePath(), "новый пароль");
    velentor::store::Query q(c, "q");
    q.addSql("SELECT Имя FROM Таб_БАК WHERE Имя = 'Мария'");
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(PasswordChange, NoKeyringEntryIsMadeUnlessAsked)
{
    // The counterpart of the test above: with false here and no wish to remember in the answer,
    // the new password is kept for the session only.
    password = FixedPassword(old, false);
    connectWindow();
    dialogs.passwordAnswer = old;
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"второй", "второй", false}};
    window->СменитьПароль->trigger();
    EXPECT_EQ(rowsOf(databasePath(), "второй"), before);
    EXPECT_EQ(password.stored(), old); // the fixed setting, untouched
    EXPECT_EQ(password.session(), QStringLiteral("второй"));
}

TEST_F(PasswordChange, AKeyringThatDoesNotTakeTheNewPasswordIsSaidAndTheChangeStands)
{
    password = FixedPassword(old, true);
    password.refusal = velentor::app::NotRemembered{QStringLiteral("связка ключей (хранилище паролей) не дала доступа"),
                                                    QStringLiteral("Access denied")};
    connectWindow();
    dialogs.clear();
    dialogs.passwordAnswer = old;
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"второй", "второй", true}};
    window->СменитьПароль->trigger();
    EXPECT_EQ(rowsOf(databasePath(), "второй"), before);
    // The list is searched for the complete message, with the Russian reason set into the
    // sentence. The English words given with the refusal are not part of it.
    EXPECT_TRUE(dialogs.texts(QStringLiteral("warning"))
                    .contains(QStringLiteral("Пароль не запомнен: связка ключей (хранилище паролей) не дала доступа.\r"
                                             "При следующем запуске программа снова спросит пароль.")))
        << dialogs.texts().join(" | ").toStdString();
    EXPECT_EQ(password.session(), QStringLiteral("второй"));
}

TEST_F(PasswordChange, AWrongOrCancelledAnswerChangesNothing)
{
    struct Case
    {
        const char* what;
        std::optional<QString> current;
        // One answer is used for each time the dialog is shown. A mismatch or an empty password
        // brings the dialog up again, so those cases need a second answer, a cancel, to end the
        // asking.
        std::deque<std::optional<NewPasswordAnswer>> newPasswords;
        QString warning; // the start of the one warning, or empty for none
    };
    // The first two cases hold a usable new password as well. If the change went on despite the
    // wrong or cancelled current one, the file would be re-keyed and the checks below would fail.
    const std::vector<Case> cases = {
        {"wrong current password",
         QStringLiteral("неверный"),
         {NewPasswordAnswer{"n1", "n1", false}},
         QStringLiteral("Текущий пароль введён неверно.")},
        {"current password cancelled", std::nullopt, {NewPasswordAnswer{"n1", "n1", false}}, {}},
        {"new password cancelled", QString::fromLatin1(kPassword), {std::nullopt}, {}},
        {"mismatch, then cancelled",
         QString::fromLatin1(kPassword),
         {NewPasswordAnswer{"n1", "n2", false}, std::nullopt},
         QStringLiteral("Пароли не совпадают")},
        {"empty, then cancelled",
         QString::fromLatin1(kPassword),
         {NewPasswordAnswer{"", "", false}, std::nullopt},
         QStringLiteral("Пароль не может быть пустым")},
    };
    password = FixedPassword(old, true);
    auto& w = connectWindow();
    ASSERT_TRUE(w.isOpenState());
    // Taken after connecting, so that anything connecting itself may write is not mistaken for an
    // effect of the dialogs.
    const QByteArray bytes = readAll(databasePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        dialogs.passwordAnswer = c.current;
        dialogs.newPasswordAnswers = c.newPasswords;

        w.СменитьПароль->trigger();

        const QStringList warnings = dialogs.texts("warning");
        if (c.warning.isEmpty()) {
            EXPECT_EQ(warnings, QStringList{});
        } else {
            // Fatal, since the first warning is read next. Exactly one is expected even where the
            // dialog comes twice: the cancel that ends the second round adds none.
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings[0].startsWith(c.warning)) << warnings[0].toStdString();
        }
        EXPECT_EQ(dialogs.texts("information"), QStringList{});
        // A wrong current password is not followed by the new one's dialog.
        if (c.current && *c.current != old) {
            EXPECT_EQ(dialogs.texts("newpassword"), QStringList{});
        }
        // Compares byte for byte, as equal row counts alone would not reveal a file that was
        // rewritten with the same rows.
        EXPECT_EQ(readAll(databasePath()), bytes);
        EXPECT_EQ(rowsOf(databasePath(), old), before);
        EXPECT_EQ(password.stored(), old);
        // The session password is set by a change that went through; after a refusal or a cancel
        // it must still be absent, not equal to the old one.
        EXPECT_FALSE(password.session().has_value());
        EXPECT_TRUE(w.Query_БАК->isOpen());
        EXPECT_EQ(w.Query_БАК->recordCount(), 2);
    }
}

} // namespace

namespace {

using velentor::store::tempfile::Beside;

// Creates the file or empties an existing one. A fatal assertion here leaves only this helper; the
// calling test continues.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("leftover");
}

} // namespace

// Killed runs leave hidden temporary files in the data folder and its backup folder; the program's start removes
// them, but not a file a live run holds nor anything else hidden there.
TEST_F(PasswordChange, TheProgramsStartRemovesLeftoversOfKilledRuns)
{
    const QDir data(dataFolder());
    ASSERT_TRUE(data.mkdir(QStringLiteral("Копия файла БД")));
    // The names share a pattern: a leading dot, the target's name, a purpose such as passwd,
    // create, restore or part, and six characters, with or without -journal. The target may be
    // another file than the database, as the PDF shows.
    const QStringList leftovers = {QStringLiteral(".DB_Velentor.mdb.passwd-Ab12Cd"),
                                   QStringLiteral(".DB_Velentor.mdb.passwd-Ab12Cd-journal"),
                                   QStringLiteral(".DB_Velentor.mdb.create-x1y2z3"),
                                   QStringLiteral(".DB_Velentor.mdb.restore-QwErTy"),
                                   QStringLiteral(".отчёт для врача.pdf.part-a1b2c3"),
                                   QStringLiteral("Копия файла БД/.DB_Velentor.mdb.part-zzzzzz")};
    // Each misses the pattern in one way: .bashrc has no purpose part, toolong1 has eight
    // characters instead of six, and the last has no leading dot.
    const QStringList kept = {QStringLiteral(".bashrc"), QStringLiteral(".DB_Velentor.mdb.passwd-toolong1"),
                              QStringLiteral("DB_Velentor.mdb.passwd-Ab12Cd")};
    for (const QString& name : leftovers + kept)
        touch(data.filePath(name));
    // Must stay alive past startWindow(). Its file is of the same kind as the passwd leftovers,
    // and what sets it apart is that it is still held.
    const Beside live(databasePath(), QStringLiteral("passwd"));
    ASSERT_TRUE(live.isOpen());

    // The window is started but not connected: the removal belongs to the program's start and does
    // not wait for the database to be opened.
    startWindow();
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(data.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(data.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(live.path()));
    EXPECT_TRUE(QFileInfo::exists(databasePath()));
}

// velentor-db passwd run from a terminal while the window is open: the window's next entry is refused, saying that
// another program changed or replaced the file, and nothing is written into the replaced file.
TEST_F(PasswordChange, AnEntryAfterAnOutsideReKeyIsSaidToBeRefusedBecauseTheFileWasReplaced)
{
    auto& w = connectWindow();
    ASSERT_TRUE(w.isOpenState());
    // Called directly, past the window, which still holds the file it opened with the old
    // password.
    velentor::dbfile::changePassword(databasePath(), old, QStringLiteral("снаружи"));
    dialogs.clear();
    w.Закладки_Главные->setCurrentWidget(w.ПиёмЛек);
    w.EditНазвание->setText(QStringLiteral("аспирин"));
    w.ButtonВвести->click();
    const QStringList told = dialogs.texts("information");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("заменён другой программой"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("запись не сохранена"))) << told[0].toStdString();
    // A replaced file and a vanished one are told apart: the path still exists here, so the
    // message must not say that the file is gone.
    EXPECT_FALSE(told[0].contains(QStringLiteral("больше нет"))) << told[0].toStdString();
    // Opening with the outside password and finding the old counts shows both that the replacement
    // is intact and that the refused entry did not reach it.
    EXPECT_EQ(rowsOf(databasePath(), QStringLiteral("снаружи")), before);
}
