// Typing into the analysis grids as a family enters a new examination: keys never move to another record, a new
// row gets its date and person at once, a typed date is kept, a value a column cannot take is refused in Russian,
// and the count, the flags and the scrolling follow.
#include "windowfixture.h"

#include "store/statement.h"

#include <QTest>

using velentor::testing::WindowFixture;
namespace app = velentor::app;
namespace store = velentor::store;

namespace {

// Keys go to the real widgets, and the result is then read in three places: the grid's query, the
// boxes shown, and the file through a second connection. The helpers build on each other:
// `bringIntoView` makes the window active, `goTo` chooses the cell, and `type` and `press` send
// keys to whatever has the focus by then.
class GridEntry : public WindowFixture
{
protected:
    // Every row of a table as it is on disk, by key.
    QMap<qint64, QVariantList> rowsOnDisk(const QString& table)
    {
        // A separate connection sees what has been written to the file, not an edit still pending
        // in the grid. It is held in `c` because the statement reads through it.
        auto c = reopen();
        store::Statement st(*c, QStringLiteral("SELECT * FROM %1").arg(store::quoteIdentifier(table)));
        QMap<qint64, QVariantList> rows;
        while (st.step()) {
            QVariantList values;
            for (int i = 0; i < st.columnCount(); ++i)
                values << st.columnValue(i);
            // The first column is the key. QMap keeps its keys sorted, so `last()` on the result
            // is the row with the highest key.
            rows.insert(st.columnInt(0), values);
        }
        return rows;
    }

    // Keys as a keyboard sends them: each to the widget that has the focus (the cell's editor once one is open).
    static void type(QWidget* grid, const QString& text)
    {
        for (const QChar ch : text) {
            // The focus is asked for again at each character: the first one may open the cell's
            // editor, and the rest must go into that editor.
            QWidget* target = QApplication::focusWidget();
            // When the focus is on nothing or outside the grid, the key goes to the grid itself
            // rather than to a stranger.
            if (!target || (target != grid && !grid->isAncestorOf(target)))
                target = grid;
            // Characters below 128 have keys that QTest can press. In "15.03.2024" every character
            // goes this way, in "Ольга" none does.
            if (ch.unicode() < 128) {
                QTest::keyClicks(target, QString(ch));
                continue;
            }
            // Letters QTest has no key for arrive as the text they type.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &up);
        }
    }
    // Picks its target as `type` does, then lets pending events run, so that what the key set off
    // is done before the test looks at the result.
    static void press(QWidget* grid, Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target || (target != grid && !grid->isAncestorOf(target)))
            target = grid;
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
    }
    // Makes a cell current, as a click on it does, and gives the grid the keyboard.
    static void goTo(app::DataGrid* grid, int row, int column)
    {
        // A closed editor is deleted later, and `processEvents` does not carry out such deletions
        // by itself. Sending them here keeps the old editor from taking part in the next edit.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last edit's editor
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
        QCoreApplication::processEvents();
    }
    // Shows the widget's page and makes its window the active one, so that keys reach it.
    static void bringIntoView(QWidget* widget)
    {
        // The qualified name is needed: the bare one would find this member and call it without
        // end.
        velentor::testing::bringIntoView(widget);
        widget->window()->activateWindow();
        QApplication::setActiveWindow(widget->window());
        QCoreApplication::processEvents();
    }
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user,
    // so the signal is sent by hand. A text that is not in the list stops this helper, but not the
    // test that called it.
    static void pick(QComboBox* picker, const QString& text)
    {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    bool saidInEnglish() const
    {
        // Looks for two words of English messages. The comparison minds case, yet "valid" is also
        // found inside "Invalid".
        for (const auto& box : dialogs.boxes)
            if (box.text.contains(QStringLiteral("valid")) || box.text.contains(QStringLiteral("value")))
                return true;
        return false;
    }
};

// Holds the object names of one kind's widgets, so one test body can run over the four kinds
// through `findChild`. The names are Cyrillic, which is why they are read with `fromUtf8`.
struct Kind
{
    QString table;
    const char* grid;
    const char* navigator;
    const char* person;
    const char* refresh;
    const char* count;
};

const QList<Kind>& kinds()
{
    static const QList<Kind> k = {
        {QStringLiteral("Таб_БАК"), "DBGТаблицаБАК", "NavigatorБАК", "ComboBoxИмя_БАК", "БАКобновить", "ВсегоЗапБАК"},
        {QStringLiteral("Таб_ОАК"), "DBGТаблицаОАК", "NavigatorОАК", "ComboBoxИмя_ОАК", "ОАКобновить", "ВсегоЗапОАК"},
        {QStringLiteral("Таб_ОАМ"), "DBGТаблицаОАМ", "NavigatorОАМ", "ComboBoxИмя_ОАМ", "ОАМобновить", "ВсегоЗапОАМ"},
        {QStringLiteral("Таб_Ден"), "ТаблицаДен", "NavigatorДен", "ComboBoxИмя_Ден", "ДЕНобновить", "ВсегоЗапДен"},
    };
    return k;
}

// The sequence that once overwrote an old examination: a new row, a date typed into its Дата cell, a value typed
// into an indicator cell. In every kind the old rows stay byte for byte, and the new row holds what was typed.
TEST_F(GridEntry, TypingANewExaminationNeverChangesAnOldOne)
{
    createDatabase();
    for (const Kind& k : kinds()) {
        // The kinds have different indicator columns, so the test takes the first one each table
        // has.
        const QString ind = store::standardschema::indicators(k.table).constFirst();
        addAnalysisRow(k.table, QStringLiteral("Иван"), serial(2023, 1, 10), QStringLiteral("м"), ind, 1.5);
        addAnalysisRow(k.table, QStringLiteral("Иван"), serial(2024, 1, 12), QStringLiteral("м"), ind, 2.5);
        addAnalysisRow(k.table, QStringLiteral("Ольга"), serial(2024, 5, 1), QStringLiteral("ж"), ind, 3.5);
    }
    connectWindow();
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.table.toStdString());
        dialogs.clear();
        const QString ind = store::standardschema::indicators(k.table).constFirst();
        // Read after connecting, so anything that connecting itself writes is not taken for a
        // change made by typing.
        const QMap<qint64, QVariantList> before = rowsOnDisk(k.table);
        auto* grid = window->findChild<app::DataGrid*>(QString::fromUtf8(k.grid));
        auto* navigator = window->findChild<app::NavigatorBar*>(QString::fromUtf8(k.navigator));
        ASSERT_TRUE(grid && navigator);
        store::Query& q = grid->query();
        bringIntoView(grid);
        pick(window->findChild<QComboBox*>(QString::fromUtf8(k.person)), QStringLiteral("Иван"));
        // Two of the three rows are Иван's; Ольга's is out of the view but must stay unchanged on
        // disk too.
        ASSERT_EQ(q.recordCount(), 2);

