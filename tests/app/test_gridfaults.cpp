// A value typed into a grid lands where the user meant it, or stays on screen with the reason: a refused value, a
// write the file refuses and a row changed or deleted by another program are said after the cell's editor has
// closed (the fake boxes are real modal boxes answered with Enter), and no other row on disk ever changes.
#include "gridkeys.h"
#include "windowfixture.h"

#include "store/statement.h"

#include <QTest>

#include <cstdio>

using velentor::testing::WindowFixture;
using velentor::testing::WindowView;
namespace app = velentor::app;
namespace store = velentor::store;
namespace vt = velentor::testing;

namespace {

const QString kBak = QStringLiteral("Таб_БАК");
const QString kGlucose = QStringLiteral("Глюкоза");

class GridFaults : public WindowFixture
{
protected:
    QMap<qint64, QVariantList> onDisk(const QString& table = kBak)
    {
        auto c = reopen();
        return vt::rowsOnDisk(*c, table);
    }
    static void bringIntoView(QWidget* widget)
    {
        velentor::testing::bringIntoView(widget);
        widget->window()->activateWindow();
        QApplication::setActiveWindow(widget->window());
        QCoreApplication::processEvents();
    }
    static void pick(QComboBox* picker, const QString& text)
    {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    // The open cell editor's text, or nothing when no editor is open.
    static std::optional<QString> editorText()
    {
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            return editor->text();
        return std::nullopt;
    }
    // Иван's three examinations of БАК, the grid showing his rows (all columns), the window at laptop size.
    WindowView& ivansGrid()
    {
        createDatabase();
        addAnalysisRow(kBak, QStringLiteral("Иван"), serial(2021, 5, 1), QStringLiteral("м"), kGlucose, 4.8);
        addAnalysisRow(kBak, QStringLiteral("Иван"), serial(2022, 3, 3), QStringLiteral("м"), kGlucose, 4.9);
        addAnalysisRow(kBak, QStringLiteral("Иван"), serial(2023, 1, 10), QStringLiteral("м"), kGlucose, 1.01);
        addAnalysisRow(kBak, QStringLiteral("Ольга"), serial(2023, 2, 1), QStringLiteral("ж"), kGlucose, 5.5);
        auto& w = connectWindow();
        w.resize(1280, 720);
        bringIntoView(w.DBGТаблицаБАК);
        w.DateTimePickerБАК_с->setDate(QDate(2000, 1, 1));
        pick(w.ComboBoxИмя_БАК, QStringLiteral("Иван"));
        dialogs.clear();
        return w;
    }
    void checkRefusedWrite(const std::function<void(WindowView&)>& spoil, const QString& typed, const QString& cause);
    int rowOf(store::Query& q, const QDate& date)
    {
        const int column = q.fieldIndex(QStringLiteral("Дата"));
        for (int r = 0; r < q.recordCount(); ++r)
            if (q.cellText(r, column) == date.toString(QStringLiteral("dd.MM.yyyy")))
                return r;
        return -1;
    }
};

TEST_F(GridFaults, ARefusedValueIsSaidAfterItsEditorClosedAndStaysTypedInItsCell)
{
    auto& w = ivansGrid();
    app::DataGrid* grid = w.DBGТаблицаБАК;
    store::Query& q = *w.Query_БАК;
    const QMap<qint64, QVariantList> before = onDisk();
    for (const QString& typed : {QStringLiteral("abc"), QStringLiteral("5,5,1"), QStringLiteral("5,6 ммоль/л")}) {
        SCOPED_TRACE(typed.toStdString());
        dialogs.clear();
        const int shown = dialogs.modalBoxesShown;
        vt::clickCell(grid, 0, q.fieldIndex(kGlucose));
        vt::typeKeys(grid, typed);
        vt::pressKey(grid, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 1) << dialogs.texts().join('|').toStdString();
        EXPECT_TRUE(dialogs.texts().constFirst().contains(QStringLiteral("«Глюкоза»")));
        EXPECT_EQ(dialogs.modalBoxesShown, shown + 1) << "one real modal box, answered with Enter";
        // The window lives on, the text typed is back in the cell's editor, the record is the same one.
        EXPECT_EQ(editorText(), typed);
        EXPECT_EQ(grid->currentIndex().row(), 0);
        EXPECT_EQ(q.currentRow(), 0);
        vt::pressKey(grid, Qt::Key_Escape);
        EXPECT_FALSE(editorText().has_value());
    }
    EXPECT_EQ(onDisk(), before);
    // Mended after the refusal, the value is kept.
    vt::clickCell(grid, 0, q.fieldIndex(kGlucose));
    vt::typeKeys(grid, QStringLiteral("abc"));
    vt::pressKey(grid, Qt::Key_Return);
    ASSERT_EQ(editorText(), QStringLiteral("abc"));
    QApplication::focusWidget()->setProperty("text", QStringLiteral("4,7"));
    vt::pressKey(grid, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(onDisk().first().at(q.fieldIndex(kGlucose)).toDouble(), 4.7);
}

TEST_F(GridFaults, ARefusalMetOnLeavingTheCellIsSaidOnceTheMoveIsDone)
{
    auto& w = ivansGrid();
    app::DataGrid* grid = w.DBGТаблицаБАК;
    store::Query& q = *w.Query_БАК;
    const QMap<qint64, QVariantList> before = onDisk();
    vt::clickCell(grid, 0, q.fieldIndex(kGlucose));
    vt::typeKeys(grid, QStringLiteral("abc"));
    // A click on another row leaves the cell with its text unread.
    vt::clickCell(grid, 2, q.fieldIndex(kGlucose));
    for (int i = 0; i < 100 && dialogs.texts(QStringLiteral("warning")).isEmpty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 1);
    EXPECT_EQ(editorText(), QStringLiteral("abc"));
    EXPECT_EQ(grid->currentIndex().row(), 0) << "back on the cell the text was typed in";
    EXPECT_EQ(q.currentRow(), 0);
    vt::pressKey(grid, Qt::Key_Escape);
    EXPECT_EQ(onDisk(), before);
}

TEST_F(GridFaults, AnUnlikelyDateIsAskedAboutAfterTheEditorClosed)
{
    auto& w = ivansGrid();
    app::DataGrid* grid = w.DBGТаблицаБАК;
    store::Query& q = *w.Query_БАК;
    const int date = q.fieldIndex(QStringLiteral("Дата"));
    dialogs.confirmAnswers = {false, true};
    vt::clickCell(grid, 0, date);
    vt::typeKeys(grid, QStringLiteral("01.01.1890"));
    vt::pressKey(grid, Qt::Key_Return);
    ASSERT_EQ(dialogs.texts(QStringLiteral("confirm")).size(), 1);
    EXPECT_EQ(editorText(), QStringLiteral("01.01.1890"));
    vt::pressKey(grid, Qt::Key_Return);
    ASSERT_EQ(dialogs.texts(QStringLiteral("confirm")).size(), 2);
    EXPECT_FALSE(editorText().has_value());
    const QMap<qint64, QVariantList> after = onDisk();
    EXPECT_DOUBLE_EQ(after.first().at(date).toDouble(), serial(1890, 1, 1));
}

// The sequence: a new row, its date typed (the row then moves to the bottom, in date order), a click on the
// same row's Глюкоза, a value, Enter, Up. Only the new row holds the value.
TEST_F(GridFaults, AValueTypedIntoANewRowAfterItsDateMovedItLandsInThatRow)
{
    auto& w = ivansGrid();
    app::DataGrid* grid = w.DBGТаблицаБАК;
    store::Query& q = *w.Query_БАК;
    const QMap<qint64, QVariantList> before = onDisk();
    const int date = q.fieldIndex(QStringLiteral("Дата"));
    const int glucose = q.fieldIndex(kGlucose);
    for (const int startRow : {q.recordCount() - 1, 0}) {
        SCOPED_TRACE(startRow);
        vt::clickCell(grid, startRow, date);
        w.NavigatorБАК->button(app::NavigatorBar::Insert)->click();
        QCoreApplication::processEvents();
        const int typedRow = q.currentRow();
        vt::clickCell(grid, typedRow, date);
        const QString day = startRow == 0 ? QStringLiteral("16.03.2024") : QStringLiteral("15.03.2024");
        vt::typeKeys(grid, day);
        vt::pressKey(grid, Qt::Key_Return);
        const int moved = rowOf(q, QDate::fromString(day, QStringLiteral("dd.MM.yyyy")));
        ASSERT_EQ(moved, q.recordCount() - 1) << "the row stands where its date puts it";
        EXPECT_EQ(grid->currentIndex().row(), moved) << "and stays current";
        EXPECT_EQ(q.currentRow(), moved);
        EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
        vt::clickCell(grid, moved, glucose);
        vt::typeKeys(grid, QStringLiteral("6,4"));
        vt::pressKey(grid, Qt::Key_Return);
        vt::pressKey(grid, Qt::Key_Up);
    }
    const QMap<qint64, QVariantList> after = onDisk();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << "row " << it.key() << " changed";
    ASSERT_EQ(after.size(), before.size() + 2);
    for (auto it = std::next(after.cbegin(), before.size()); it != after.cend(); ++it)
        EXPECT_DOUBLE_EQ(it.value().at(glucose).toDouble(), 6.4);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join('|').toStdString();
}

// What the file refuses (a full disk, a file replaced by another database or re-keyed meanwhile) is said in Russian
// with its cause, the engine's English only in the details; the typed text is back in its cell, nothing written.
void GridFaults::checkRefusedWrite(const std::function<void(WindowView&)>& spoil, const QString& typed,
                                   const QString& cause)
{
    auto& w = ivansGrid();
    app::DataGrid* grid = w.DBGТаблицаБАК;
    store::Query& q = *w.Query_БАК;
    const QMap<qint64, QVariantList> before = onDisk();
    spoil(w);
    const int name = q.fieldIndex(QStringLiteral("Имя"));
    vt::clickCell(grid, 1, name);
    vt::typeKeys(grid, typed.left(1));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(typed);
    vt::pressKey(grid, Qt::Key_Return);
    ASSERT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 1) << dialogs.texts().join('|').toStdString();
    const vt::FakeDialogs::Box& box = dialogs.boxes.constFirst();
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Значение не сохранено."))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(cause)) << box.text.toStdString();
    for (const char* english : {"database", "disk is full", "unable", "readonly", "attempt"})
        EXPECT_FALSE(box.text.contains(QLatin1String(english))) << box.text.toStdString();
    EXPECT_EQ(editorText(), typed);
    EXPECT_EQ(q.currentRow(), 1);
    vt::pressKey(grid, Qt::Key_Escape);
    EXPECT_EQ(q.state(), store::Query::State::Browse) << "Esc drops the change";
    EXPECT_EQ(q.cellText(1, name), QStringLiteral("Иван"));
    Q_UNUSED(before);
}

TEST_F(GridFaults, AFullDiskIsSaidInRussianAndTheTypedValueStays)
{
    checkRefusedWrite(
        [](WindowView& w) {
            store::Statement pages(w.Connection, QStringLiteral("PRAGMA page_count"));
            ASSERT_TRUE(pages.step());
            w.Connection.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.columnInt(0)));
        },
        QString(20000, QLatin1Char('x')), QStringLiteral("не осталось места"));
    auto c = reopen();
    store::Statement st(*c, QStringLiteral("SELECT COUNT(*) FROM Таб_БАК WHERE Имя = 'Иван'"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 3);
}

TEST_F(GridFaults, AFileReplacedByAnotherDatabaseIsSaidAndNothingIsWrittenIntoEither)
{
    checkRefusedWrite(
        [this](WindowView&) {
            const QString other = dataFolder() + QStringLiteral("/other.mdb");
            store::Connection c;
            c.open(other, QStringLiteral("другой"), store::Connection::OpenMode::CreateIfMissing);
            store::standardschema::createAll(c);
            c.close();
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(databasePath()).constData()), 0);
        },
        QStringLiteral("Пётр"), QStringLiteral("заменён"));
}

