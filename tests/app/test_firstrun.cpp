// A first start from the window: the missing-file warning, then restoring the backup copy or creating a new
// database, and connecting to it.
#include "labsheet/panels.h"
#include "windowfixture.h"

#include "dbfile/dbfile.h"
#include "store/query.h"
#include "store/storeerror.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>

using velentor::app::NewPasswordAnswer;
using velentor::testing::FixedPassword;
using velentor::testing::WindowFixture;

namespace {

// Gives an empty array for a file that cannot be opened, so a missing copy compares equal before
// and after a round and the same check serves rounds with and without one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The flags are compared for equality, not masked: one bit for the group, for others or for
// execution fails the check. Qt reports the owner's and the current user's rights separately, so
// both pairs are listed.
bool privateFile(const QString& path)
{
    return QFileInfo(path).permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// Counts through a connection of its own, apart from the window's. An exception from opening or
// counting passes to the caller; the new-database test relies on that when it gives an empty
// password and expects StoreError.
QMap<QString, qint64> rowsOf(const QString& path, const QString& password)
{
    velentor::store::Connection c;
    c.open(path, password);
    return velentor::dbfile::rowCounts(c);
}

// Each test queues its answers in `dialogs`, sets what `password` holds and then starts the
// window. Afterwards it reads `dialogs.boxes` in the order shown and looks at the files on disk.
// The copy's folder lies inside the data folder, so a listing of the data folder names it as well.
class FirstRun : public WindowFixture
{
public: // the table of spoilt copies calls these through a reference
    QString copyFolder() const { return dataFolder() + QStringLiteral("/Копия файла БД"); }
    QString copyPath() const { return copyFolder() + QStringLiteral("/DB_Velentor.mdb"); }
    // Hidden entries are listed too, so a leftover working file would break the exact comparisons
    // below. Sorting by name keeps the order stable, and a folder that does not exist gives an
    // empty list.
    QStringList folderEntries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // One box first of all: the missing file, where a file of one's own goes, and the ways in, one button each.
    void expectFirstStartBoxFirst(bool withCopy) const
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so a caller that
        // indexes `boxes` further needs a check of its own.
        ASSERT_FALSE(dialogs.boxes.isEmpty());
        const auto& box = dialogs.boxes[0];
        EXPECT_EQ(box.kind, "choose");
        EXPECT_TRUE(
            box.text.startsWith(QStringLiteral("Не найден файл базы:\r") + databasePath() + QStringLiteral(".")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("рядом с программой"))) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(QStringLiteral("exe")));
        // The copy's path must be in the text exactly when there is a copy: the comparison fails
        // both for a missing mention and for a needless one.
        EXPECT_EQ(box.text.contains(copyPath()), withCopy) << box.text.toStdString();
        // The order of the buttons gives the numbers used in `chooseAnswers`. Without a copy 0
        // creates, 1 converts and 2 cancels; with a copy 2 restores and 3 cancels, so the same 2
        // means different things.
        EXPECT_EQ(box.detail, withCopy ? QStringLiteral("Создать новую базу|Преобразовать базу Access|"
                                                        "Восстановить из копии|Отмена")
                                       : QStringLiteral("Создать новую базу|Преобразовать базу Access|Отмена"));
    }
    // Keeps the order of the boxes, so one comparison fixes both how many were shown and in what
    // sequence.
    QStringList kinds() const
    {
        QStringList out;
        for (const auto& b : dialogs.boxes)
            out << b.kind;
        return out;
    }

    // A database with a few rows, made with `pass`, moved into «Копия файла БД».
    void makeCopy(const QString& pass = QString::fromLatin1(kPassword))
    {
        // The folder comes first because the copy is written inside it, and several tests remove
        // it between rounds.
        ASSERT_TRUE(QDir().mkpath(copyFolder()));
        velentor::dbfile::createDatabase(copyPath(), pass, [](velentor::store::Connection& c) {
            // The restore test counts on these rows: two in Таб_БАК with two different names, one
            // in Таб_ОАК.
            c.exec("INSERT INTO Таб_БАК (Имя, Дата, Пол) VALUES ('Анна', 45000, 'Ж')");
            c.exec("INSERT INTO Таб_БАК (Имя, Дата, Пол) VALUES ('Пётр', 45100, 'М')");
            c.exec("INSERT INTO Таб_ОАК (Имя, Дата, Пол, Гемоглобин) VALUES ('Пётр', 45100, 'М', 150)");
            // A copy of a file that has been connected: it holds the panels, so connecting adds nothing.
            velentor::labsheet::ensurePanels(c);
        });
    }
};

