/*
 * Works the analysis window through its controls and checks what a filter run leaves in the open
 * query, the grid, the count label, the chart, the reference boxes and the menu items. Each test
 * creates the database and adds its rows before connectWindow() hands it the window. Picking a
 * person or pressing the refresh button runs the filter, while picking an indicator only prepares
 * the next run. With no indicator a run lists the person's full rows and leaves the chart alone;
 * with one it lists a few columns and draws the chart. Messages gather in the shared dialogs
 * object, which tests clear before the step they judge.
 */
#include "analysistestsupport.h"

#include "app/charts.h"
#include "app/datagrid.h"
#include "store/query.h"
#include "store/schema.h"

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
namespace store = velentor::store;

class Filter : public velentor::testing::AnalysisFixture
{
protected:
    // The indicator most of the БАК tests chart. One test also sets its bounds in the reference
    // table, so both tables must have a column of this name.
    QString bak0() const { return indicators(QStringLiteral("Таб_БАК")).at(0); }
};

TEST_F(Filter, PersonViewHoldsEveryColumnOfThePersonsRowsWithinTheDaysInDateOrder)
{
    createDatabase();
    // The test sets neither date picker, so the expected rows show the range the window starts
    // with: 11.09.2022 is in, the day before is out, and 16.12.2026 is in only at midnight.
    addRows(QStringLiteral("Таб_БАК"),
            {
                {QStringLiteral("Анна"), day(2023, 5, 1), QStringLiteral("ж"), {}},
                {QStringLiteral("Анна"), day(2026, 12, 16), QStringLiteral("ж"), {}},
                {QStringLiteral("Анна"), day(2022, 9, 11), QStringLiteral("ж"), {}},
                {QStringLiteral("Анна"), day(2022, 9, 10), QStringLiteral("ж"), {}},
                // after midnight of the to-date: outside the whole-day range
                {QStringLiteral("Анна"), QDateTime(QDate(2026, 12, 16), QTime(9, 30)), QStringLiteral("ж"), {}},
                {QStringLiteral("Борис"), day(2023, 1, 1), QStringLiteral("м"), {}},
            });
    auto& w = connectWindow();
    // Drops whatever connecting may have shown, so the check for no boxes concerns the filter
    // alone.
    dialogs.clear();
    // No indicator is picked, so this run gives the person view with each column of the table.
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Анна"));

    EXPECT_TRUE(dialogs.boxes.isEmpty());
    store::Query& q = *w.Query_БАК;
    EXPECT_EQ(q.fieldCount(), store::standardschema::columnNames(QStringLiteral("Таб_БАК")).size());
    // The rows were added out of order; the query has to sort them by date.
    EXPECT_EQ(columnValues(q, QStringLiteral("Дата")),
              (QStringList{QStringLiteral("11.09.2022"), QStringLiteral("01.05.2023"), QStringLiteral("16.12.2026")}));
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 3"));
    // laid out as a whole table
    EXPECT_TRUE(w.DBGТаблицаБАК->isColumnHidden(0));
    EXPECT_EQ(w.DBGТаблицаБАК->columnWidth(1), 100);
    EXPECT_EQ(w.DBGТаблицаБАК->columnWidth(4), 260);
    // the chart is shown as it was, the menu items revealed
    EXPECT_FALSE(w.ГрафикБАК->isHidden());
    // A person view draws nothing, so the chart keeps the hint it has before any indicator is
    // charted.
    EXPECT_EQ(w.ГрафикБАК->chart()->title(), velentor::app::emptyChartHint());
    EXPECT_TRUE(w.СохрКартинБАК->isVisible());
    EXPECT_TRUE(w.БАКЭксель->isVisible());
    // Only the menu items of the filtered kind appear; the run on БАК leaves those of ОАК hidden.
    EXPECT_FALSE(w.СохрКартинОАК->isVisible());
}

