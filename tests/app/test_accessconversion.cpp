// A family's Access database becomes their Velentor database from the window: in place of DB_Velentor.mdb, or chosen
// at the first start (the fake velentor-db of the fixture, or the real one).
#include "accessconversionfixture.h"

namespace {

// The answers are queued before connectWindow() because it goes through the whole conversation
// before it returns. What follows reads the traces left behind: the boxes in their order, the
// files in the folder, the database opened a second time, and the fake tool's records of its
// environment and calls.
TEST_F(AccessConversion, AnAccessFileInPlaceIsConvertedKeptAndConnected)
{
    writeTool({QStringLiteral("доступ1"), QStringLiteral("ok")});
    // Held in memory because the converted database takes over this path; the kept file is
    // compared with these bytes at the end.
    const QByteArray access = accessBytes();
    writeFile(databasePath(), access);
    password = FixedPassword(std::nullopt);
    // The first answer is wrong and the second right, which gives the run password, warning,
    // password in the list of boxes.
    dialogs.passwordAnswers = {QStringLiteral("неверный"), QStringLiteral("доступ1")};
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"доступ1", "доступ1", false}};
    // Declared before the timer because locals are destroyed in reverse order: the timer is gone
    // before the record it was given.
    ProgressSeen seen;
    auto timer = watchProgress(seen);

    auto& w = connectWindow();

    const QStringList k = kinds();
    // Boxes up to index 6 are read below, so a shorter conversation has to stop the test here. Box
    // 0 is the offer, 1 the wrong password, 2 its warning, 3 the right password, 4 the new
    // password, 5 the report and 6 the word that the connection is made.
    ASSERT_GE(k.size(), 7) << k.join(',').toStdString();
    EXPECT_EQ(k.mid(0, 7),
              (QStringList{"confirm", "password", "warning", "password", "newpassword", "information", "information"}));
    // The offer says what the file is, by name; a wrong Access password is said and asked again.
    EXPECT_TRUE(dialogs.boxes[0].text.contains(databasePath())) << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("Access")));
    EXPECT_TRUE(dialogs.boxes[2].text.contains(QStringLiteral("не подходит"))) << dialogs.boxes[2].text.toStdString();
    EXPECT_FALSE(dialogs.texts().join('\n').contains(QStringLiteral("Не удалось подключится")));
    // The new password starts as the Access password.
    EXPECT_EQ(dialogs.suggestedPasswords, QStringList{QStringLiteral("доступ1")});
    // The report, the kept name and the report file are said; then the normal connecting.
    const QString report = dialogs.boxes[5].text;
    EXPECT_TRUE(report.contains(QStringLiteral("Таб_БАК: прочитано 5, записано 5."))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("«DB_Velentor (Access).mdb»"))) << report.toStdString();
    EXPECT_EQ(dialogs.boxes[6].text, QStringLiteral("Соединение установлено."));
    EXPECT_TRUE(w.isOpenState());

    // Connected to the converted file: the window shows its rows.
    velentor::store::Connection c;
    // The expected count comes from the file itself, through the test's own connection, and both
    // the window's query and its label are held against it. Opening with доступ1 also shows that
    // the typed new password is the one in force.
    c.open(databasePath(), QStringLiteral("доступ1"));
    const qint64 rows = velentor::dbfile::rowCounts(c).value(QStringLiteral("Таб_БАК"));
    // With no rows on either side the comparisons below would pass without showing that anything
    // was converted.
    ASSERT_GT(rows, 0);
    EXPECT_EQ(w.Query_БАК->recordCount(), rows);
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: %1").arg(rows));
    EXPECT_TRUE(velentor::dbfile::checkDatabase(databasePath(), QStringLiteral("доступ1")).ok());
    EXPECT_EQ(password.session(), QStringLiteral("доступ1"));

    // The Access file is kept whole beside it; the report is kept; nothing else is left.
    EXPECT_EQ(readAll(keptPath()), access);
    EXPECT_EQ(folderEntries(dataFolder()),
              (QStringList{"DB_Velentor (Access).mdb", "DB_Velentor.mdb", "Отчёт о преобразовании базы Access.txt"}));
    // The report names the Access file by the name it keeps and the new database by its own, never a temporary one.
    const QString written = QString::fromUtf8(readAll(reportPath())).trimmed();
    EXPECT_EQ(written, QStringLiteral("Перенос базы данных Access «%1»\nв новую базу данных Velentor «%2»\n"
                                      "Таб_БАК: прочитано 5, записано 5.")
                           .arg(keptPath(), databasePath()));
    EXPECT_TRUE(report.contains(written)) << report.toStdString();
    // The mask keeps just the read bits of group and others, and both must be clear. Mode 0600
    // leaves an empty set and passes, while 0644 would leave both bits and fail.
    EXPECT_EQ(QFileInfo(reportPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // The progress was shown while the window kept running, under Russian names.
    EXPECT_EQ(seen.maximum, 5);
    // The bar is looked at from a timer, which can miss its last step, so the test asks for at
    // least 2 of the 5 rather than for the final value.
    EXPECT_GE(seen.value, 2);
    EXPECT_EQ(seen.barName, QStringLiteral("Ход преобразования базы Access"));
    EXPECT_EQ(seen.cancelName, QStringLiteral("Отменить преобразование базы Access"));

    // The passwords went to the child through its environment only.
    EXPECT_EQ(env(), QStringLiteral("access=доступ1 new=доступ1\n"));
    // A process's arguments can be seen by other users in a process list, so the log of calls may
    // hold neither the accepted password nor the wrong one tried first.
    const QString calls = QString::fromUtf8(readAll(logPath()));
    EXPECT_FALSE(calls.contains(QStringLiteral("доступ1"))) << calls.toStdString();
    EXPECT_FALSE(calls.contains(QStringLiteral("неверный")));
}

// The whole path with the real converter on a real Access file: every table arrives, the window connects to it,
// and the Access file stays byte for byte beside it.
TEST_F(AccessConversion, ARealAccessFileIsConvertedByTheRealVelentorDb)
{
    // The variable decides which program does the converting, so it has to be set before
    // connectWindow().
    qputenv("VELENTOR_DB_TOOL", VELENTOR_DB_EXECUTABLE);
    const QByteArray access = readAll(QStringLiteral(VELENTOR_ACCESS_TEST_DATA "/traps_v2003.mdb"));
    // Empty bytes here would mean that the test data was not read, and nothing after this would
    // speak of a real Access file.
    ASSERT_FALSE(access.isEmpty());
    writeFile(databasePath(), access);
    password = FixedPassword(std::nullopt);
    const QString accessPassword = QStringLiteral("Здоровье_Семьи");
    dialogs.passwordAnswers = {accessPassword};
    dialogs.newPasswordAnswers = {NewPasswordAnswer{accessPassword, accessPassword, false}};

    auto& w = connectWindow();

    // One right Access password gives one password box and no warning, so the report is box 3
    // here, not box 5 as in the test with a wrong first answer.
    EXPECT_EQ(kinds().mid(0, 5), (QStringList{"confirm", "password", "newpassword", "information", "information"}))
        << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.boxes[3].text.contains(QStringLiteral("Таб_БАК"))) << dialogs.boxes[3].text.toStdString();
    ASSERT_TRUE(w.isOpenState());
    velentor::store::Connection c;
    c.open(databasePath(), accessPassword);
    const auto counts = velentor::dbfile::rowCounts(c);
    ASSERT_GT(counts.value(QStringLiteral("Таб_БАК")), 0);
    EXPECT_EQ(w.Query_БАК->recordCount(), counts.value(QStringLiteral("Таб_БАК")));
    // The counts are keyed by table name, so this shows that a table with a space in its name
    // arrives under that same name.
    EXPECT_TRUE(counts.contains(QStringLiteral("Weight log"))) << QStringList(counts.keys()).join(',').toStdString();
    EXPECT_EQ(readAll(keptPath()), access);
    EXPECT_EQ(folderEntries(dataFolder()),
              (QStringList{"DB_Velentor (Access).mdb", "DB_Velentor.mdb", "Отчёт о преобразовании базы Access.txt"}));
}