TEST_F(FirstRun, CreatesANewDatabaseWithAPasswordTypedTwiceAndConnects)
{
    password = FixedPassword(std::nullopt);
    dialogs.chooseAnswers = {0};
    // The last field is the wish to remember the password: false here leaves `stored()` empty at
    // the end, while true in the next test fills it.
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"новый пароль", "новый пароль", false}};

    auto& w = connectWindow();

    expectFirstStartBoxFirst(false);
    EXPECT_EQ(kinds(), (QStringList{"choose", "newpassword", "information"}));
    EXPECT_EQ(dialogs.boxes[2].text, QStringLiteral("Соединение установлено."));
    EXPECT_TRUE(w.isOpenState());
    for (QLabel* l : {w.ВсегоЗапБАК, w.ВсегоЗапОАК, w.ВсегоЗапОАМ, w.ВсегоЗапДен})
        EXPECT_EQ(l->text(), QStringLiteral("Всего записей: 0"));
    EXPECT_EQ(w.Query_БАК->recordCount(), 0);
    // The reference values are there, and the file is whole, private and keyed with the new password.
    EXPECT_GT(w.QueryРефЗначБАК->recordCount(), 0);
    EXPECT_TRUE(velentor::dbfile::checkDatabase(databasePath(), "новый пароль").ok());
    // Opening with the right password would not show that the file is keyed at all; the refusal of
    // an empty one does.
    EXPECT_THROW(rowsOf(databasePath(), QString()), velentor::store::StoreError);
    EXPECT_TRUE(privateFile(databasePath()));
    EXPECT_EQ(folderEntries(dataFolder()), QStringList{"DB_Velentor.mdb"});
    // Used for the session, not remembered unless asked.
    EXPECT_EQ(password.session(), QStringLiteral("новый пароль"));
    EXPECT_FALSE(password.stored().has_value());
}

// Each refusal leads back to the password box and not to the first choice: "choose" appears once
// in the sequence, "newpassword" three times.
TEST_F(FirstRun, RefusesEmptyAndMismatchedPasswordsAndAsksAgain)
{
    password = FixedPassword(std::nullopt, true);
    dialogs.chooseAnswers = {0};
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"", "", false}, NewPasswordAnswer{"пароль1", "пароль2", false},
                                  NewPasswordAnswer{"пароль1", "пароль1", true}};

    auto& w = connectWindow();

    EXPECT_EQ(kinds(), (QStringList{"choose", "newpassword", "warning", "newpassword", "warning", "newpassword",
                                    "information"}));
    // The boxes alternate after the choice: prompts stand at 1, 3 and 5, so the two refusals are
    // at 2 and 4.
    EXPECT_TRUE(dialogs.boxes[2].text.startsWith(QStringLiteral("Пароль не может быть пустым")));
    EXPECT_TRUE(dialogs.boxes[4].text.startsWith(QStringLiteral("Пароли не совпадают")));
    EXPECT_TRUE(w.isOpenState());
    EXPECT_TRUE(velentor::dbfile::checkDatabase(databasePath(), "пароль1").ok());
    // Asked to remember: the keyring holds it now.
    EXPECT_EQ(password.stored(), QStringLiteral("пароль1"));
}