TEST_F(Filter, IndicatorViewHasDateSexAndIndicatorWithTheKindsLeadingWidths)
{
    createDatabase();
    struct Case
    {
        const char* table;
        // The number of leading columns set to 180; the rest keep the header's default width. For
        // БАК that covers the whole view, for ОАК and ОАМ the indicator column stays at the
        // default.
        int wide;
    };
    const Case cases[] = {{"Таб_БАК", 3}, {"Таб_ОАК", 2}, {"Таб_ОАМ", 2}};
    for (const Case& c : cases)
        addRows(QString::fromUtf8(c.table), {{QStringLiteral("Вера"),
                                              day(2024, 3, 2),
                                              QStringLiteral("ж"),
                                              {{indicators(QString::fromUtf8(c.table)).at(1), 4.5}}},
                                             {QStringLiteral("Вера"), day(2023, 3, 2), QStringLiteral("ж"), {}},
                                             {QStringLiteral("Юрий"), day(2023, 3, 2), QStringLiteral("м"), {}}});
    auto& w = connectWindow();
    // Must stay in the order of the cases above, since one index k serves both arrays.
    velentor::testing::KindView* kinds[] = {&w.kindБАК, &w.kindОАК, &w.kindОАМ};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(cases[k].table);
        velentor::testing::KindView& kind = *kinds[k];
        const QString ind = indicators(kind.table).at(1);
        // The indicator comes first because picking the person is what starts the run; the other
        // way round the first run would be a person view.
        pickIndicator(kind.indicatorPicker, ind);
        pickPerson(kind.personPicker, QStringLiteral("Вера"));
        store::Query& q = *kind.query;
        EXPECT_EQ(q.fieldNames(), (QStringList{QStringLiteral("Дата"), QStringLiteral("Пол"), ind}));
        // In date order the row of 2023 with no value comes first, then 4,5 of 2024. An empty cell
        // is still listed, even though the chart would skip it.
        EXPECT_EQ(columnValues(q, ind), (QStringList{QString(), QStringLiteral("4,5")}));
        EXPECT_EQ(kind.countLabel->text(), QStringLiteral("Всего записей: 2"));
        for (int col = 0; col < 3; ++col) {
            EXPECT_FALSE(kind.grid->isColumnHidden(col));
            if (col < cases[k].wide)
                EXPECT_EQ(kind.grid->columnWidth(col), 180) << col;
            else
                EXPECT_EQ(kind.grid->columnWidth(col), kind.grid->horizontalHeader()->defaultSectionSize()) << col;
        }
        EXPECT_TRUE(kind.pictureItem->isVisible());
        EXPECT_TRUE(kind.exportItem->isVisible());
    }
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(Filter, ChartSkipsZeroAndEmptyChartsNegativesAndIsTitled)
{
    createDatabase();
    const QString ind = bak0();
    addRows(QStringLiteral("Таб_БАК"),
            {
                {QStringLiteral("Вера"), day(2023, 1, 5), QStringLiteral("ж"), {{ind, 5.5}}},
                {QStringLiteral("Вера"), day(2023, 2, 5), QStringLiteral("ж"), {{ind, 0.0}}},
                {QStringLiteral("Вера"), day(2023, 3, 5), QStringLiteral("ж"), {}},
                {QStringLiteral("Вера"), day(2023, 4, 5), QStringLiteral("ж"), {{ind, -1.25}}},
                {QStringLiteral("Вера"), day(2023, 5, 5), QStringLiteral("ж"), {{ind, 7.0}}},
            });
    auto& w = connectWindow();
    pickIndicator(w.ComboBoxАнализ_БАК, ind);
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Вера"));

    EXPECT_EQ(w.ГрафикБАК->chart()->title(), QStringLiteral("График анализа: ") + ind + QStringLiteral(" от Вера"));
    // A 0 and an empty cell both mean "not measured" and give no point, but −1,25 does: only an
    // exact 0 is left out, not whatever is below it.
    EXPECT_EQ(points(w.SeriesГрафБАК),
              (QList<QPointF>{{x(day(2023, 1, 5)), 5.5}, {x(day(2023, 4, 5)), -1.25}, {x(day(2023, 5, 5)), 7.0}}));
    // The run ends on the last of the five rows, the one whose sex decides the reference boxes.
    EXPECT_EQ(w.Query_БАК->recNo(), 5);
    EXPECT_FALSE(w.ГрафикБАК->isHidden());

    // A new indicator takes effect at the refresh; the band goes with the old chart.
    w.БАКmax->setText(QStringLiteral("9"));
    w.ButtonВвестиДопЗначБАК->click();
    ASSERT_EQ(points(w.SeriesГрафБАКmax).size(), 2);
    // No row has a value for this indicator, so after the refresh its series has to be empty;
    // points still there would belong to the old one.
    const QString other = indicators(QStringLiteral("Таб_БАК")).at(2);
    pickIndicator(w.ComboBoxАнализ_БАК, other);
    // The pick alone has not touched the query, which still shows the former indicator until the
    // refresh.
    EXPECT_EQ(w.Query_БАК->fieldNames().last(), ind);
    w.БАКобновить->click();
    EXPECT_EQ(w.Query_БАК->fieldNames().last(), other);
    EXPECT_EQ(w.ГрафикБАК->chart()->title(), QStringLiteral("График анализа: ") + other + QStringLiteral(" от Вера"));
    EXPECT_TRUE(points(w.SeriesГрафБАК).isEmpty());
    // The band was drawn for the former indicator and is removed by the refresh, without the band
    // button being pressed again.
    EXPECT_TRUE(points(w.SeriesГрафБАКmax).isEmpty());
    EXPECT_TRUE(points(w.SeriesГрафБАКmin).isEmpty());
}