// The list of boxes has no password entry at all: a file that opens without one leads straight
// from the offer to the new password.
TEST_F(AccessConversion, WithoutAnAccessPasswordOnlyTheNewOneIsAsked)
{
    const QByteArray access = accessBytes();
    writeFile(databasePath(), access);
    // The password setting's own one (VELENTOR_DB_PASSWORD in real life) is not passed on: the typed one is.
    password = FixedPassword(QStringLiteral("старый"));
    // The first pair differs (новый and другой), which gives the warning and a second asking; the
    // equal pair is then taken. That is why newpassword stands twice in the expected boxes.
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"новый", "другой", false},
                                  NewPasswordAnswer{"новый", "новый", false}};

    auto& w = connectWindow();

    EXPECT_EQ(kinds().mid(0, 5), (QStringList{"confirm", "newpassword", "warning", "newpassword", "information"}));
    // There is one entry for each asking. With no Access password typed there is nothing to
    // suggest, and the refused first pair is not offered again either.
    EXPECT_EQ(dialogs.suggestedPasswords, (QStringList{QString(), QString()}));
    EXPECT_TRUE(w.isOpenState());
    EXPECT_TRUE(velentor::dbfile::checkDatabase(databasePath(), QStringLiteral("новый")).ok());
    EXPECT_EQ(readAll(keptPath()), access);
    // The setting's password старый is in neither half of the line the child received.
    EXPECT_EQ(env(), QStringLiteral("access= new=новый\n"));
}