        navigator->button(app::NavigatorBar::Insert)->click();
        ASSERT_EQ(q.state(), store::Query::State::Insert);
        const int date = q.fieldIndex(QStringLiteral("Дата"));
        // The new row shows today's date and the person at once.
        EXPECT_EQ(q.cellText(q.currentRow(), date), QStringLiteral("16.12.2026"));
        EXPECT_EQ(q.cellText(q.currentRow(), q.fieldIndex(QStringLiteral("Имя"))), QStringLiteral("Иван"));
        goTo(grid, q.currentRow(), date);
        type(grid, QStringLiteral("15.03.2024"));
        press(grid, Qt::Key_Return);
        // The current row is asked for again, not remembered from before the date was typed, so
        // the value follows the new record wherever it now stands.
        goTo(grid, q.currentRow(), q.fieldIndex(ind));
        type(grid, QStringLiteral("6,4"));
        press(grid, Qt::Key_Return);

        const QMap<qint64, QVariantList> after = rowsOnDisk(k.table);
        // A row that has vanished fails as well: `value()` gives an empty list for a missing key,
        // and that differs from the old values.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << "row " << it.key() << " changed";
        ASSERT_EQ(after.size(), before.size() + 1);
        // The new row is found by its key, the highest in the table. The fixed positions after
        // that are the name at 1, the date at 2 and the sex at 3; the indicator's place is taken
        // from the query's fields, which must stand in the same order as the table's.
        const QVariantList added = after.last();
        const QStringList columns = q.fieldNames();
        EXPECT_EQ(added.at(1), QStringLiteral("Иван"));
        EXPECT_DOUBLE_EQ(added.at(2).toDouble(), serial(2024, 3, 15));
        EXPECT_EQ(added.at(3), QStringLiteral("м")) << "the sex of his latest examination";
        // The comma typed as the decimal sign must arrive as the number 6.4, not as text.
        EXPECT_DOUBLE_EQ(added.at(columns.indexOf(ind)).toDouble(), 6.4);
        // The count is that of the person's view: his two old rows and the new one make 3, while
        // the table now holds four.
        EXPECT_EQ(window->findChild<QLabel*>(QString::fromUtf8(k.count))->text(), QStringLiteral("Всего записей: 3"));
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(GridEntry, AValueTypedInTheIndicatorViewBelongsToThePersonAndShowsItsFlagAtOnce)
{
    createDatabase();
    const QString bak = QStringLiteral("Таб_БАК");
    const QString glucose = QStringLiteral("Глюкоза");
    ASSERT_TRUE(store::standardschema::indicators(bak).contains(glucose));
    addAnalysisRow(bak, QStringLiteral("Ольга Петрова"), serial(2024, 5, 1), QStringLiteral("ж"), glucose, 5.0);
    addAnalysisRow(bak, QStringLiteral("Иван"), serial(2024, 5, 2), QStringLiteral("м"), glucose, 5.0);
    // The limits for women become 3.9 and 6.1, so the old value 5.0 lies within them and the 25.5
    // typed later lies above. They are set before the window connects.
    db().exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Глюкоза = 6.1 WHERE Пол = 'Жmax'"));
    db().exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Глюкоза = 3.9 WHERE Пол = 'Жmin'"));
    auto& w = connectWindow();
    bringIntoView(w.DBGТаблицаБАК);
    // The start of the period is moved back so that the examination of 2024 is in the view.
    w.DateTimePickerБАК_с->setDate(QDate(2020, 1, 1));
    pick(w.ComboBoxАнализ_БАК, glucose);
    pick(w.ComboBoxИмя_БАК, QStringLiteral("Ольга Петрова"));
    store::Query& q = *w.Query_БАК;
    // The narrowed view has three fields. The test types the date into column 0 and the value into
    // column 2.
    ASSERT_EQ(q.fieldCount(), 3);
    dialogs.clear();

    w.NavigatorБАК->button(app::NavigatorBar::Insert)->click();
    goTo(w.DBGТаблицаБАК, q.currentRow(), 0);
    type(w.DBGТаблицаБАК, QStringLiteral("10.12.2026"));
    press(w.DBGТаблицаБАК, Qt::Key_Return);
    goTo(w.DBGТаблицаБАК, q.currentRow(), 2);
    type(w.DBGТаблицаБАК, QStringLiteral("25,5"));
    press(w.DBGТаблицаБАК, Qt::Key_Return);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();

    auto c = reopen();
    // The old rows hold 5.0, so the condition finds just the row typed here.
    store::Statement st(*c, QStringLiteral("SELECT Имя, Дата, Пол, Глюкоза FROM Таб_БАК WHERE Глюкоза > 20"));
    ASSERT_TRUE(st.step());
    // Neither the name nor the sex was typed; both must come from the person chosen above the
    // grid.
    EXPECT_EQ(st.columnText(0), QStringLiteral("Ольга Петрова"));
    EXPECT_DOUBLE_EQ(st.columnDouble(1), serial(2026, 12, 10));
    EXPECT_EQ(st.columnText(2), QStringLiteral("ж"));
    EXPECT_DOUBLE_EQ(st.columnDouble(3), 25.5);
    // Counted and flagged at once, and still hers after a refresh.
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 2"));
    const int row = q.currentRow();
    // Checks that the cell has a text colour of its own, not which colour it is.
    EXPECT_TRUE(w.DBGТаблицаБАК->model()->index(row, 2).data(Qt::ForegroundRole).isValid());
    w.БАКобновить->click();
    EXPECT_EQ(q.recordCount(), 2);
}

TEST_F(GridEntry, InputAColumnCannotTakeIsRefusedInRussianNamingTheColumn)
{
    createDatabase();
    const QString bak = QStringLiteral("Таб_БАК");
    const QString glucose = QStringLiteral("Глюкоза");
    addAnalysisRow(bak, QStringLiteral("Иван"), serial(2024, 5, 2), QStringLiteral("м"), glucose, 5.0);
    auto& w = connectWindow();
    bringIntoView(w.DBGТаблицаБАК);
    pick(w.ComboBoxИмя_БАК, QStringLiteral("Иван"));
    store::Query& q = *w.Query_БАК;
    const QMap<qint64, QVariantList> before = rowsOnDisk(bak);
    struct Case
    {
        QString column, typed, said;
    };
    // The number case types letters. The date case types a well-formed date whose day does not
    // exist, so a check of the pattern alone would let it through.
    const QList<Case> cases = {
        {glucose, QStringLiteral("Ольга"), QStringLiteral("«Глюкоза»: здесь нужно число, например 5,5 или 5.5")},
        {QStringLiteral("Дата"), QStringLiteral("31.02.2024"),
         QStringLiteral("«Дата»: здесь нужна дата в виде дд.мм.гггг")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.clear();
        goTo(w.DBGТаблицаБАК, 0, q.fieldIndex(c.column));
        type(w.DBGТаблицаБАК, c.typed);
        press(w.DBGТаблицаБАК, Qt::Key_Return);
        // Exactly one warning, and an ASSERT because the next line reads it.
        ASSERT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 1);
        EXPECT_TRUE(dialogs.texts(QStringLiteral("warning")).constFirst().contains(c.said))
            << dialogs.texts().constFirst().toStdString();
        EXPECT_FALSE(saidInEnglish());
        // `recNo` counts from 1, so this is row 0 of the grid: a refused value must not move the
        // record.
        EXPECT_EQ(q.recNo(), 1);
        // The typed text stays in the cell's editor to be mended; Esc drops it.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), c.typed);
        EXPECT_EQ(w.DBGТаблицаБАК->currentIndex().column(), q.fieldIndex(c.column));
        // Without this the editor would stay open with the refused text when the next case chooses
        // its cell.
        press(w.DBGТаблицаБАК, Qt::Key_Escape);
    }
    // Emptying a date or, in a person's view, the name is refused: no row is left without them.
    for (const QString& column : {QStringLiteral("Дата"), QStringLiteral("Имя")}) {
        dialogs.clear();
        goTo(w.DBGТаблицаБАК, 0, q.fieldIndex(column));
        // F2 opens the editor with the old content in it, so the test can empty it; typed text
        // would only replace one value with another.
        press(w.DBGТаблицаБАК, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << column.toStdString();
        editor->clear();
        press(w.DBGТаблицаБАК, Qt::Key_Return);
        EXPECT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 1) << column.toStdString();
        press(w.DBGТаблицаБАК, Qt::Key_Escape);
    }
    // Drops whatever edit is still pending on the record before the file is compared with its
    // first state.
    q.cancel();
    EXPECT_EQ(rowsOnDisk(bak), before);
    // An unlikely date is asked about; answered no, nothing changes.
    dialogs.clear();
    // The answer stays "no" to the end of the test. The mended date can therefore be kept only if
    // no question is asked about it.
    dialogs.confirmAnswer = false;
    goTo(w.DBGТаблицаБАК, 0, q.fieldIndex(QStringLiteral("Дата")));
    type(w.DBGТаблицаБАК, QStringLiteral("01.01.1890"));
    press(w.DBGТаблицаБАК, Qt::Key_Return);
    EXPECT_EQ(dialogs.texts(QStringLiteral("confirm")).size(), 1);
    EXPECT_EQ(rowsOnDisk(bak), before);
    // Answered no, the date stays typed; mended, it is kept.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("01.01.1890"));
    // Mends the text in the same open editor, as a user would after answering no.
    editor->setText(QStringLiteral("01.01.1990"));
    press(w.DBGТаблицаБАК, Qt::Key_Return);
    // The boxes were not cleared in between, so a count still at 1 means 1990 raised no second
    // question.
    EXPECT_EQ(dialogs.texts(QStringLiteral("confirm")).size(), 1);
    QAbstractItemModel* grid = w.DBGТаблицаБАК->model();
    // The row is searched by its shown date from the top, so the test does not depend on where the
    // record stands after the change.
    const QModelIndexList kept = grid->match(grid->index(0, q.fieldIndex(QStringLiteral("Дата"))), Qt::DisplayRole,
                                             QStringLiteral("01.01.1990"), 1, Qt::MatchExactly);
    EXPECT_EQ(kept.size(), 1);
}

TEST_F(GridEntry, KeysInACellThatCannotBeChangedAreRefusedOnceAndTheRecordStays)
{
    createDatabase();
    const QString bak = QStringLiteral("Таб_БАК");
    // Five rows with the same name, on the first to fifth of January: there are other rows to move
    // to if a key is taken for a search.
    for (int d = 1; d <= 5; ++d)
        addAnalysisRow(bak, QStringLiteral("Иван"), serial(2024, 1, d), QStringLiteral("м"), QStringLiteral("Глюкоза"),
                       d);
    auto& w = connectWindow();
    bringIntoView(w.DBGТаблицаБАК);
    store::Query& q = *w.Query_БАК;
    const int name = q.fieldIndex(QStringLiteral("Имя"));
    w.DBGТаблицаБАК->setColumnReadOnlyChecked(name);
    goTo(w.DBGТаблицаБАК, 2, name);
    // A Qt item view can treat typed characters as a search and jump to a matching row. The text
    // has a digit as well as letters, so both kinds of key are tried.
    type(w.DBGТаблицаБАК, QStringLiteral("1Иван"));
    // Row 2 of the grid is record 3, since rows count from 0 and records from 1.
    EXPECT_EQ(q.recNo(), 3) << "typing never moves to another record";
    EXPECT_EQ(w.DBGТаблицаБАК->currentIndex().row(), 2);
    ASSERT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 1) << "said once, not at every key";
    EXPECT_TRUE(dialogs.texts(QStringLiteral("warning")).constFirst().contains(QStringLiteral("«Имя»")));
    EXPECT_EQ(w.DBGТаблицаБАК->lastRefusal(), dialogs.texts(QStringLiteral("warning")).constFirst());
}