TEST_F(Filter, ReferenceBoxesFollowTheSexOfTheLastRowOnly)
{
    createDatabase();
    const QString ind = bak0();
    // Gives the four bounds different values, so a box filled from the wrong row shows at once.
    // CASE has no ELSE, so the rows with other labels get NULL in this column.
    db().exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET \"%1\" = CASE Пол WHEN 'Мmin' THEN 2 WHEN 'Мmax' THEN 9 "
                             "WHEN 'Жmin' THEN 1.5 WHEN 'Жmax' THEN 8.25 END")
                  .arg(ind));
    struct Case
    {
        const char* lastSex;
        const char* min;
        const char* max;
    };
    // "keep" is the text put into the boxes before each run: seeing it afterwards means that the
    // run left them alone. A capital "Ж" and an "м" with a blank are no sex, just like an empty
    // one.
    const Case cases[] = {
        {"м", "2", "9"}, {"ж", "1,5", "8,25"}, {"Ж", "keep", "keep"}, {"м ", "keep", "keep"}, {"", "keep", "keep"}};
    for (int i = 0; i < 5; ++i) {
        // The first row gets a valid sex that differs from the last one's. If the first row
        // decided, "м" would show 1,5 instead of 2, and the "keep" cases would show the men's 2
        // and 9.
        const QString first =
            QString::fromUtf8(cases[i].lastSex) == QStringLiteral("м") ? QStringLiteral("ж") : QStringLiteral("м");
        addRows(QStringLiteral("Таб_БАК"),
                {{QStringLiteral("P%1").arg(i), day(2023, 1, 1), first, {{ind, 3.0}}},
                 {QStringLiteral("P%1").arg(i), day(2024, 1, 1), QString::fromUtf8(cases[i].lastSex), {{ind, 4.0}}}});
    }
    auto& w = connectWindow();
    pickIndicator(w.ComboBoxАнализ_БАК, ind);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].lastSex);
        // Written again for each person, or the values of the one before could pass for a result.
        w.БАКmin->setText(QStringLiteral("keep"));
        w.БАКmax->setText(QStringLiteral("keep"));
        pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("P%1").arg(i));
        EXPECT_EQ(w.БАКmin->text(), QString::fromUtf8(cases[i].min));
        EXPECT_EQ(w.БАКmax->text(), QString::fromUtf8(cases[i].max));
    }

    // A row label that is not there empties its box; a person without rows keeps the boxes.
    db().exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Пол = 'Mmax' WHERE Пол = 'Мmax'"));
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("P0"));
    EXPECT_EQ(w.БАКmin->text(), QStringLiteral("2"));
    EXPECT_EQ(w.БАКmax->text(), QString());
    // Both rows of P1 are earlier than this, so the next run finds nothing and has no last row to
    // take a sex from.
    w.DateTimePickerБАК_с->setDate(QDate(2025, 1, 1));
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("P1"));
    // Still the 2 from P0; P1's own last row is a woman's and would have given 1,5.
    EXPECT_EQ(w.БАКmin->text(), QStringLiteral("2"));
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 0"));
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(Filter, IndicatorMissingFromTheReferenceTableStopsTheRunWithAReadableError)
{
    createDatabase();
    // The column is added to the analysis table alone, so it can be picked as an indicator but has
    // no counterpart in the reference table. It has to be there before the window connects.
    db().exec(QStringLiteral("ALTER TABLE Таб_БАК ADD COLUMN Новый_показатель REAL"));
    addRows(
        QStringLiteral("Таб_БАК"),
        {{QStringLiteral("Вера"), day(2023, 1, 5), QStringLiteral("ж"), {{QStringLiteral("Новый_показатель"), 1.0}}},
         {QStringLiteral("Олег"), day(2023, 1, 5), QStringLiteral("м"), {}}});
    auto& w = connectWindow();
    dialogs.clear();
    pickIndicator(w.ComboBoxАнализ_БАК, QStringLiteral("Новый_показатель"));
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Вера"));
    // Exactly one message: the failed lookup ends the run, and the steps after it report nothing
    // more.
    ASSERT_EQ(dialogs.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).at(0).contains(QStringLiteral("Новый_показатель")));
    EXPECT_EQ(w.БАКmin->text(), QStringLiteral("0"));
    EXPECT_NE(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 1")); // stopped before the count
    // The menu items are revealed late in a run, so one that stopped at the lookup leaves them
    // hidden.
    EXPECT_FALSE(w.СохрКартинБАК->isVisible());
}