// Each case stops the conversion at a different point, and all of them must end alike: the last
// warning gives the reason and says that the file is unchanged, the window is not connected, the
// Access file has the same bytes and stands alone in the folder, and no password is kept for the
// session.
TEST_F(AccessConversion, DeclinedCancelledOrFailedLeavesTheFolderAsItWas)
{
    // The cases below are filled by position in the order of these fields. In the last one, for
    // example, the closing false, true mean that the tool is there and that the conversion is
    // cancelled while it runs.
    struct Case
    {
        const char* what;
        FakeTool tool;
        bool confirm = true;
        // An entry of nullopt is a question that was cancelled, while an empty queue means that
        // the case prepares no answer to it. The same holds for the new passwords.
        std::deque<std::optional<QString>> accessPasswords;
        std::deque<std::optional<NewPasswordAnswer>> newPasswords;
        bool missingTool = false;
        bool cancel = false;
        QString said; // a part of the last warning
    };
    const NewPasswordAnswer typed{"н1", "н1", false};
    // The check that refuses the file has no new password queued because it is to end before that
    // question. A result that is no database can be found out only after the converter has run, so
    // that case has one.
    const std::vector<Case> cases = {
        {"declined", {}, false, {}, {}, false, false, QStringLiteral("не преобразована")},
        {"Access password cancelled",
         {QStringLiteral("a1"), {}},
         true,
         {std::nullopt},
         {},
         false,
         false,
         QStringLiteral("отменено")},
        {"new password cancelled", {}, true, {}, {std::nullopt}, false, false, QStringLiteral("отменено")},
        {"the child fails",
         {{}, QStringLiteral("fail")},
         true,
         {},
         {typed},
         false,
         false,
         QStringLiteral("таблица Таб_БАК прочитана не вся")},
        {"the child crashes",
         {{}, QStringLiteral("crash")},
         true,
         {},
         {typed},
         false,
         false,
         QStringLiteral("аварийно")},
        {"the check refuses the file",
         {{}, QStringLiteral("badcheck")},
         true,
         {},
         {},
         false,
         false,
         QStringLiteral("страницы не читаются")},
        {"the result is no database",
         {{}, QStringLiteral("badresult")},
         true,
         {},
         {typed},
         false,
         false,
         QStringLiteral("не прошла проверку")},
        {"no velentor-db", {}, true, {}, {typed}, true, false, QStringLiteral("VELENTOR_DB_TOOL")},
        {"velentor-db does not start",
         {{}, QStringLiteral("unrunnable")},
         true,
         {},
         {typed},
         false,
         false,
         QStringLiteral("не запустилась")},
        {"cancelled while converting",
         {{}, QStringLiteral("slow")},
         true,
         {},
         {typed},
         false,
         true,
         QStringLiteral("отменено")},
    };
    const QByteArray access = accessBytes('b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTool(c.tool);
        // The path names nothing, so the search for the tool fails and the warning has to name the
        // variable. encodeName() turns the path into the bytes the system uses for file names.
        if (c.missingTool)
            qputenv("VELENTOR_DB_TOOL", QFile::encodeName(outsideFolder() + QStringLiteral("/нет такой")));
        writeFile(databasePath(), access);
        password = FixedPassword(std::nullopt);
        // Clears the boxes of the case before, which would otherwise still be first in the list
        // that is checked below.
        dialogs.clear();
        dialogs.confirmAnswer = c.confirm;
        dialogs.passwordAnswers = c.accessPasswords;
        dialogs.newPasswordAnswers = c.newPasswords;
        ProgressSeen seen;
        auto timer = watchProgress(seen, c.cancel);

        auto& w = connectWindow();

        // value(0) gives an empty string when no box was shown, so the check fails where an index
        // would run past the end.
        EXPECT_EQ(kinds().value(0), "confirm");
        const QStringList warnings = dialogs.texts("warning");
        // constLast() must not be called on an empty list, so the test stops here if nothing was
        // said.
        ASSERT_FALSE(warnings.isEmpty());
        EXPECT_TRUE(warnings.constLast().contains(c.said)) << warnings.constLast().toStdString();
        EXPECT_TRUE(
            warnings.constLast().contains(QStringLiteral("«") + databasePath() + QStringLiteral("» не изменён")))
            << warnings.constLast().toStdString();
        EXPECT_FALSE(dialogs.texts().join('\n').contains(QStringLiteral("Не удалось подключится")));
        EXPECT_FALSE(w.isOpenState());
        EXPECT_FALSE(w.Подключится->isChecked());
        EXPECT_EQ(readAll(databasePath()), access);
        EXPECT_EQ(folderEntries(dataFolder()), QStringList{"DB_Velentor.mdb"});
        EXPECT_FALSE(password.session().has_value());
        if (c.cancel) {
            // What the child started ends with it.
            const QByteArray pid = readAll(logPath() + QStringLiteral(".sleep")).trimmed();
            // With an empty number the path below would become /proc//stat, which describes the
            // whole system and not a process, and the wait would say nothing about the child.
            ASSERT_FALSE(pid.isEmpty());
            const auto gone = [&] {
                // The file disappears with the process. One that has ended but has not been
                // collected by its parent still has it, with Z as the state after the name in
                // brackets, as in "4321 (sleep) Z 1", and counts as gone too.
                const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
                return stat.isEmpty() || stat.contains(") Z ");
            };
            // The process ends some time after the window has returned, so its state is polled for
            // up to 5 seconds.
            EXPECT_TRUE(QTest::qWaitFor(gone, 5000));
        }
        // Both are dropped after each case so that the next connectWindow() is a fresh start of
        // the program; w must not be used past this point.
        view.reset();
        window.reset();
    }
}

