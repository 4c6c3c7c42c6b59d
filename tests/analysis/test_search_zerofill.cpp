/*
 * Drives the analysis window through its own buttons and menu action and checks two features: the
 * text search that steps through a picker's items, and the action that writes zeros into empty
 * indicator cells. The search tests judge the picker's index and the foundBefore flag after each
 * press. The zero-fill tests compare snapshots of a table taken before and after the action, read
 * over a separate connection so that the file's contents are judged rather than the window's own
 * data. Rows go in before the window connects, and the first snapshot must come before the fill.
 * The set of rows expected to change is taken from the window's query, so a narrowed view narrows
 * the expectation too.
 */
#include "analysistestsupport.h"

#include "store/query.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <set>

namespace {
namespace store = velentor::store;

// ---- indicator search ----

class Search : public velentor::testing::AnalysisFixture
{
protected:
    void SetUp() override
    {
        AnalysisFixture::SetUp();
        createDatabase();
        connectWindow();
    }
    // Filling an empty combo box makes its first item current, so the index goes back to -1 last;
    // otherwise the first press would start from item 0 rather than from no selection.
    static void setItems(QComboBox* picker, const QStringList& items)
    {
        picker->clear();
        picker->addItems(items);
        picker->setCurrentIndex(-1);
    }
};

TEST_F(Search, EachPressMovesToTheNextMatchThenPastTheEnd)
{
    auto& w = *view;
    setItems(w.ComboBoxАнализ_БАК, {QStringLiteral("Альфа"), QStringLiteral("Бета1"), QStringLiteral("Гамма"),
                                    QStringLiteral("Бета2"), QStringLiteral("Дельта")});
    w.EditАнализ_БАК->setText(QStringLiteral("Бета"));
    // From no selection the presses stop at the matches 1 and 3, then at 4, the last item, which
    // doesn't match, then at -1. The fifth press must stay at -1 and not wrap round to 1.
    const int expected[] = {1, 3, 4, -1, -1};
    for (int i = 0; i < 5; ++i) {
        w.ButtonНайтиБАК->click();
        EXPECT_EQ(w.ComboBoxАнализ_БАК->currentIndex(), expected[i]) << "press " << i + 1;
    }
    EXPECT_TRUE(w.foundBefore);
    // An item picked by hand: the next press goes on after it.
    w.ComboBoxАнализ_БАК->setCurrentIndex(0);
    w.ButtonНайтиБАК->click();
    EXPECT_EQ(w.ComboBoxАнализ_БАК->currentIndex(), 1);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(Search, TheFoundBeforeFlagIsSharedByTheKinds)
{
    auto& w = *view;
    setItems(w.ComboBoxАнализ_ОАК, {QStringLiteral("Бета0"), QStringLiteral("X"), QStringLiteral("Бета9")});
    setItems(w.ComboBoxАнализ_БАК, {QStringLiteral("A"), QStringLiteral("Бета")});

    // Nothing found yet: an empty text or another letter case matches nothing and leaves the last item.
    for (const QString& text : {QString(), QStringLiteral("бета")}) {
        // The first pass starts at -1, the second at item 2 where the first ended; both must end
        // on 2 with the flag still false. An empty text is contained in every string, so it needs
        // its own case.
        w.EditАнализ_ОАК->setText(text);
        w.ButtonНайтиОАК->click();
        EXPECT_EQ(w.ComboBoxАнализ_ОАК->currentIndex(), 2);
        EXPECT_FALSE(w.foundBefore);
    }

    w.EditАнализ_БАК->setText(QStringLiteral("Бета"));
    w.ButtonНайтиБАК->click();
    EXPECT_EQ(w.ComboBoxАнализ_БАК->currentIndex(), 1);
    EXPECT_TRUE(w.foundBefore);

    // On ОАК the search now continues after its current item, which is not tested again.
    w.ComboBoxАнализ_ОАК->setCurrentIndex(0);
    // Item 0, "Бета0", matches too, so landing on 2 shows that the flag raised by the БАК search
    // also steers this one.
    w.EditАнализ_ОАК->setText(QStringLiteral("Бета"));
    w.ButtonНайтиОАК->click();
    EXPECT_EQ(w.ComboBoxАнализ_ОАК->currentIndex(), 2);

    // An empty picker: nothing to see.
    setItems(w.ComboBoxАнализ_ОАМ, {});
    w.EditАнализ_ОАМ->setText(QStringLiteral("Бета"));
    w.ButtonНайтиОАМ->click();
    EXPECT_EQ(w.ComboBoxАнализ_ОАМ->currentIndex(), -1);
    EXPECT_TRUE(dialogs.boxes.size() == 1); // the connecting message only
}

// ---- zero-fill ----

class ZeroFill : public velentor::testing::AnalysisFixture
{
protected:
    // Every cell of the table by key, read through a connection of its own.
    using Snapshot = std::map<qint64, QList<QVariant>>;
    // Column 0 must be the table's unique key: rows with equal keys would overwrite each other in
    // the map. The table name goes into the SQL unquoted.
    Snapshot snapshot(const QString& table)
    {
        auto c = reopen();
        Snapshot s;
        {
            store::Query q(*c, QStringLiteral("check"));
            q.addSql(QStringLiteral("SELECT * FROM ") + table);
            q.open();
            for (int r = 0; r < q.recordCount(); ++r) {
                QList<QVariant> row;
                for (int f = 0; f < q.fieldCount(); ++f)
                    row << q.cellValue(r, f);
                s[row.at(0).toLongLong()] = row;
            }
        }
        return s;
    }
    // NULL and an empty string both count as empty, while a stored 0.0 reads as "0" and doesn't.
    static bool isEmptyCell(const QVariant& v) { return v.isNull() || v.toString().isEmpty(); }
    // After a fill exactly the empty indicator cells of the held rows are 0; everything else is as before.
    static void expectFilled(const Snapshot& before, const Snapshot& after, const std::set<qint64>& held)
    {
        // Equal sizes rule out added or lost rows; a key that changed would make at() below throw.
        ASSERT_EQ(before.size(), after.size());
        for (const auto& [key, row] : before) {
            const QList<QVariant>& now = after.at(key);
            for (int f = 0; f < row.size(); ++f) {
                // Indicators start at field 4, so an empty value in the fields before them must
                // survive the fill.
                const bool filled = held.count(key) && f >= 4 && isEmptyCell(row.at(f));
                if (filled) {
                    EXPECT_TRUE(!now.at(f).isNull() && now.at(f).toDouble() == 0.0 &&
                                now.at(f).typeId() != QMetaType::QString)
                        << "row " << key << " field " << f;
                } else {
                    EXPECT_EQ(now.at(f), row.at(f)) << "row " << key << " field " << f;
                }
            }
        }
    }
    // Relies on the view's query having the key as its first column, as the snapshots do.
    static std::set<qint64> keysOf(store::Query& q)
    {
        std::set<qint64> keys;
        for (int r = 0; r < q.recordCount(); ++r)
            keys.insert(q.cellValue(r, 0).toLongLong());
        return keys;
    }

    QString ind(int i) const { return indicators(QStringLiteral("Таб_ОАК")).at(i); }
    void addFamily()
    {
        // The first row mixes a value, an empty string and a real zero: only the second of these
        // cells may change. The second row has an empty third value outside the indicators, which
        // must stay empty. The 2020 row serves the test of the from-date.
        addRows(QStringLiteral("Таб_ОАК"),
                {{QStringLiteral("Вера"),
                  day(2023, 1, 5),
                  QStringLiteral("ж"),
                  {{ind(0), 1.5}, {ind(1), QString()}, {ind(2), 0.0}}},
                 {QStringLiteral("Вера"), day(2023, 2, 5), QString(), {{ind(3), 2.0}}},
                 {QStringLiteral("Олег"), day(2023, 3, 5), QStringLiteral("м"), {{ind(0), 3.0}}},
                 {QStringLiteral("Вера"), day(2020, 3, 5), QStringLiteral("ж"), {}}});
    }
    // The tests read the table straight after this call, so the fill has to be finished when
    // trigger() returns.
    void fillОАК() { window->ДозапОАК->trigger(); }
};

TEST_F(ZeroFill, WholeTableGetsZerosInExactlyItsEmptyIndicatorCells)
{
    createDatabase();
    addFamily();
    // a row with no empty cell stays untouched
    QMap<QString, QVariant> full;
    for (const QString& i : indicators(QStringLiteral("Таб_ОАК")))
        full[i] = 7.0;
    addRows(QStringLiteral("Таб_ОАК"), {{QStringLiteral("Ира"), day(2024, 1, 1), QStringLiteral("ж"), full}});
    auto& w = connectWindow();
    // Drops the message shown on connecting, so that the check for no boxes covers the fill alone.
    dialogs.clear();
    const Snapshot before = snapshot(QStringLiteral("Таб_ОАК"));
    fillОАК();
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_TRUE(w.Подождите->isHidden());
    EXPECT_EQ(w.Query_ОАК->recNo(), w.Query_ОАК->recordCount());
    const Snapshot after = snapshot(QStringLiteral("Таб_ОАК"));
    expectFilled(before, after, keysOf(*w.Query_ОАК));

    // A second run changes nothing.
    fillОАК();
    EXPECT_EQ(snapshot(QStringLiteral("Таб_ОАК")), after);
    // Other tables are not touched.
    EXPECT_EQ(snapshot(QStringLiteral("Таб_БАК")).size(), 0u);
}

TEST_F(ZeroFill, PersonViewFillsOnlyTheRowsItHolds)
{
    createDatabase();
    addFamily();
    auto& w = connectWindow();
    pickPerson(w.ComboBoxИмя_ОАК, QStringLiteral("Вера"));
    // Without this check the test could pass with every row held, and prove nothing about the rows
    // left out.
    ASSERT_EQ(w.Query_ОАК->recordCount(), 2); // the 2020 row lies before the from-date
    const Snapshot before = snapshot(QStringLiteral("Таб_ОАК"));
    fillОАК();
    expectFilled(before, snapshot(QStringLiteral("Таб_ОАК")), keysOf(*w.Query_ОАК));
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(ZeroFill, IndicatorViewWritesNothing)
{
    createDatabase();
    addFamily();
    auto& w = connectWindow();
    pickIndicator(w.ComboBoxАнализ_ОАК, ind(1));
    pickPerson(w.ComboBoxИмя_ОАК, QStringLiteral("Вера"));
    // Three fields confirm that the narrow indicator view is open. The snapshots still compare
    // whole table rows, so a write to any column would show.
    ASSERT_EQ(w.Query_ОАК->fieldCount(), 3);
    const Snapshot before = snapshot(QStringLiteral("Таб_ОАК"));
    fillОАК();
    EXPECT_EQ(snapshot(QStringLiteral("Таб_ОАК")), before);
    EXPECT_TRUE(w.Подождите->isHidden());
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(ZeroFill, AFailureKeepsWhatWasWrittenBeforeItAndReportsIt)
{
    createDatabase();
    // The refused row lies between two others, so the test sees a row completed before the failure
    // and one never reached.
    addRows(QStringLiteral("Таб_ОАК"), {{QStringLiteral("Вера"), day(2023, 1, 5), QStringLiteral("ж"), {}},
                                        {QStringLiteral("Стоп"), day(2023, 2, 5), QStringLiteral("ж"), {}},
                                        {QStringLiteral("Олег"), day(2023, 3, 5), QStringLiteral("м"), {}}});
    // The database refuses a value for the seventh indicator of one row.
    db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF \"%1\" ON Таб_ОАК WHEN NEW.Имя = 'Стоп' "
                             "BEGIN SELECT RAISE(ABORT, 'значение отклонено'); END")
                  .arg(ind(6)));
    // The trigger fires only when the seventh indicator of the row "Стоп" is updated. In SQLite,
    // ABORT undoes just the failing statement, so cells written by earlier statements can remain.
    auto& w = connectWindow();
    dialogs.clear();
    const Snapshot before = snapshot(QStringLiteral("Таб_ОАК"));
    fillОАК();

    // Exactly one error: the fill has to stop at the first refusal and not go on to report more.
    ASSERT_EQ(dialogs.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).at(0).contains(QStringLiteral("значение отклонено")));
    EXPECT_TRUE(w.Подождите->isHidden());
    // Neither a half-finished edit nor an open transaction may be left behind by the failure.
    EXPECT_EQ(w.Query_ОАК->state(), store::Query::State::Browse);
    EXPECT_FALSE(w.Connection.inTransaction());

    const Snapshot after = snapshot(QStringLiteral("Таб_ОАК"));
    const auto rows = before.begin();
    // The map is ordered by key, so this matches the names to the rows as long as keys grow in the
    // order of insertion.
    const qint64 vera = rows->first, stop = std::next(rows)->first, oleg = std::next(rows, 2)->first;
    // One-row snapshots let the same check confirm that the row before the failure was filled
    // completely.
    expectFilled({{vera, before.at(vera)}}, {{vera, after.at(vera)}}, {vera});
    EXPECT_EQ(after.at(oleg), before.at(oleg));
    // The refused row: the cells before the refused one are written, it and the rest stay empty.
    const QList<QVariant>& s = after.at(stop);
    // Indicator i sits in field 4 + i, so the refused ind(6) is field 10: fields 4 to 9 hold
    // zeros, and from 10 on the cells are still NULL.
    for (int f = 4; f < s.size(); ++f) {
        if (f < 4 + 6)
            EXPECT_EQ(s.at(f), QVariant(0.0)) << f;
        else
            EXPECT_TRUE(s.at(f).isNull()) << f;
    }

    // The grid shows what the file holds.
    EXPECT_TRUE(w.Query_ОАК->fieldByName(ind(6)).asString().isEmpty());
}

} // namespace