TEST_F(GridEntry, NavigatorMovesScrollTheCurrentRowIntoSight)
{
    createDatabase();
    const QString bak = QStringLiteral("Таб_БАК");
    // Eighty rows on consecutive days, numbered 0 to 79 in the grid, are more than a window 720
    // pixels high can show at once.
    for (int d = 0; d < 80; ++d)
        addAnalysisRow(bak, QStringLiteral("Иван"), serial(2020, 1, 1) + d, QStringLiteral("м"),
                       QStringLiteral("Глюкоза"), d);
    auto& w = connectWindow();
    w.resize(1280, 720);
    bringIntoView(w.DBGТаблицаБАК);
    // Clears the filter so that the view holds all eighty rows; the row numbers expected below
    // depend on it.
    w.СброситьФильтрБАК->click();
    app::DataGrid* grid = w.DBGТаблицаБАК;
    // The row must be the current one and also visible. A partly visible cell is enough, as
    // `intersects` asks for an overlap only.
    const auto shown = [grid](int row) {
        const QModelIndex index = grid->currentIndex();
        return index.row() == row && grid->viewport()->rect().intersects(grid->visualRect(index));
    };
    // Last and First jump from one end to the other, so each needs real scrolling. The second Last
    // puts the grid back on 79, from which Prior leads to 78.
    for (const auto& [button, row] : {std::pair{app::NavigatorBar::Last, 79},
                                      {app::NavigatorBar::First, 0},
                                      {app::NavigatorBar::Last, 79},
                                      {app::NavigatorBar::Prior, 78}}) {
        w.NavigatorБАК->button(button)->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown(row)) << "row " << row;
    }
    // The column of the current cell stays in sight too.
    goTo(grid, 79, 60);
    w.NavigatorБАК->button(app::NavigatorBar::First)->click();
    EXPECT_TRUE(shown(0));
    EXPECT_EQ(grid->currentIndex().column(), 60);
}