TEST_F(FirstRun, DecliningOrCancellingWritesNothingAndStaysClosed)
{
    struct Case
    {
        const char* what;
        bool withCopy;
        std::optional<int> choice; // nothing: the box closed
        std::deque<std::optional<NewPasswordAnswer>> newPasswords;
        std::optional<QString> copyPassword; // asked for the copy
    };
    // Each row ends the first start at a different point. In the row with a copy that picks 2, the
    // restore has begun and the closed password box stops it; the mismatch row shows that a cancel
    // still works after a refusal.
    const std::vector<Case> cases = {
        {"cancelled", false, 2, {}, {}},
        {"box closed", false, std::nullopt, {}, {}},
        {"new password cancelled", false, 0, {std::nullopt}, {}},
        {"mismatch, then cancelled", false, 0, {NewPasswordAnswer{"a1", "a2", false}, std::nullopt}, {}},
        {"cancelled with a copy", true, 3, {}, QStringLiteral("testpass1")},
        {"box with a copy closed", true, std::nullopt, {}, QStringLiteral("testpass1")},
        {"copy password cancelled", true, 2, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round may have left a copy, and a round without one must not find it.
        QDir(copyFolder()).removeRecursively();
        if (c.withCopy)
            makeCopy();
        // Taken after the copy is made and before the window starts. In a round without a copy
        // both readings are empty.
        const QByteArray copyBytes = readAll(copyPath());
        password = FixedPassword(std::nullopt);
        dialogs.clear();
        dialogs.chooseAnswers = {c.choice};
        dialogs.newPasswordAnswers = c.newPasswords;
        dialogs.passwordAnswer = c.copyPassword;

        auto& w = connectWindow();

        expectFirstStartBoxFirst(c.withCopy);
        EXPECT_FALSE(w.isOpenState());
        EXPECT_FALSE(w.Подключится->isChecked());
        EXPECT_FALSE(w.Query_БАК->isOpen());
        // The exact listing shows that no database and no partial file was made, with or without a
        // copy.
        EXPECT_EQ(folderEntries(dataFolder()), c.withCopy ? QStringList{"Копия файла БД"} : QStringList{});
        EXPECT_EQ(readAll(copyPath()), copyBytes);
        EXPECT_FALSE(password.session().has_value());
    }
}

TEST_F(FirstRun, AFolderThatCannotBeWrittenIsNamedAndNothingIsMade)
{
    password = FixedPassword(std::nullopt);
    dialogs.chooseAnswers = {0};
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"p1", "p1", false}};
    // The window is started without connecting, because its data folder has to be changed before
    // the click.
    auto& w = startWindow();
    // A data folder that is gone cannot be written, even by the superuser the tests may run as.
    const QString gone = dataFolder() + QStringLiteral("/удалённая папка");
    window->dataFolder = gone;

    w.Подключится->click();

    const QStringList warnings = dialogs.texts("warning");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("«") + gone + QStringLiteral("»"))) << warnings[0].toStdString();
    EXPECT_FALSE(dialogs.texts().contains(QString())); // every box says something
    // The queued password must stay unused: the folder is refused before the user is asked to
    // think one up.
    EXPECT_TRUE(dialogs.texts("newpassword").isEmpty());
    EXPECT_FALSE(w.isOpenState());
    // The empty listing also shows that the missing folder was not created on the way.
    EXPECT_EQ(folderEntries(dataFolder()), QStringList{});
}

TEST_F(FirstRun, RestoresTheCopyAndConnectsWithEveryRow)
{
    // The copy's password from the setting, or asked when none is stored.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored password" : "asked password");
        // The first round leaves a restored database; with it in place the second would not come
        // to the missing-file box.
        QFile::remove(databasePath());
        QDir(copyFolder()).removeRecursively();
        makeCopy();
        const QByteArray copyBytes = readAll(copyPath());
        password = stored ? FixedPassword(QString::fromLatin1(kPassword)) : FixedPassword(std::nullopt);
        dialogs.clear();
        dialogs.chooseAnswers = {2};
        // The answer is queued in both rounds. The sequence of boxes tells them apart: with a
        // stored password no "password" box may appear.
        dialogs.passwordAnswer = QString::fromLatin1(kPassword);

        auto& w = connectWindow();

        expectFirstStartBoxFirst(true);
        EXPECT_EQ(kinds(),
                  stored ? QStringList({"choose", "information"}) : QStringList({"choose", "password", "information"}));
        EXPECT_TRUE(w.isOpenState());
        EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 2"));
        EXPECT_EQ(w.ВсегоЗапОАК->text(), QStringLiteral("Всего записей: 1"));
        EXPECT_EQ(w.ComboBoxИмя_БАК->count(), 2);
        EXPECT_EQ(rowsOf(databasePath(), kPassword), rowsOf(copyPath(), kPassword));
        // Equal row counts could still hide a rewritten file, so the bytes are compared too. This
        // holds because the copy already has its panels and connecting writes nothing more.
        EXPECT_EQ(readAll(databasePath()), copyBytes);
        EXPECT_EQ(readAll(copyPath()), copyBytes);
        EXPECT_TRUE(privateFile(databasePath()));
        EXPECT_EQ(folderEntries(dataFolder()), (QStringList{"DB_Velentor.mdb", "Копия файла БД"}));
        EXPECT_EQ(folderEntries(copyFolder()), QStringList{"DB_Velentor.mdb"});
        // The window is let go before the next round removes the files it had open.
        view.reset();
        window.reset();
    }
}

