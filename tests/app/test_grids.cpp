#include "windowfixture.h"

#include "store/statement.h"

#include <QTest>

using velentor::testing::bringIntoView;
using velentor::testing::WindowFixture;
namespace store = velentor::store;

namespace {

class Grids : public WindowFixture
{
protected:
    QString firstIndicator(const QString& table) { return store::standardschema::indicators(table).constFirst(); }

    double storedValue(const QString& table, const QString& column, qint64 key)
    {
        auto c = reopen();
        store::Statement st(*c, QStringLiteral("SELECT %1 FROM %2 WHERE Код = ?")
                                    .arg(store::quoteIdentifier(column), store::quoteIdentifier(table)));
        st.bind(1, key);
        EXPECT_TRUE(st.step());
        return st.columnDouble(0);
    }

    // Types text into a cell's editor and ends the edit with the given key.
    void editCell(velentor::app::DataGrid* grid, int row, int column, const QString& text, int endKey)
    {
        const QModelIndex index = grid->model()->index(row, column);
        grid->setCurrentIndex(index);
        grid->edit(index);
        auto* editor = grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, static_cast<Qt::Key>(endKey));
        QCoreApplication::processEvents();
    }
};

TEST_F(Grids, PersonPickerListsEachNameOnceWithTheEmptyName)
{
    createDatabase();
    const QString ind = firstIndicator(QStringLiteral("Таб_ОАК"));
    addAnalysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("Анна"), serial(2024, 1, 1), QStringLiteral("ж"), ind,
                   1.0);
    addAnalysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("Анна"), serial(2024, 2, 1), QStringLiteral("ж"), ind,
                   2.0);
    addAnalysisRow(QStringLiteral("Таб_ОАК"), QString(), serial(2024, 3, 1), QStringLiteral("м"), ind, 3.0);
    auto& w = connectWindow();
    EXPECT_EQ(w.ComboBoxИмя_БАК->count(), 0);
    QStringList names;
    for (int i = 0; i < w.ComboBoxИмя_ОАК->count(); ++i)
        names << w.ComboBoxИмя_ОАК->itemText(i);
    names.sort();
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral("Анна")}));
    EXPECT_EQ(w.ВсегоЗапОАК->text(), QStringLiteral("Всего записей: 3"));
}