// The folder is set up as a conversion killed midway leaves it, with unfinished files and second
// copies of the Access file, and the next attempt has to clear these away and still succeed.
TEST_F(AccessConversion, LeftoversOfAKilledConversionAreRemovedAtTheNextAttempt)
{
    const QByteArray access = accessBytes();
    writeFile(databasePath(), access);
    const QString tempNew = dataFolder() + QStringLiteral("/DB_Velentor.mdb.velentor-access-conversion-k1.tmp");
    writeFile(tempNew, "half a database");
    writeFile(tempNew + QStringLiteral(".part"), "half a database");
    writeFile(dataFolder() + QStringLiteral("/DB_Velentor.mdb.velentor-access-conversion-k2.txt.tmp"), "report");
    // Killed after the Access file got its second name: a link, or a byte copy where links are not made.
    ASSERT_EQ(::link(QFile::encodeName(databasePath()).constData(), QFile::encodeName(keptPath()).constData()), 0);
    // This copy has the same bytes as the file still in place, so removing it loses nothing. The
    // copy numbered 3 is written with other bytes, and that difference is what saves it.
    writeFile(keptPath(QStringLiteral("DB_Velentor (Access 2).mdb")), access);
    // A kept file of another, earlier conversion is the family's: it stays.
    const QByteArray earlier = accessBytes('z');
    writeFile(keptPath(QStringLiteral("DB_Velentor (Access 3).mdb")), earlier);
    password = FixedPassword(std::nullopt);
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"н1", "н1", false}};

    auto& w = connectWindow();

    EXPECT_TRUE(w.isOpenState());
    // Of the three kept names, number 2 is gone, number 3 is untouched, and the one without a
    // number is there as this conversion's own kept file. Number 3 is listed first because a space
    // sorts before a closing bracket.
    EXPECT_EQ(folderEntries(dataFolder()), (QStringList{"DB_Velentor (Access 3).mdb", "DB_Velentor (Access).mdb",
                                                        "DB_Velentor.mdb", "Отчёт о преобразовании базы Access.txt"}));
    EXPECT_EQ(readAll(keptPath()), access);
    EXPECT_EQ(readAll(keptPath(QStringLiteral("DB_Velentor (Access 3).mdb"))), earlier);
}