TEST_F(GridEntry, AllIndicatorsBringsThePersonsFullViewBack)
{
    createDatabase();
    addAnalysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Иван"), serial(2024, 5, 2), QStringLiteral("м"),
                   QStringLiteral("Глюкоза"), 5.0);
    addAnalysisRow(QStringLiteral("Таб_Ден"), QStringLiteral("Иван"), serial(2024, 5, 2), QStringLiteral("м"),
                   store::standardschema::indicators(QStringLiteral("Таб_Ден")).constFirst(), 1.0);
    auto& w = connectWindow();
    dialogs.clear();
    // Both periods are moved back, or the rows of 2024 might fall outside them and the count of 1
    // would not hold.
    w.DateTimePickerБАК_с->setDate(QDate(2020, 1, 1));
    w.DateTimePickerДен_с->setDate(QDate(2020, 1, 1));
    struct Case
    {
        QComboBox* indicators;
        QComboBox* persons;
        QAbstractButton* refresh;
        store::Query* query;
    };
    // The same steps run for two kinds, each with its own lists, button and query.
    for (const Case& c : {Case{w.ComboBoxАнализ_БАК, w.ComboBoxИмя_БАК, w.БАКобновить, w.Query_БАК},
                          Case{w.ComboBoxПокзатель_Ден, w.ComboBoxИмя_Ден, w.ДЕНобновить, w.QueryДен}}) {
        ASSERT_EQ(c.indicators->itemText(0), QStringLiteral("все показатели"));
        // Sets the indicator without the `activated` signal; the signal comes with the choice of
        // the person on the next line.
        c.indicators->setCurrentIndex(1);
        pick(c.persons, QStringLiteral("Иван"));
        // First the narrow view, at most three fields, then more than forty after the return.
        // Without this check a view that never narrowed would pass.
        EXPECT_LE(c.query->fieldCount(), 3);
        pick(c.indicators, QStringLiteral("все показатели"));
        c.refresh->click();
        EXPECT_GT(c.query->fieldCount(), 40);
        EXPECT_EQ(c.query->recordCount(), 1);
    }
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(GridEntry, AtLaptopSizeNamesAndDatesAreShownWholeAndAJournalKeepsItsDateInSight)
{
    auto& c = createDatabase();
    const QString bak = QStringLiteral("Таб_БАК");
    // The half added to the day is noon, which the grid must show as 12:00:00 after the date: the
    // longest form a date takes here.
    addAnalysisRow(bak, QStringLiteral("Александра Преображенская"), serial(2024, 5, 2) + 0.5, QStringLiteral("ж"),
                   QStringLiteral("Глюкоза"), 5.0);
    // Forty numbered words and a second line make a text too long for one cell, with a line break
    // that must survive into the tooltip.
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("слово%1 ").arg(i);
    longText += QStringLiteral("\nвторая строка");
    store::Statement st(c, QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES ('Аспирин', ?, ?)"));
    // Parameters are numbered from 1. The text is bound rather than written into the statement, so
    // its line break needs no quoting.
    st.bind(1, longText);
    st.bind(2, serial(2024, 1, 1) + 0.25);
    st.step();
    auto& w = connectWindow();
    w.resize(1280, 720);
    bringIntoView(w.DBGТаблицаБАК);
    app::DataGrid* grid = w.DBGТаблицаБАК;
    for (const char* column : {"Имя", "Дата"}) {
        const QModelIndex index = grid->model()->index(0, w.Query_БАК->fieldIndex(QString::fromUtf8(column)));
        // `wholeText` is empty for a cell that shows its text in full and gives the text for one
        // that is cut, so an empty answer is the good one here and the long entry below must give
        // the opposite.
        EXPECT_TRUE(grid->wholeText(index).isEmpty()) << column << " is cut: " << index.data().toString().toStdString();
    }
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("02.05.2024 12:00:00"));

    bringIntoView(w.ТабЛек);
    app::DataGrid* journal = w.ТабЛек;
    const int date = w.QueryЛек->fieldIndex(QStringLiteral("Дата"));
    // The rectangle is in the coordinates of the viewport, so its right edge can be compared with
    // the viewport's width directly.
    const QRect dateCell = journal->visualRect(journal->model()->index(0, date));
    EXPECT_LE(dateCell.right(), journal->viewport()->width()) << "the date column is on screen";
    EXPECT_TRUE(journal->wholeText(journal->model()->index(0, date)).isEmpty());
    // The long entry is shown whole in its tooltip.
    const QModelIndex entry = journal->model()->index(0, w.QueryЛек->fieldIndex(QStringLiteral("Описание")));
    EXPECT_EQ(journal->wholeText(entry), longText);
    EXPECT_TRUE(journal->toolTipFor(entry).contains(QStringLiteral("вторая строка")));
}

} // namespace