TEST_F(Grids, AnAcceptedCellEditIsOnDiskAtOnceAndEscapeWritesNothing)
{
    createDatabase();
    const QString ind = firstIndicator(QStringLiteral("Таб_ОАК"));
    addAnalysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("Анна"), serial(2024, 1, 1), QStringLiteral("ж"), ind,
                   1.5);
    auto& w = connectWindow();
    w.Закладки_Главные->setCurrentIndex(0);
    editCell(w.DBGТаблицаОАК, 0, 4, QStringLiteral("7,25"), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(storedValue(QStringLiteral("Таб_ОАК"), ind, 1), 7.25);
    EXPECT_EQ(w.Query_ОАК->state(), store::Query::State::Browse);

    editCell(w.DBGТаблицаОАК, 0, 4, QStringLiteral("99"), Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(storedValue(QStringLiteral("Таб_ОАК"), ind, 1), 7.25);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(Grids, TheDateColumnTakesATypedDateAndTheKeyIsHiddenAndLocked)
{
    createDatabase();
    auto& w = connectWindow();
    for (velentor::app::DataGrid* grid : {w.DBGТаблицаБАК, w.DBGТаблицаОАК, w.DBGТаблицаОАМ, w.ТаблицаДен}) {
        EXPECT_FALSE(grid->queryModel()->isReadOnlyColumn(2)) << grid->objectName().toStdString();
        EXPECT_TRUE(grid->queryModel()->isReadOnlyColumn(0));
        EXPECT_TRUE(grid->isColumnHidden(0));
    }
    EXPECT_FALSE(w.ТабЛек->queryModel()->isReadOnlyColumn(2));
    EXPECT_EQ(w.ТабЛек->columnWidth(2), 800);
    EXPECT_EQ(w.Табл_Напоминаний->columnWidth(4), 960);
    EXPECT_EQ(w.ТаблРефЗначБАК->columnWidth(55), 100);
}

TEST_F(Grids, DateIntoRowStartsARowOnAnEmptyTableAndUsesTheToDate)
{
    createDatabase();
    auto& w = connectWindow();
    w.DateTimePickerОАК_по->setDate(QDate(2024, 5, 6));
    w.ВыбДатВТаблОАК->click();
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
    auto c = reopen();
    store::Statement st(*c, QStringLiteral("SELECT Дата, Имя FROM Таб_ОАК"));
    ASSERT_TRUE(st.step());
    EXPECT_DOUBLE_EQ(st.columnDouble(0), serial(2024, 5, 6));
    EXPECT_EQ(st.columnType(1), 5 /* SQLITE_NULL */);
    EXPECT_FALSE(st.step());

    // Untouched, the ОАМ button writes its fixed start date.
    w.ВыбДатВТаблОАМ->click();
    store::Statement oam(*c, QStringLiteral("SELECT Дата FROM Таб_ОАМ"));
    ASSERT_TRUE(oam.step());
    EXPECT_DOUBLE_EQ(oam.columnDouble(0), serial(2025, 9, 15));
}

TEST_F(Grids, WideningAddsTwentyAndALayoutRunRestores)
{
    createDatabase();
    auto& w = connectWindow();
    for (int i = 0; i < 3; ++i)
        w.РасширПолеТаблБАК->click();
    EXPECT_EQ(w.DBGТаблицаБАК->columnWidth(1), 160);
    // A single click on the БАК reference button does nothing; the ОАМ one widens.
    const int before = w.ТаблРефЗначБАК->columnWidth(1);
    w.РасширПолеТаблРефБАК->click();
    EXPECT_EQ(w.ТаблРефЗначБАК->columnWidth(1), before);
    QTest::mouseDClick(w.РасширПолеТаблРефБАК, Qt::LeftButton);
    EXPECT_EQ(w.ТаблРефЗначБАК->columnWidth(1), before + 20);
    w.РасширПолеТаблРефОАМ->click();
    EXPECT_EQ(w.ТаблРефЗначОАМ->columnWidth(1), 120);
    w.УпорядочиваниеТаблиц();
    EXPECT_EQ(w.DBGТаблицаБАК->columnWidth(1), 100);
}

TEST_F(Grids, ATableWithTooFewColumnsFailsTheLayoutButTheWindowOpens)
{
    auto& c = createDatabase();
    c.exec(QStringLiteral("DROP TABLE Таб_ОАК"));
    c.exec(QStringLiteral("CREATE TABLE Таб_ОАК (Код INTEGER PRIMARY KEY AUTOINCREMENT, Имя TEXT, Дата DATETIME, "
                          "Пол TEXT, Эритроциты REAL)"));
    c.exec(QStringLiteral("INSERT INTO Таб_ОАК (Имя, Дата, Пол) VALUES ('Иван', 45000, 'м')"));
    auto& w = connectWindow();
    ASSERT_FALSE(dialogs.boxes.isEmpty());
    EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Не удалось подключится."));
    EXPECT_TRUE(w.isOpenState());
    EXPECT_EQ(w.ComboBoxИмя_ОАК->count(), 1);        // person pickers were filled
    EXPECT_EQ(w.ComboBoxАнализ_БАК->count(), 0);     // indicator pickers come after the layout
    EXPECT_TRUE(w.DBGТаблицаБАК->isColumnHidden(0)); // the grid before the failing one keeps its layout
    EXPECT_FALSE(w.ТабЛек->isColumnHidden(0));       // the grids after it get none
}

TEST_F(Grids, ANumberTypedInACellMeansTheSameWithAPointOrACommaAndOtherTextIsRefused)
{
    createDatabase();
    const QString ind = firstIndicator(QStringLiteral("Таб_ОАК"));
    addAnalysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("Анна"), serial(2024, 1, 1), QStringLiteral("ж"), ind,
                   1.5);
    auto& w = connectWindow();
    w.Закладки_Главные->setCurrentIndex(0);
    for (const auto& [typed, stored] : {std::pair{"99.5", 99.5}, {"99,5", 99.5}, {"-0.125", -0.125}, {"12", 12.0}}) {
        SCOPED_TRACE(typed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last edit's editor
        editCell(w.DBGТаблицаОАК, 0, 4, QString::fromUtf8(typed), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(storedValue(QStringLiteral("Таб_ОАК"), ind, 1), stored);
    }
    // Text that could be read as another number is refused, visibly and in Russian, and the file keeps the value.
    for (const char* typed : {"1 234", "1.234,5", "9,9,9", "abc"}) {
        SCOPED_TRACE(typed);
        dialogs.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        editCell(w.DBGТаблицаОАК, 0, 4, QString::fromUtf8(typed), Qt::Key_Return);
        ASSERT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 1);
        EXPECT_TRUE(dialogs.texts(QStringLiteral("warning"))
                        .constFirst()
                        .contains(QStringLiteral("«%1»: здесь нужно число").arg(ind)));
        EXPECT_DOUBLE_EQ(storedValue(QStringLiteral("Таб_ОАК"), ind, 1), 12.0);
        w.Query_ОАК->cancel();
    }
}

TEST_F(Grids, ALongTextInACellSurvivesAnEdit)
{
    auto& c = createDatabase();
    QString text;
    for (int i = 0; text.size() < 40000; ++i)
        text += QStringLiteral("строка %1; ").arg(i);
    store::Statement st(c, QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES ('A', ?, ?)"));
    st.bind(1, text);
    st.bind(2, serial(2024, 1, 1));
    st.step();
    auto& w = connectWindow();
    w.Закладки_Главные->setCurrentWidget(w.ПиёмЛек);
    const int column = w.QueryЛек->fieldIndex(QStringLiteral("Описание"));
    // The editor holds the whole text, and ending it with Enter writes back nothing shorter.
    const QModelIndex index = w.ТабЛек->model()->index(0, column);
    w.ТабЛек->setCurrentIndex(index);
    w.ТабЛек->edit(index);
    auto* editor = w.ТабЛек->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().size(), text.size());
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    auto check = reopen();
    store::Statement read(*check, QStringLiteral("SELECT Описание FROM Tab_Lek"));
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnText(0).size(), text.size());
    EXPECT_EQ(read.columnText(0), text);
}

void clickRow(velentor::app::DataGrid* grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
}

qint64 rowsIn(store::Connection& c, const QString& table)
{
    store::Statement st(c, QStringLiteral("SELECT count(*) FROM ") + store::quoteIdentifier(table));
    st.step();
    return st.columnInt(0);
}

TEST_F(Grids, AnUntouchedInsertedRowIsDroppedWhenAnotherRowIsClicked)
{
    auto& c = createDatabase();
    c.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать, Отметка_выполнения) VALUES "
                          "(%1, 'Анна', 'анализ', 'да'), (%2, 'Иван', 'прививка', '')")
               .arg(serial(2026, 12, 1))
               .arg(serial(2027, 1, 10)));
    const QString ind = firstIndicator(QStringLiteral("Таб_БАК"));
    addAnalysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Анна"), serial(2024, 1, 1), QStringLiteral("ж"), ind,
                   1.5);
    addAnalysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Анна"), serial(2024, 2, 1), QStringLiteral("ж"), ind,
                   2.5);
    auto& w = connectWindow();
    struct Case
    {
        QString table;
        velentor::app::DataGrid* grid;
        velentor::app::NavigatorBar* navigator;
        store::Query* query;
        int clickColumn;
    };
    const QList<Case> cases = {
        {QStringLiteral("Таб_Напоминания"), w.Табл_Напоминаний, w.DBNavigatorНапоминаний, w.Query_Напоминаний, 3},
        {QStringLiteral("Таб_БАК"), w.DBGТаблицаБАК, w.NavigatorБАК, w.Query_БАК, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table.toStdString());
        bringIntoView(k.grid);
        clickRow(k.grid, 0, k.clickColumn);
        k.navigator->button(velentor::app::NavigatorBar::Insert)->click();
        ASSERT_EQ(k.query->state(), store::Query::State::Insert);
        ASSERT_EQ(k.query->recordCount(), 3);
        // The new row stands where the first was; the second row is now the third.
        clickRow(k.grid, 2, k.clickColumn);
        EXPECT_EQ(k.query->state(), store::Query::State::Browse);
        EXPECT_EQ(k.query->recordCount(), 2);
        EXPECT_EQ(k.query->recNo(), 2) << "the row clicked is current";
        EXPECT_EQ(k.grid->currentIndex().row(), 1);
        EXPECT_EQ(rowsIn(*reopen(), k.table), 2) << "nothing written";
    }
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());

    // A reminder typed into a new row is kept.
    bringIntoView(w.Табл_Напоминаний);
    w.DBNavigatorНапоминаний->button(velentor::app::NavigatorBar::Insert)->click();
    const int what = w.Query_Напоминаний->fieldIndex(QStringLiteral("Что_сделать"));
    editCell(w.Табл_Напоминаний, w.Query_Напоминаний->currentRow(), what, QStringLiteral("xray"), Qt::Key_Return);
    clickRow(w.Табл_Напоминаний, 0, 3);
    EXPECT_EQ(rowsIn(*reopen(), QStringLiteral("Таб_Напоминания")), 3);
}