TEST_F(AccessConversion, LeftoversNextToAConvertedDatabaseAreOnlyTemporaryFiles)
{
    // After the final rename a kept Access file is the family's only copy of it: never removed.
    createDatabase();
    const QByteArray access = accessBytes();
    writeFile(keptPath(), access);
    writeFile(dataFolder() + QStringLiteral("/DB_Velentor.mdb.velentor-access-conversion-k3.txt.tmp"), "report");

    // Called directly, without a window. The database path now holds a Velentor database, so the
    // kept Access file is no longer a second copy of what stands there, and just the temporary
    // report goes.
    velentor::app::removeConversionLeftovers(dataFolder());

    EXPECT_EQ(folderEntries(dataFolder()), (QStringList{"DB_Velentor (Access).mdb", "DB_Velentor.mdb"}));
    EXPECT_EQ(readAll(keptPath()), access);
}

// The data folder holds no database here, so the conversation begins with a choice instead of the
// offer to convert. The source lies outside the folder.
TEST_F(AccessConversion, FirstStartConvertsAChosenAccessFileWhichStaysUntouched)
{
    writeTool({QStringLiteral("a1"), QStringLiteral("ok")});
    const QString chosen = outsideFolder() + QStringLiteral("/Семья.mdb");
    const QByteArray access = accessBytes();
    writeFile(chosen, access);
    password = FixedPassword(std::nullopt);
    dialogs.chooseAnswers = {1}; // «Преобразовать базу Access»
    dialogs.openAnswers = {chosen};
    dialogs.passwordAnswers = {QStringLiteral("a1")};
    dialogs.newPasswordAnswers = {NewPasswordAnswer{"a1", "a1", false}};

    auto& w = connectWindow();

    // There is no confirm box, as choosing the file already says what is wanted. Box 4 is
    // therefore the report and box 5 the connection.
    EXPECT_EQ(kinds().mid(0, 6),
              (QStringList{"choose", "open", "password", "newpassword", "information", "information"}));
    // The first start's one box names the Access file's kinds.
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("Microsoft Access (.mdb, .accdb)")))
        << dialogs.boxes[0].text.toStdString();
    ASSERT_TRUE(dialogs.lastOpenRequest.has_value());
    EXPECT_TRUE(dialogs.lastOpenRequest->filter.contains(QStringLiteral("*.mdb")));
    EXPECT_TRUE(dialogs.boxes[4].text.contains(chosen)) << dialogs.boxes[4].text.toStdString();
    EXPECT_EQ(dialogs.boxes[5].text, QStringLiteral("Соединение установлено."));
    EXPECT_TRUE(w.isOpenState());
    EXPECT_GT(w.Query_БАК->recordCount(), 0);
    EXPECT_TRUE(velentor::dbfile::checkDatabase(databasePath(), QStringLiteral("a1")).ok());
    EXPECT_EQ(readAll(chosen), access);
    // No «(Access)» copy is expected in the folder: the chosen file stays at its own path, so
    // nothing had to make way for the new database.
    EXPECT_EQ(folderEntries(dataFolder()), (QStringList{"DB_Velentor.mdb", "Отчёт о преобразовании базы Access.txt"}));
    EXPECT_EQ(password.session(), QStringLiteral("a1"));
}