// The table goes from a file that is no database to one that opens but is not whole. In each case
// the user must see one refusal naming the copy, with no database left in its place.
TEST_F(FirstRun, ACopyThatFailsTheCheckIsNamedAndLeftUntouched)
{
    using Spoil = std::function<void(FirstRun&)>;
    const std::vector<std::pair<const char*, Spoil>> cases = {
        {"not a database",
         [](FirstRun& t) {
             // A failed ASSERT in these functions ends only the spoiling, and the round goes on
             // with whatever was made.
             ASSERT_TRUE(QDir().mkpath(t.copyFolder()));
             QFile f(t.copyPath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }},
        {"another password", [](FirstRun& t) { t.makeCopy(QStringLiteral("другой пароль")); }},
        {"a table missing",
         [](FirstRun& t) {
             t.makeCopy();
             velentor::store::Connection c;
             c.open(t.copyPath(), kPassword);
             // The file still opens with its password, so only a look at its tables can find this
             // fault.
             c.exec("DROP TABLE Tab_Lek");
         }},
        {"damaged pages",
         [](FirstRun& t) {
             t.makeCopy();
             QFile f(t.copyPath());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_GT(f.size(), 3 * 4096);
             // The damage starts 100 bytes into the next-to-last block of 4096 and covers 512
             // bytes, so the size stays the same. With more than 12288 bytes in the file the
             // offset is above 4196, which leaves the first block whole.
             f.seek(f.size() - 2 * 4096 + 100);
             f.write(QByteArray(512, '\x5a'));
         }},
    };
    for (const auto& [what, spoil] : cases) {
        SCOPED_TRACE(what);
        QDir(copyFolder()).removeRecursively();
        spoil(*this);
        // Read after the spoiling: the spoilt copy is the state that must be kept.
        const QByteArray copyBytes = readAll(copyPath());
        dialogs.clear();
        dialogs.chooseAnswers = {2};

        auto& w = connectWindow();

        expectFirstStartBoxFirst(true);
        // An ASSERT, since the next line reads the second box.
        ASSERT_EQ(kinds(), (QStringList{"choose", "warning"}));
        const QString refusal = dialogs.boxes[1].text;
        EXPECT_TRUE(refusal.contains(QStringLiteral("«") + copyPath() + QStringLiteral("»"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("Копия не изменена"))) << refusal.toStdString();
        EXPECT_FALSE(w.isOpenState());
        EXPECT_EQ(readAll(copyPath()), copyBytes);
        EXPECT_EQ(folderEntries(dataFolder()), QStringList{"Копия файла БД"});
        EXPECT_EQ(folderEntries(copyFolder()), QStringList{"DB_Velentor.mdb"});
        view.reset();
        window.reset();
    }
}

TEST_F(FirstRun, AKeyringThatDoesNotTakeThePasswordIsSaidOnBothWaysAndTheWindowOpens)
{
    const QString said = QStringLiteral("Пароль не запомнен: в системе не запущена связка ключей (хранилище паролей).\r"
                                        "При следующем запуске программа снова спросит пароль.");
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restored copy" : "new database");
        QFile::remove(databasePath());
        QDir(copyFolder()).removeRecursively();
        if (restore)
            makeCopy();
        password = FixedPassword(std::nullopt, true);
        // Makes the remembering fail while the password itself remains usable. The first text must
        // appear in the warning; the second must not, as the exact comparison with `said` shows.
        password.refusal = velentor::app::NotRemembered{
            QStringLiteral("в системе не запущена связка ключей (хранилище паролей)"), QStringLiteral("No keychain")};
        dialogs.clear();
        dialogs.chooseAnswers = {restore ? 2 : 0};
        dialogs.passwordAnswer = QString::fromLatin1(kPassword);
        dialogs.rememberAnswer = true;
        // Remembering is asked for on both ways, here for a new password and through
        // `rememberAnswer` for the copy's, so the same warning is due in both rounds.
        dialogs.newPasswordAnswers = {NewPasswordAnswer{"p1", "p1", true}};

        auto& w = connectWindow();

        EXPECT_EQ(dialogs.texts(QStringLiteral("warning")), QStringList{said});
        EXPECT_TRUE(w.isOpenState());
        view.reset();
        window.reset();
    }
}

TEST_F(FirstRun, AboutPageNamesTheDataFolder)
{
    createDatabase();
    auto& w = connectWindow();
    ASSERT_TRUE(w.isOpenState());
    // The memo is looked up by its object name; a renamed widget gives null and stops the test
    // here.
    auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("MemoОприложении"));
    ASSERT_NE(memo, nullptr);
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.constLast(), QStringLiteral("Папка данных: ") + dataFolder());
    // The text before it is as it was.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("13. Новые поля в анализах."));
}

} // namespace
