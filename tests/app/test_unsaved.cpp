// What the user typed and has not saved yet, when the window closes: kept, or asked about when the file refuses it.
#include "windowfixture.h"

#include "store/statement.h"

#include <QTest>

using velentor::testing::WindowFixture;
namespace store = velentor::store;

namespace {

// Leaves changes unposted, closes the window and reads the file back to see what was kept. Set-up
// gives three journal tables one row each holding the text 'old', the value later checks compare
// with. The tests cover a cell edit with its editor closed or still open, a new row nobody filled
// in, and an update the database refuses, where closing depends on the user's answer.
class Unsaved : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        auto& c = createDatabase();
        c.exec(QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES ('Aspirin', 'old', %1)")
                   .arg(serial(2026, 1, 1)));
        c.exec(QStringLiteral("INSERT INTO Таб_ПоходыВрач (Событие, Дата) VALUES ('old', %1)").arg(serial(2026, 1, 1)));
        c.exec(
            QStringLiteral("INSERT INTO Таб_Новообразования (Где, Размеры, Объём, Дата) VALUES ('old', '1x1', 2, %1)")
                .arg(serial(2026, 1, 1)));
    }

    // Reads the first row with no filter or order, so the answer is definite only while the table
    // holds a single row. It bypasses the window's own query, which would show the pending edit as
    // well.
    QString stored(const QString& table, const QString& column)
    {
        auto c = reopen();
        store::Statement st(
            *c, QStringLiteral("SELECT %1 FROM %2").arg(store::quoteIdentifier(column), store::quoteIdentifier(table)));
        EXPECT_TRUE(st.step());
        return st.columnText(0);
    }

    // Types into a cell's editor; Enter ends the edit, otherwise the editor stays open.
    static void typeIntoCell(velentor::app::DataGrid* grid, int column, const QString& text, bool enter)
    {
        grid->window()->activateWindow();
        const QModelIndex index = grid->model()->index(0, column);
        grid->setCurrentIndex(index);
        grid->edit(index);
        // The editor that edit() opens is a descendant of the grid; null means the cell did not go
        // into editing.
        auto* editor = grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // With everything selected the first key replaces 'old' instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // Return hands the text to the model. Without it the text exists only in the line edit,
        // and closing the window has to fetch it from there.
        if (enter)
            QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegate queues the commit after Return, so the events must run before the
        // caller looks at the result.
        QCoreApplication::processEvents();
    }
};

// Page and grid are widget object names in UTF-8; table and column are names in the database.
struct Journal
{
    const char* page;
    const char* grid;
    QString table;
    QString column;
};

// Each column listed must be one that SetUp fills with 'old', since the test both expects that
// text and restores it.
const QList<Journal> kJournals = {
    {"ПиёмЛек", "ТабЛек", QStringLiteral("Tab_Lek"), QStringLiteral("Описание")},
    {"ПохВрач", "ТабПохВрач", QStringLiteral("Таб_ПоходыВрач"), QStringLiteral("Событие")},
    {"Новообразования", "ТабНовообразования", QStringLiteral("Таб_Новообразования"), QStringLiteral("Где")},
};