TEST_F(AccessConversion, FirstStartRefusesAChosenFileThatIsNotAccessOrACancelledChoice)
{
    const QString chosen = outsideFolder() + QStringLiteral("/заметки.mdb");
    // The name ends in .mdb but the content is no Access header, so the refusal has to come from
    // reading the file and not from its extension.
    writeFile(chosen, QByteArray(4096, 'x'));
    for (const bool cancelChoice : {true, false}) {
        SCOPED_TRACE(cancelChoice ? "file dialog cancelled" : "not an Access file");
        password = FixedPassword(std::nullopt);
        dialogs.clear();
        dialogs.chooseAnswers = {1};
        // An empty optional is the file dialog closed without a choice; it ends the attempt
        // silently, while the wrong file gets a warning that names it.
        dialogs.openAnswers = {cancelChoice ? std::optional<QString>() : std::optional<QString>(chosen)};

        auto& w = connectWindow();

        if (cancelChoice) {
            EXPECT_EQ(kinds(), (QStringList{"choose", "open"}));
        } else {
            ASSERT_EQ(kinds(), (QStringList{"choose", "open", "warning"}));
            EXPECT_TRUE(dialogs.boxes[2].text.contains(chosen)) << dialogs.boxes[2].text.toStdString();
        }
        EXPECT_FALSE(w.isOpenState());
        // Neither way out may leave a new, empty database behind, since the next start would then
        // find one and not offer the choice again.
        EXPECT_EQ(folderEntries(dataFolder()), QStringList{});
        EXPECT_EQ(readAll(chosen), QByteArray(4096, 'x'));
        view.reset();
        window.reset();
    }
}

TEST_F(AccessConversion, FindsVelentorDbByTheVariableElseBesideTheProgramOrInTheBuildTree)
{
    EXPECT_EQ(velentor::app::velentorDbProgram(), toolPath());
    qputenv("VELENTOR_DB_TOOL", QFile::encodeName(outsideFolder() + QStringLiteral("/нет такой")));
    // A variable that is set but names no file gives no program, although the real one could be
    // found in the build tree. Falling back would quietly run another converter than the one asked
    // for.
    EXPECT_EQ(velentor::app::velentorDbProgram(), QString());
    // Without the variable: this test program lies as deep in the build tree as the window's, so the path from
    // the program's folder to tools/velentor-db finds the real one.
    qunsetenv("VELENTOR_DB_TOOL");
    // The found path may climb through parent folders, so both sides are brought to their
    // canonical form before they are compared.
    EXPECT_EQ(QFileInfo(velentor::app::velentorDbProgram()).canonicalFilePath(),
              QFileInfo(QStringLiteral(VELENTOR_DB_EXECUTABLE)).canonicalFilePath());
}

TEST(NewPasswordDialog, StartsWithTheSuggestedPasswordInBothFields)
{
    velentor::app::QtDialogService service;
    QStringList seen;
    // askNewPassword() does not return until its dialog is closed, so the reading and the click
    // are queued beforehand and run inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            seen << edit->text();
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        }
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });

    const auto answer = service.askNewPassword(QStringLiteral("Пароль новой базы:"), false, QStringLiteral("доступ1"));

    // Two entries also show that the dialog has exactly two text fields, the password and its
    // repetition.
    EXPECT_EQ(seen, (QStringList{"доступ1", "доступ1"}));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->password, QStringLiteral("доступ1"));
    EXPECT_EQ(answer->repeated, QStringLiteral("доступ1"));
}

// The accepted form is the four bytes 00 01 00 00, then the 15 letters of the Jet or ACE name,
// then a zero byte: 4 + 15 + 1 = 20 bytes. The refused ones stop at 19 bytes, lack the last letter
// of the name, or have the name one byte too early.
TEST(AccessHeader, OnlyTheJetAndAceNamesAtTheirPlaceCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    const struct
    {
        // The sizes are given by hand because the literals contain zero bytes: without a size the
        // array would end at the first of them and be empty.
        QByteArray bytes;
        bool access;
    } cases[] = {
        {accessBytes(), true},
        {QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20) + QByteArray(12, '\0'), true},
        {QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(12, '\0'), true},
        // Shorter than the header's first fields: no Access file, whatever it begins with.
        {QByteArray("\x00\x01\x00\x00Standard Jet DB", 19), false},
        {QByteArray("\x00\x01\x00\x00Standard Jet D", 18) + QByteArray(14, '\0'), false},
        {QByteArray("\x00\x01\x00Standard Jet DB\x00", 19) + QByteArray(13, '\0'), false},
        {QByteArray("SQLite format 3\x00", 16), false},
        {QByteArray(), false},
    };
    for (const auto& c : cases) {
        writeFile(path, c.bytes);
        // Shown as hex on failure, since the zero bytes would not be readable as text.
        EXPECT_EQ(velentor::app::isAccessFile(path), c.access) << c.bytes.toHex().toStdString();
    }
    // A path with no file behind it answers no, as an empty file does.
    EXPECT_FALSE(velentor::app::isAccessFile(dir.filePath(QStringLiteral("нет"))));
}

} // namespace