TEST_F(Filter, BandSpansTheFirstAndLastDatesAtTheBoxValues)
{
    createDatabase();
    const QString ind = bak0();
    // The row of 2024 has no value but still sets the right end of the band, which spans the dates
    // of the rows and not the charted points. Олег's earlier row must not move the left end.
    addRows(QStringLiteral("Таб_БАК"), {
                                           {QStringLiteral("Вера"), day(2023, 1, 5), QStringLiteral("ж"), {{ind, 5.0}}},
                                           {QStringLiteral("Вера"), day(2023, 4, 5), QStringLiteral("ж"), {{ind, 6.0}}},
                                           {QStringLiteral("Вера"), day(2024, 2, 1), QStringLiteral("ж"), {}},
                                           {QStringLiteral("Олег"), day(2021, 2, 1), QStringLiteral("м"), {}},
                                       });
    auto& w = connectWindow();
    pickIndicator(w.ComboBoxАнализ_БАК, ind);
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Вера"));
    // Written after the person is picked, because that run fills the boxes from the reference
    // table and would replace the texts.
    w.БАКmax->setText(QStringLiteral("8,25"));
    w.БАКmin->setText(QStringLiteral("-1,5"));
    dialogs.clear();
    w.ButtonВвестиДопЗначБАК->click();
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_EQ(points(w.SeriesГрафБАКmax), (QList<QPointF>{{x(day(2023, 1, 5)), 8.25}, {x(day(2024, 2, 1)), 8.25}}));
    EXPECT_EQ(points(w.SeriesГрафБАКmin), (QList<QPointF>{{x(day(2023, 1, 5)), -1.5}, {x(day(2024, 2, 1)), -1.5}}));
    // A point is a decimal mark as much as a comma.
    w.БАКmax->setText(QStringLiteral("8.25"));
    w.ButtonВвестиДопЗначБАК->click();
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_EQ(points(w.SeriesГрафБАКmax), (QList<QPointF>{{x(day(2023, 1, 5)), 8.25}, {x(day(2024, 2, 1)), 8.25}}));

    // A max box that is no number: both lines empty. A bad min box: the max line stays.
    struct Case
    {
        const char* max;
        const char* min;
        const char* message;
        int maxPoints;
    };
    // The max is read and drawn before the min. A bad max therefore stops both lines, while a bad
    // min comes too late to stop the max line and leaves 2 points there. In each case there is one
    // message, which quotes the text as typed.
    const Case cases[] = {{"abc", "1", "«abc» — не число: введите число, например 5,4 или 5.4.", 0},
                          {"5", "", "«» — не число: введите число, например 5,4 или 5.4.", 2},
                          // A point is a decimal mark like the comma; a group separator is refused, not guessed.
                          {"5", "1.234,5", "«1.234,5» — не число: введите число, например 5,4 или 5.4.", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.clear();
        w.БАКmax->setText(QString::fromUtf8(c.max));
        w.БАКmin->setText(QString::fromUtf8(c.min));
        w.ButtonВвестиДопЗначБАК->click();
        EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(points(w.SeriesГрафБАКmax).size(), c.maxPoints);
        // A band from an earlier press was on the chart, so this also shows that a failed press
        // removes the old min line.
        EXPECT_TRUE(points(w.SeriesГрафБАКmin).isEmpty());
    }

    // With no rows there is no first row: the store's error, no lines.
    w.БАКmax->setText(QStringLiteral("5"));
    w.БАКmin->setText(QStringLiteral("1"));
    w.ButtonВвестиДопЗначБАК->click();
    // Makes sure there is a band to lose before the result is emptied.
    ASSERT_EQ(points(w.SeriesГрафБАКmax).size(), 2);
    // Later than Вера's last row, so the refresh leaves the query without rows; the boxes hold
    // valid numbers, so the error that follows can only come from the missing dates.
    w.DateTimePickerБАК_с->setDate(QDate(2025, 1, 1));
    w.БАКобновить->click();
    dialogs.clear();
    w.ButtonВвестиДопЗначБАК->click();
    ASSERT_EQ(dialogs.texts(QStringLiteral("error")).size(), 1);
    // Only the presence of a text is checked, since its wording comes from the store.
    EXPECT_FALSE(dialogs.texts(QStringLiteral("error")).at(0).isEmpty());
    EXPECT_TRUE(points(w.SeriesГрафБАКmax).isEmpty());
    EXPECT_TRUE(points(w.SeriesГрафБАКmin).isEmpty());
}

TEST_F(Filter, ReversedDatesWarnAndLeaveEverythingAsItWas)
{
    createDatabase();
    const QString ind = bak0();
    addRows(QStringLiteral("Таб_БАК"), {{QStringLiteral("Вера"), day(2023, 1, 5), QStringLiteral("ж"), {{ind, 5.0}}},
                                        {QStringLiteral("Олег"), day(2023, 1, 6), QStringLiteral("м"), {{ind, 6.0}}}});
    auto& w = connectWindow();
    dialogs.clear();
    // The SQL text is kept to show later that the query was not even rebuilt, which an equal
    // number of rows would not prove.
    const QString sqlBefore = w.Query_БАК->sql();
    w.DateTimePickerБАК_с->setDate(QDate(2024, 1, 2));
    w.DateTimePickerБАК_по->setDate(QDate(2024, 1, 1));
    pickIndicator(w.ComboBoxАнализ_БАК, ind);
    // Picking the person and pressing refresh are two attempts, and each must give its own
    // warning; hence 2 warnings and 2 boxes in all.
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Вера"));
    w.БАКобновить->click();
    EXPECT_EQ(dialogs.texts(QStringLiteral("warning")),
              QStringList(2, QStringLiteral("Не бывает чтобы \"с\" было меньше \"до\" !")));
    EXPECT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(w.Query_БАК->sql(), sqlBefore);
    // Both people are still listed, so the grid shows the whole table as it did after connecting.
    EXPECT_EQ(w.Query_БАК->recordCount(), 2);
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 2"));
    EXPECT_TRUE(w.ГрафикБАК->isHidden());
    EXPECT_EQ(w.ГрафикБАК->chart()->title(), velentor::app::emptyChartHint());
    EXPECT_TRUE(points(w.SeriesГрафБАК).isEmpty());
    EXPECT_EQ(w.БАКmax->text(), QStringLiteral("0"));
    EXPECT_FALSE(w.СохрКартинБАК->isVisible());
    EXPECT_FALSE(w.БАКЭксель->isVisible());

    // The same day at both ends passes and selects that day.
    dialogs.clear();
    w.DateTimePickerБАК_с->setDate(QDate(2023, 1, 6));
    w.DateTimePickerБАК_по->setDate(QDate(2023, 1, 6));
    // Clears the indicator picked above, so the next run is a person view.
    w.ComboBoxАнализ_БАК->setCurrentIndex(-1);
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Олег"));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    // With both ends on 06.01.2023 the row dated at that midnight is found, so either end belongs
    // to the range.
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 1"));
}

TEST_F(Filter, RefreshBeforeAnyPersonIsPickedAsksForOneAndChangesNothing)
{
    createDatabase();
    addRows(QStringLiteral("Таб_БАК"), {{QStringLiteral("Вера"), day(2023, 1, 5), QStringLiteral("ж"), {}}});
    addRows(QStringLiteral("Таб_Ден"), {{QStringLiteral("Вера"), day(2023, 1, 5), QString(), {}}});
    auto& w = connectWindow();
    dialogs.clear();
    const QString sqlBefore = w.Query_БАК->sql();
    // No name has been picked since the window connected, so the refresh has nobody to filter by.
    // The same answer is expected from a laboratory kind and from densitometry, one warning each.
    w.БАКобновить->click();
    w.ДЕНобновить->click();
    EXPECT_EQ(dialogs.texts(QStringLiteral("warning")),
              QStringList(2, QStringLiteral("Выберите имя в списке \"По имени:\".")));
    // The refused refresh must leave the query as it was, still open on the whole table.
    EXPECT_EQ(w.Query_БАК->sql(), sqlBefore);
    EXPECT_TRUE(w.ГрафикБАК->isHidden());
    EXPECT_FALSE(w.СохрКартинБАК->isVisible());
}

TEST_F(Filter, APickedNameSelectsExactlyThatPersonWithQuotesAndWildcardCharactersTakenLiterally)
{
    createDatabase();
    // The names come in pairs that a pattern search would mix up: "100%" as a pattern also takes
    // "1000", "a_b" also takes "axb", and "Анна" as a prefix takes two more people. The quotes and
    // the backslash would break a statement or change its meaning if the name were pasted in
    // unescaped.
    const QStringList names = {QStringLiteral("O'Brien"),      QStringLiteral("Say \"Hi\""), QStringLiteral("100%"),
                               QStringLiteral("1000"),         QStringLiteral("a_b"),        QStringLiteral("axb"),
                               QStringLiteral("Анна"),         QStringLiteral("Анна-Мария"), QStringLiteral("x\\y"),
                               QStringLiteral("Анна Петровна")};
    QList<Row> rows;
    for (const QString& n : names)
        rows.push_back({n, day(2023, 6, 1), QStringLiteral("ж"), {}});
    addRows(QStringLiteral("Таб_ОАК"), rows);
    auto& w = connectWindow();
    struct Case
    {
        QString pick;
        QStringList expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("O'Brien"), {QStringLiteral("O'Brien")}},
        {QStringLiteral("Say \"Hi\""), {QStringLiteral("Say \"Hi\"")}},
        {QStringLiteral("100%"), {QStringLiteral("100%")}},
        {QStringLiteral("1000"), {QStringLiteral("1000")}},
        {QStringLiteral("a_b"), {QStringLiteral("a_b")}},
        {QStringLiteral("Анна"), {QStringLiteral("Анна")}},
        {QStringLiteral("Анна Петровна"), {QStringLiteral("Анна Петровна")}},
        {QStringLiteral("x\\y"), {QStringLiteral("x\\y")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick.toStdString());
        // The picks follow one another in the same window, so each run must replace the result of
        // the one before. No indicator is picked, which is why the Имя column is there to read.
        pickPerson(w.ComboBoxИмя_ОАК, c.pick);
        QStringList got = columnValues(*w.Query_ОАК, QStringLiteral("Имя"));
        // All rows have the same date, so their order says nothing; sorting keeps the comparison
        // independent of it.
        got.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(got, expected);
    }
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(Filter, ResetBringsBackTheWholeTableAndKeepsTheChart)
{
    createDatabase();
    const QString ind = bak0();
    addRows(QStringLiteral("Таб_БАК"), {{QStringLiteral("Вера"), day(2023, 1, 5), QStringLiteral("ж"), {{ind, 5.0}}},
                                        {QStringLiteral("Олег"), day(2023, 1, 6), QStringLiteral("м"), {{ind, 6.0}}},
                                        {QStringLiteral("Олег"), day(2020, 1, 6), QStringLiteral("м"), {{ind, 6.0}}}});
    auto& w = connectWindow();
    pickIndicator(w.ComboBoxАнализ_БАК, ind);
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Вера"));
    // Taken after the filter run, so it names the indicator and Вера; the reset must not change
    // it.
    const QString title = w.ГрафикБАК->chart()->title();
    w.СброситьФильтрБАК->click();
    EXPECT_EQ(w.Query_БАК->fieldCount(), store::standardschema::columnNames(QStringLiteral("Таб_БАК")).size());
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 3"));
    // The whole table comes back in date order, with the row of 2020 first although it was added
    // last.
    EXPECT_EQ(columnValues(*w.Query_БАК, QStringLiteral("Имя")),
              (QStringList{QStringLiteral("Олег"), QStringLiteral("Вера"), QStringLiteral("Олег")}));
    EXPECT_TRUE(w.DBGТаблицаБАК->isColumnHidden(0));
    EXPECT_EQ(w.DBGТаблицаБАК->columnWidth(2), 110);
    EXPECT_EQ(w.ГрафикБАК->chart()->title(), title);
    // The chart still holds Вера's single point while the table lists three rows again: the reset
    // concerns the table only.
    EXPECT_EQ(points(w.SeriesГрафБАК).size(), 1);
    EXPECT_EQ(w.ComboBoxАнализ_БАК->currentText(), ind);
}

// ---- densitometry ----

class Densitometry : public velentor::testing::AnalysisFixture
{
};

TEST_F(Densitometry, TScoreIndicatorGetsTheThreeLinesOverTheResultsDates)
{
    createDatabase();
    const QString t = QStringLiteral("Позв_L1_YA_Тпоказатель");
    QString other;
    // Takes the first indicator that is not a T-score, to have one for which no lines may be
    // drawn.
    for (const QString& i : indicators(QStringLiteral("Таб_Ден")))
        if (!store::schema::isTScoreColumn(i) && other.isEmpty())
            other = i;
    ASSERT_FALSE(other.isEmpty());
    addRows(QStringLiteral("Таб_Ден"),
            {
                {QStringLiteral("Галина"), day(2022, 10, 1), QString(), {{t, -1.5}, {other, 0.9}}},
                {QStringLiteral("Галина"), day(2023, 10, 1), QString(), {{t, 0.0}}},
                {QStringLiteral("Галина"), day(2024, 10, 1), QString(), {}},
                {QStringLiteral("Галина"), day(2025, 10, 1), QString(), {{t, -2.75}}},
                {QStringLiteral("Ирина"), day(2025, 10, 1), QString(), {{t, 1.0}}},
            });
    auto& w = connectWindow();
    pickIndicator(w.ComboBoxПокзатель_Ден, t);
    pickPerson(w.ComboBoxИмя_Ден, QStringLiteral("Галина"));

    store::Query& q = *w.QueryДен;
    // Densitometry lists the date and the indicator without the sex, so two columns where the
    // laboratory kinds have three.
    EXPECT_EQ(q.fieldNames(), (QStringList{QStringLiteral("Дата"), t}));
    EXPECT_EQ(w.ТаблицаДен->columnWidth(0), 250);
    EXPECT_EQ(w.ТаблицаДен->columnWidth(1), 250);
    EXPECT_FALSE(w.ТаблицаДен->isColumnHidden(0));
    EXPECT_EQ(w.ВсегоЗапДен->text(), QStringLiteral("Всего записей: 4"));
    EXPECT_EQ(w.ГрафДен->chart()->title(), QStringLiteral("График денситометрии: ") + t + QStringLiteral(" от Галина"));
    // Of four rows two give points: the 0,0 and the empty cell are skipped here just as for the
    // laboratory kinds.
    EXPECT_EQ(points(w.SeriesГрафДен), (QList<QPointF>{{x(day(2022, 10, 1)), -1.5}, {x(day(2025, 10, 1)), -2.75}}));
    const QDateTime last = day(2025, 10, 1), first = day(2022, 10, 1);
    // The lines run backwards, from the last date to the first, so the order of the points matters
    // in this comparison. They span the rows of the result, with or without a value.
    EXPECT_EQ(points(w.SeriesНорма), (QList<QPointF>{{x(last), 2.5}, {x(first), 2.5}}));
    EXPECT_EQ(points(w.SeriesОстеопения), (QList<QPointF>{{x(last), -1.0}, {x(first), -1.0}}));
    EXPECT_EQ(points(w.SeriesОстеопороз), (QList<QPointF>{{x(last), -2.5}, {x(first), -2.5}}));
    // Drawing the lines ends on the first row, whereas a laboratory run ends on the last one.
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_FALSE(w.ГрафДен->isHidden());

    // Another indicator: the lines of the earlier one go.
    pickIndicator(w.ComboBoxПокзатель_Ден, other);
    w.ДЕНобновить->click();
    // Only the row of 2022 has a value for this indicator, so one point is left and the three
    // lines are gone.
    EXPECT_EQ(points(w.SeriesГрафДен), (QList<QPointF>{{x(first), 0.9}}));
    EXPECT_TRUE(points(w.SeriesНорма).isEmpty());
    EXPECT_TRUE(points(w.SeriesОстеопения).isEmpty());
    EXPECT_TRUE(points(w.SeriesОстеопороз).isEmpty());

    // No rows: nothing to span, no lines.
    pickIndicator(w.ComboBoxПокзатель_Ден, t);
    // Later than Галина's rows. An empty result passes here without a message, unlike the band
    // button of the laboratory kinds, which reports an error when there are no rows.
    w.DateTimePickerДен_с->setDate(QDate(2026, 1, 1));
    w.ДЕНобновить->click();
    EXPECT_EQ(w.ВсегоЗапДен->text(), QStringLiteral("Всего записей: 0"));
    EXPECT_TRUE(points(w.SeriesГрафДен).isEmpty());
    EXPECT_TRUE(points(w.SeriesНорма).isEmpty());
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(Densitometry, PersonViewAndResetKeepTheChart)
{
    createDatabase();
    const QString t = QStringLiteral("Позв_L2_AM_Тпоказатель");
    addRows(QStringLiteral("Таб_Ден"), {{QStringLiteral("Галина"), day(2022, 10, 1), QString(), {{t, -1.5}}},
                                        {QStringLiteral("Галина Петровна"), day(2023, 10, 1), QString(), {{t, -1.0}}},
                                        {QStringLiteral("Ирина"), day(2025, 10, 1), QString(), {{t, 1.0}}}});
    auto& w = connectWindow();
    pickIndicator(w.ComboBoxПокзатель_Ден, t);
    // The first run charts the T-score and draws its lines, so there is something for the next two
    // steps to keep.
    pickPerson(w.ComboBoxИмя_Ден, QStringLiteral("Галина"));
    ASSERT_EQ(points(w.SeriesНорма).size(), 2);
    const QString title = w.ГрафДен->chart()->title();

    // With the indicator cleared, the refresh repeats the run for the same person as a person
    // view, which must leave the chart of the former run in place.
    w.ComboBoxПокзатель_Ден->setCurrentIndex(-1);
    w.ДЕНобновить->click();
    EXPECT_EQ(w.QueryДен->fieldCount(), store::standardschema::columnNames(QStringLiteral("Таб_Ден")).size());
    // «Галина Петровна» is another person: her rows are neither listed nor charted with Галина's.
    EXPECT_EQ(w.ВсегоЗапДен->text(), QStringLiteral("Всего записей: 1"));
    EXPECT_EQ(columnValues(*w.QueryДен, QStringLiteral("Имя")), QStringList{QStringLiteral("Галина")});
    EXPECT_TRUE(w.ТаблицаДен->isColumnHidden(0));
    EXPECT_EQ(w.ТаблицаДен->columnWidth(6), 310);
    EXPECT_EQ(w.ГрафДен->chart()->title(), title);
    // The point comes from the earlier run; the person view has replaced the rows under it but not
    // the series.
    EXPECT_EQ(points(w.SeriesГрафДен), (QList<QPointF>{{x(day(2022, 10, 1)), -1.5}}));

    w.СброситьФильтрДен->click();
    EXPECT_EQ(w.ВсегоЗапДен->text(), QStringLiteral("Всего записей: 3"));
    EXPECT_EQ(w.QueryДен->recordCount(), 3);
    EXPECT_EQ(w.ГрафДен->chart()->title(), title);
    // After a person view and a reset the T-score lines are still there: neither step clears the
    // chart, only a run with an indicator draws it anew.
    EXPECT_EQ(points(w.SeriesНорма).size(), 2);
}

} // namespace