QStringList items(QComboBox* picker)
{
    QStringList out;
    for (int i = 0; i < picker->count(); ++i)
        out << picker->itemText(i);
    return out;
}

void pick(QComboBox* picker, int index)
{
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

TEST_F(Grids, ANameAPostedRowBringsIsInItsKindsPersonPickerAtOnceInTheListsOrder)
{
    createDatabase();
    const QString ind = firstIndicator(QStringLiteral("Таб_БАК"));
    addAnalysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Анна"), serial(2024, 1, 1), QStringLiteral("ж"), ind,
                   1.5);
    addAnalysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Борис"), serial(2024, 2, 1), QStringLiteral("м"), ind,
                   2.5);
    auto& w = connectWindow();
    ASSERT_EQ(items(w.ComboBoxИмя_БАК), (QStringList{QStringLiteral("Анна"), QStringLiteral("Борис")}));
    bringIntoView(w.DBGТаблицаБАК);
    pick(w.ComboBoxИмя_БАК, 1); // Борис
    w.СброситьФильтрБАК->click();
    const int name = w.Query_БАК->fieldIndex(QStringLiteral("Имя"));

    // Анна's row renamed: the new name goes where connecting would list it, before Борис, who stays picked.
    editCell(w.DBGТаблицаБАК, 0, name, QStringLiteral("Vera"), Qt::Key_Return);
    EXPECT_EQ(items(w.ComboBoxИмя_БАК),
              (QStringList{QStringLiteral("Vera"), QStringLiteral("Анна"), QStringLiteral("Борис")}));
    EXPECT_EQ(w.ComboBoxИмя_БАК->currentText(), QStringLiteral("Борис"));
    // Picking what now stands where Борис stood is a new pick, and runs.
    pick(w.ComboBoxИмя_БАК, 1);
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 0"));
    pick(w.ComboBoxИмя_БАК, 0);
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 1"));

    // A new row for a new person: at the end, charted at once; the other kinds' pickers do not list it.
    w.СброситьФильтрБАК->click();
    w.NavigatorБАК->button(velentor::app::NavigatorBar::Insert)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last edit's editor
    editCell(w.DBGТаблицаБАК, w.Query_БАК->currentRow(), name, QStringLiteral("Zoya"), Qt::Key_Return);
    EXPECT_EQ(items(w.ComboBoxИмя_БАК), (QStringList{QStringLiteral("Vera"), QStringLiteral("Анна"),
                                                     QStringLiteral("Борис"), QStringLiteral("Zoya")}));
    EXPECT_TRUE(items(w.ComboBoxИмя_ОАК).isEmpty());
    EXPECT_TRUE(items(w.ComboBoxИмя_Ден).isEmpty());
    w.ВыбДатВТаблБАК->click(); // her row gets the to-date, so the filter finds it
    pick(w.ComboBoxИмя_БАК, 3);
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 1"));
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

} // namespace