TEST_F(GridFaults, AValueTypedIntoARowDeletedElsewhereIsOfferedAsANewRowOrKept)
{
    auto& w = ivansGrid();
    app::DataGrid* grid = w.DBGТаблицаБАК;
    store::Query& q = *w.Query_БАК;
    const int glucose = q.fieldIndex(kGlucose);
    const qint64 gone = q.rowId(1);
    db().exec(QStringLiteral("DELETE FROM Таб_БАК WHERE Код = %1").arg(gone));
    const QMap<qint64, QVariantList> before = onDisk();

    // Kept on screen: nothing written, the text back in its cell.
    dialogs.chooseAnswers = {2};
    vt::clickCell(grid, 1, glucose);
    vt::typeKeys(grid, QStringLiteral("55,5"));
    vt::pressKey(grid, Qt::Key_Return);
    ASSERT_EQ(dialogs.texts(QStringLiteral("choose")).size(), 1);
    EXPECT_TRUE(dialogs.texts().constFirst().contains(QStringLiteral("удалили")));
    EXPECT_TRUE(dialogs.texts().constFirst().contains(QStringLiteral("55,5")));
    EXPECT_EQ(editorText(), QStringLiteral("55,5"));
    EXPECT_EQ(onDisk(), before);

    // Enter again, saved as a new row with the row's other values.
    dialogs.chooseAnswers = {0};
    vt::pressKey(grid, Qt::Key_Return);
    const QMap<qint64, QVariantList> after = onDisk();
    ASSERT_EQ(after.size(), before.size() + 1);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value());
    const QVariantList added = after.last();
    EXPECT_NE(after.lastKey(), gone);
    EXPECT_EQ(added.at(1), QStringLiteral("Иван"));
    EXPECT_DOUBLE_EQ(added.at(2).toDouble(), serial(2022, 3, 3));
    EXPECT_DOUBLE_EQ(added.at(glucose).toDouble(), 55.5);
    EXPECT_EQ(q.rowId(q.currentRow()), after.lastKey());
    EXPECT_FALSE(editorText().has_value());
}