TEST_F(Unsaved, AJournalEditIsKeptWhenTheWindowClosesWhetherEnterWasPressedOrNot)
{
    for (const Journal& j : kJournals) {
        for (const bool enter : {true, false}) {
            SCOPED_TRACE(std::string(j.grid) + (enter ? " after Enter" : " editor still open"));
            auto& w = connectWindow();
            dialogs.clear();
            auto* grid = window->findChild<velentor::app::DataGrid*>(QString::fromUtf8(j.grid));
            ASSERT_NE(grid, nullptr);
            w.Закладки_Главные->setCurrentWidget(window->findChild<QWidget*>(QString::fromUtf8(j.page)));
            const QString text = enter ? QStringLiteral("typed") : QStringLiteral("open");
            typeIntoCell(grid, grid->query().fieldIndex(j.column), text, enter);
            // Guards the meaning of the round: had the edit been written already, finding it after
            // the close would prove nothing about closing.
            ASSERT_EQ(stored(j.table, j.column), QStringLiteral("old")) << "no post-on-edit handler: not saved yet";
            EXPECT_TRUE(window->close());
            EXPECT_TRUE(dialogs.boxes.isEmpty());
            EXPECT_EQ(stored(j.table, j.column), text);
            // The next window reads it back from the file.
            view.reset();
            // The old grid dies with its window, so it is looked up again below.
            window.reset();
            connectWindow();
            auto* reread = window->findChild<velentor::app::DataGrid*>(QString::fromUtf8(j.grid));
            ASSERT_NE(reread, nullptr);
            EXPECT_EQ(reread->model()->index(0, reread->query().fieldIndex(j.column)).data().toString(), text);
            // Back to the first text for the next round.
            auto c = reopen();
            // Without this the next round for the same table would find "typed" instead of 'old'
            // and stop at its first check.
            c->exec(QStringLiteral("UPDATE %1 SET %2 = 'old'")
                        .arg(store::quoteIdentifier(j.table), store::quoteIdentifier(j.column)));
        }
    }
}

TEST_F(Unsaved, AnUntouchedNewRowIsNotWrittenOnClosing)
{
    auto& w = connectWindow();
    w.Закладки_Главные->setCurrentWidget(w.ПиёмЛек);
    w.NavigatorЛек->button(velentor::app::NavigatorBar::Insert)->click();
    ASSERT_EQ(w.QueryЛек->state(), store::Query::State::Insert);
    EXPECT_TRUE(window->close());
    auto c = reopen();
    store::Statement st(*c, QStringLiteral("SELECT count(*) FROM Tab_Lek"));
    st.step();
    // The one row is from set-up; 2 would mean the blank row had been posted.
    EXPECT_EQ(st.columnInt(0), 1);
}

TEST_F(Unsaved, ARefusedEditIsSaidAndTheWindowStaysUnlessTheUserLetsItGo)
{
    // ABORT undoes the update and passes its text on as the error message, which the question to
    // the user must quote. Inserts are not affected.
    db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Tab_Lek BEGIN "
                             "SELECT RAISE(ABORT, 'запись запрещена'); END"));
    auto& w = connectWindow();
    w.Закладки_Главные->setCurrentIndex(0); // another page: the refusal brings the journal into view
    const int column = w.QueryЛек->fieldIndex(QStringLiteral("Описание"));
    // Changing the field through the query leaves it in the Edit state with no cell editor
    // involved.
    w.QueryЛек->field(column).setAsString(QStringLiteral("typed"));
    dialogs.clear();
    dialogs.confirmAnswer = false;

    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.texts(QStringLiteral("confirm")).size(), 1);
    const QString asked = dialogs.texts(QStringLiteral("confirm")).constFirst();
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Изменение не сохранено: «Таблица приёма лекарств».\r")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("запись запрещена"))) << asked.toStdString();
    EXPECT_TRUE(asked.endsWith(QStringLiteral("\rЗакрыть программу без этого изменения?")));
    EXPECT_EQ(w.Закладки_Главные->currentWidget(), static_cast<QWidget*>(w.ПиёмЛек));
    // Refusal must not cost the user the text: the edit is still pending, so the second close
    // meets the same trigger.
    EXPECT_EQ(w.QueryЛек->state(), store::Query::State::Edit);
    EXPECT_EQ(w.QueryЛек->field(column).asString(), QStringLiteral("typed"));

    // Agreeing lets the window close and drops the edit, so the file still holds 'old'.
    dialogs.confirmAnswer = true;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored(QStringLiteral("Tab_Lek"), QStringLiteral("Описание")), QStringLiteral("old"));
}

} // namespace
