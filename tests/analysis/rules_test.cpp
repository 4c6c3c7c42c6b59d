// The analysis rules on the store alone, without a window.
#include "rulesfixture.h"

#include "analysis/densitometry.h"
#include "analysis/filter.h"
#include "analysis/labkind.h"
#include "analysis/referencevalues.h"
#include "analysis/search.h"
#include "analysis/zerofill.h"
#include "store/schema.h"
#include "store/storeerror.h"

namespace {
namespace analysis = velentor::analysis;
namespace store = velentor::store;
using velentor::testing::RulesFixture;

// Collects one column as the displayed text, so dates and numbers are compared in their Russian
// form. Rows count from 0 here, whereas setRecNo() and recNo() count from 1.
QStringList column(store::Query& q, const QString& name)
{
    QStringList out;
    const int f = q.fieldIndex(name);
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.cellText(r, f);
    return out;
}

TEST(SearchStep, WalksTheMatchesThenPastTheEndAndGoesOnAfterAHandPick)
{
    const QStringList items = {QStringLiteral("Альфа"), QStringLiteral("Бета1"), QStringLiteral("Гамма"),
                               QStringLiteral("Бета2"), QStringLiteral("Дельта")};
    bool found = false;
    int pastEnd = -1;
    int shown = -1;
    // The first two presses stop at the matches, 1 and 3. The third finds nothing further and goes
    // to the last item, 4; the fourth leaves the list at −1, and the fifth stays there.
    const int expected[] = {1, 3, 4, -1, -1};
    for (int press = 0; press < 5; ++press) {
        // The found flag and the past-the-end position are carried from press to press, and the
        // item shown is fed back in as the next starting point. Starting each press with fresh
        // values would lose the walk past the end.
        shown = analysis::stepSearch(items, shown, QStringLiteral("Бета"), {found, pastEnd});
        EXPECT_EQ(shown, expected[press]) << "press " << press + 1;
    }
    EXPECT_TRUE(found);
    // Item 0 stands for one picked by hand after the search had run out. The state still says
    // "past the end", yet the search starts again from the pick and finds item 1.
    EXPECT_EQ(analysis::stepSearch(items, 0, QStringLiteral("Бета"), {found, pastEnd}), 1);
}

TEST(SearchStep, NothingFoundYetLeavesTheLastItemAndAnEmptyListAsItWas)
{
    // Both ends would match "Бета", so stopping at 2 is no accident of the list: it is the last
    // item, shown because nothing was found.
    const QStringList items = {QStringLiteral("Бета0"), QStringLiteral("X"), QStringLiteral("Бета9")};
    bool found = false;
    int pastEnd = -1;
    // Case matters, and an empty text matches nothing.
    for (const QString& text : {QString(), QStringLiteral("бета")}) {
        EXPECT_EQ(analysis::stepSearch(items, -1, text, {found, pastEnd}), 2);
        EXPECT_FALSE(found);
    }
    // With no items there is no last one to show, so the result stays −1.
    EXPECT_EQ(analysis::stepSearch({}, -1, QStringLiteral("Бета"), {found, pastEnd}), -1);
}

TEST(FilterRules, DaysAreWholeAndAToDateBeforeTheFromDateIsRefused)
{
    // The refusal is an empty optional, which the caller must test before using the days.
    EXPECT_FALSE(analysis::dayRange(QDate(2024, 3, 2), QDate(2024, 3, 1)));
    const auto same = analysis::dayRange(QDate(2024, 3, 2), QDate(2024, 3, 2));
    ASSERT_TRUE(same);
    // One and the same day is a valid range with equal ends. The ends are whole serial numbers, so
    // they stand for midnight: a row dated exactly at the to-date is in, one timed later on that
    // day is out.
    EXPECT_EQ(same->from, same->to);
    EXPECT_EQ(same->from, static_cast<int>(store::dayserial::fromDate(QDate(2024, 3, 2))));
}

class FilterOnStore : public RulesFixture
{
protected:
    void add(const QString& table, const QString& name, double date, const QString& sex, const QString& indicator,
             const QVariant& value)
    {
        // The row goes in through the query's own insert and post, not through SQL, so a field
        // that is not set stays without a value. The query must be open before insert(), and
        // nothing is written until post().
        store::Query q(db, QStringLiteral("add"));
        q.addSql(QStringLiteral("SELECT * FROM ") + table);
        q.open();
        q.insert();
        if (!name.isNull()) // a null name leaves the cell without a value
            q.fieldByName(QStringLiteral("Имя")).setValue(name);
        q.fieldByName(QStringLiteral("Дата")).setValue(date);
        if (!sex.isNull())
            q.fieldByName(QStringLiteral("Пол")).setValue(sex);
        // Set in every call, unlike the name and the sex; an invalid QVariant stands for an empty
        // cell.
        q.fieldByName(indicator).setValue(value);
        q.post();
    }
};

TEST_F(FilterOnStore, ExactPersonAndWholeDaysPickTheRowsInDateOrderAndTheirPointsSkipZeros)
{
    const QString t = QStringLiteral("Таб_БАК");
    const QString glucose = store::standardschema::indicators(t).at(0);
    add(t, QStringLiteral("Анна"), serial(2024, 5, 1), QStringLiteral("ж"), glucose, 5.5);
    add(t, QStringLiteral("Анна Петровна"), serial(2024, 4, 1), QStringLiteral("ж"), glucose, 8.0); // another person
    add(t, QStringLiteral("анна"), serial(2023, 3, 1), QStringLiteral("ж"), glucose, 3.0);          // another entry
    add(t, QStringLiteral("Анна"), serial(2023, 1, 1), QStringLiteral("ж"), glucose, 0);
    add(t, QStringLiteral("Анна"), serial(2023, 6, 1) + 0.5, QStringLiteral("ж"), glucose, QVariant());
    add(t, QStringLiteral("Анна"), serial(2022, 1, 1), QStringLiteral("ж"), glucose, 4.0); // before the days
    add(t, QStringLiteral("Жанна"), serial(2023, 2, 1), QStringLiteral("ж"), glucose, 9.0);
    add(t, QString(), serial(2023, 2, 2), QStringLiteral("м"), glucose, 7.0);
    add(t, QStringLiteral(""), serial(2023, 2, 3), QStringLiteral("м"), glucose, 7.5);

    store::Query q(db, QStringLiteral("q"));
    const auto days = analysis::dayRange(QDate(2023, 1, 1), QDate(2024, 5, 1));
    ASSERT_TRUE(days);
    // The name has to pass admittedColumn() first, because what comes back is already quoted and
    // goes into the SELECT as text.
    const QString admitted = analysis::admittedColumn(db, t, glucose);
    analysis::openFiltered(q, analysis::labIndicatorColumns(admitted), t, QStringLiteral("Анна"), *days);
    EXPECT_EQ(q.fieldCount(), 3);
    // Three of Анна's four rows remain: 2022 is before the days, the row at noon is inside them,
    // and the one on the to-date itself is included. They were added in another order, so the
    // sorting is tested as well.
    EXPECT_EQ(column(q, QStringLiteral("Дата")),
              (QStringList{QStringLiteral("01.01.2023"), QStringLiteral("01.06.2023 12:00:00"),
                           QStringLiteral("01.05.2024")}));
    const QList<QPointF> points = analysis::indicatorPoints(q, glucose);
    // Of the three rows one holds 0 and one holds nothing; only the 5,5 becomes a point.
    EXPECT_EQ(points, (QList<QPointF>{{x(2024, 5, 1), 5.5}}));
    // Collecting the points leaves the query on its last row. This matters to whoever reads the
    // current row next, as the lookup of reference values does for the sex.
    EXPECT_EQ(q.recNo(), q.recordCount());

    // A prefix or another letter case selects nobody; the empty entry selects the rows without a name.
    analysis::openFiltered(q, analysis::personViewColumns(), t, QStringLiteral("Ан"), *days);
    EXPECT_EQ(q.recordCount(), 0);
    analysis::openFiltered(q, analysis::personViewColumns(), t, QStringLiteral("АННА"), *days);
    EXPECT_EQ(q.recordCount(), 0);
    analysis::openFiltered(q, analysis::personViewColumns(), t, QString(), *days);
    // Both nameless rows are found: the one whose name was never set and the one whose name is an
    // empty text.
    EXPECT_EQ(column(q, QStringLiteral("Дата")),
              (QStringList{QStringLiteral("02.02.2023"), QStringLiteral("03.02.2023")}));
}

TEST_F(FilterOnStore, OnlyRealColumnsReachTheStatement)
{
    // A column name cannot be bound as a parameter, so it has to be compared with the columns the
    // table really has before it becomes part of a statement.
    EXPECT_THROW(analysis::admittedColumn(db, QStringLiteral("Таб_БАК"), QStringLiteral("Имя; DROP TABLE Таб_БАК")),
                 store::StoreError);
    const QString quoted = analysis::admittedColumn(db, QStringLiteral("Таб_БАК"), QStringLiteral("Пол"));
    EXPECT_EQ(quoted, QStringLiteral("\"Пол\""));
}

TEST_F(FilterOnStore, ReferenceValuesFollowTheSexOfTheCurrentRowAndTheBandSpansTheDates)
{
    const analysis::LabKind kind = analysis::LabKind::БАК();
    const QString glucose = store::standardschema::indicators(kind.table).at(0);
    add(kind.table, QStringLiteral("Вера"), serial(2023, 3, 2), QStringLiteral("ж"), glucose, 5.0);
    // A sex that is neither "м" nor "ж", to show that the row has no reference values of its own.
    add(kind.table, QStringLiteral("Вера"), serial(2024, 3, 2), QStringLiteral("?"), glucose, 6.0);
    store::Query rows(db, QStringLiteral("rows")), lookup(db, QStringLiteral("lookup"));
    analysis::reopenWhole(rows, kind.fullSql);

    rows.setRecNo(1);
    // The sex comes from the row the query stands on, here "ж", so the women's bounds are read.
    const auto values = analysis::lookupReferenceValues(db, kind, rows, lookup, glucose);
    ASSERT_TRUE(values);
    store::Query ref(db, QStringLiteral("ref"));
    ref.addSql(QStringLiteral("SELECT * FROM Таб_рефЗначБАК WHERE Пол = 'Жmin'"));
    ref.open();
    EXPECT_EQ(values->min, ref.fieldByName(glucose).asString());
    rows.setRecNo(2);
    EXPECT_FALSE(analysis::lookupReferenceValues(db, kind, rows, lookup, glucose)) << "no sex, nothing looked up";
    // Back to the row with a sex: on row 2 the lookup ends before it reaches the column, and the
    // wrong name would go unnoticed.
    rows.setRecNo(1);
    EXPECT_THROW(analysis::lookupReferenceValues(db, kind, rows, lookup, QStringLiteral("нет")), store::StoreError)
        << "a column the reference table lacks";

    // Two points suffice for a level line: the dates of the first and the last row, both at 3,5.
    EXPECT_EQ(analysis::bandLine(rows, 3.5), (QList<QPointF>{{x(2023, 3, 2), 3.5}, {x(2024, 3, 2), 3.5}}));
}

TEST_F(FilterOnStore, TScoreLinesSpanTheResultOnlyForTScoreColumns)
{
    const QString t = QStringLiteral("Таб_Ден");
    const QString tScore = QStringLiteral("Позв_L1_YA_Тпоказатель");
    add(t, QStringLiteral("Ольга"), serial(2021, 1, 1), QString(), tScore, -1.2);
    add(t, QStringLiteral("Ольга"), serial(2025, 1, 1), QString(), tScore, -1.5);
    store::Query q(db, QStringLiteral("q"));
    analysis::reopenWhole(q, analysis::DensitometryKind().fullSql);
    // The lines start from the current row, so it must be the last one for them to span the whole
    // result.
    q.last();
    const analysis::TScoreLines lines = analysis::tScoreLines(q, tScore);
    // The current (last) row first, then the first one.
    EXPECT_EQ(lines.norm, (QList<QPointF>{{x(2025, 1, 1), 2.5}, {x(2021, 1, 1), 2.5}}));
    EXPECT_EQ(lines.osteopenia, (QList<QPointF>{{x(2025, 1, 1), -1.0}, {x(2021, 1, 1), -1.0}}));
    EXPECT_EQ(lines.osteoporosis, (QList<QPointF>{{x(2025, 1, 1), -2.5}, {x(2021, 1, 1), -2.5}}));
    const QString notTScore = store::standardschema::indicators(t).at(0);
    // Guards the next check: if the first indicator became a T-score column, empty lines would no
    // longer be the right answer.
    ASSERT_FALSE(store::schema::isTScoreColumn(notTScore));
    EXPECT_TRUE(analysis::tScoreLines(q, notTScore).norm.isEmpty());
}

TEST_F(FilterOnStore, ZeroFillWritesZeroIntoEveryEmptyIndicatorCellOnly)
{
    const analysis::LabKind kind = analysis::LabKind::ОАМ();
    const QStringList indicators = store::standardschema::indicators(kind.table);
    // Only the second indicator gets a value; the others stay empty for zeroFill() to fill.
    add(kind.table, QStringLiteral("Ира"), serial(2024, 1, 1), QStringLiteral("ж"), indicators.at(1), 7.5);
    store::Query q(db, QStringLiteral("q"));
    analysis::reopenWhole(q, kind.fullSql);
    analysis::zeroFill(q);

    // A second query reads the table again, so the check sees what was stored and not what the
    // first query holds in memory.
    store::Query check(db, QStringLiteral("check"));
    check.addSql(QStringLiteral("SELECT * FROM Таб_ОАМ"));
    check.open();
    EXPECT_EQ(check.fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("Ира"));
    EXPECT_DOUBLE_EQ(check.fieldByName(indicators.at(1)).asFloat(), 7.5);
    for (const QString& name : indicators)
        EXPECT_FALSE(check.fieldByName(name).asString().isEmpty()) << name.toStdString();
    // The filling must not leave a transaction open, or later work on this connection would end up
    // inside it.
    EXPECT_FALSE(db.inTransaction());
}

} // namespace