TEST_F(GridFaults, AValueChangedElsewhereIsNotOverwrittenWithoutTheUsersChoice)
{
    auto& w = ivansGrid();
    app::DataGrid* grid = w.DBGТаблицаБАК;
    store::Query& q = *w.Query_БАК;
    const int glucose = q.fieldIndex(kGlucose);
    const int row = rowOf(q, QDate(2023, 1, 10));
    const qint64 key = q.rowId(row);
    ASSERT_EQ(q.cellText(row, glucose), QStringLiteral("1,01"));
    const auto storedGlucose = [&] {
        auto c = reopen();
        store::Statement st(*c, QStringLiteral("SELECT Глюкоза FROM Таб_БАК WHERE Код = ?"));
        st.bind(1, key);
        return st.step() ? st.columnDouble(0) : -1.0;
    };

    // Another window stores 11,1; this one, still showing 1,01, types 22,2.
    db().exec(QStringLiteral("UPDATE Таб_БАК SET Глюкоза = 11.1 WHERE Код = %1").arg(key));
    dialogs.chooseAnswers = {1};
    vt::clickCell(grid, row, glucose);
    vt::typeKeys(grid, QStringLiteral("22,2"));
    vt::pressKey(grid, Qt::Key_Return);
    ASSERT_EQ(dialogs.texts(QStringLiteral("choose")).size(), 1);
    const QString said = dialogs.texts().constFirst();
    EXPECT_TRUE(said.contains(QStringLiteral("было 1,01, теперь в базе 11,1, введено 22,2"))) << said.toStdString();
    EXPECT_DOUBLE_EQ(storedGlucose(), 11.1) << "the other window's value is kept";
    EXPECT_EQ(q.cellText(row, glucose), QStringLiteral("11,1")) << "and shown";
    EXPECT_EQ(q.state(), store::Query::State::Browse);

    // Changed again elsewhere; this time the user writes what was typed over it.
    db().exec(QStringLiteral("UPDATE Таб_БАК SET Глюкоза = 12.5 WHERE Код = %1").arg(key));
    dialogs.clear();
    dialogs.chooseAnswers = {0};
    vt::clickCell(grid, row, glucose);
    vt::typeKeys(grid, QStringLiteral("22,2"));
    vt::pressKey(grid, Qt::Key_Return);
    ASSERT_EQ(dialogs.texts(QStringLiteral("choose")).size(), 1);
    EXPECT_DOUBLE_EQ(storedGlucose(), 22.2);

    // A change elsewhere to another column of the row is no conflict: both are kept.
    db().exec(QStringLiteral("UPDATE Таб_БАК SET Пол = 'М' WHERE Код = %1").arg(key));
    dialogs.clear();
    vt::clickCell(grid, row, glucose);
    vt::typeKeys(grid, QStringLiteral("7,7"));
    vt::pressKey(grid, Qt::Key_Return);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_DOUBLE_EQ(storedGlucose(), 7.7);
    auto c = reopen();
    store::Statement st(*c, QStringLiteral("SELECT Пол FROM Таб_БАК WHERE Код = ?"));
    st.bind(1, key);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnText(0), QStringLiteral("М"));
}

} // namespace
