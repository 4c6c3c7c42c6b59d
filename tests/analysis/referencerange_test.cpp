// Out-of-range judgement on reference tables of every shape a family's file may have, including ones our own
// tools did not write: duplicate labels, Latin letters in labels, text bounds, empty and 0 bounds.
#include "analysis/referencerange.h"

#include "store/connection.h"
#include "store/standardschema.h"
#include "store/statement.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace velentor::analysis::test {
namespace {

using store::Connection;

// Every test opens a new database file in a directory of its own, with no table in it. A test
// makes the reference table itself, through makeTable(), createAll() or a CREATE TABLE, so "no
// table at all" is a state that can be tested too.
class ReferenceRangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default locale belongs to the whole process and is not put back here, so it stays
        // Russian for whatever runs afterwards in the same process.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test goes on with
        // a database that was never opened.
        ASSERT_TRUE(m_dir.isValid());
        m_db.open(m_dir.filePath(QStringLiteral("ref.db")), QString(), Connection::OpenMode::CreateIfMissing);
    }

    // A reference table with free-form rows: label, then one cell per column (NULL for an invalid QVariant).
    void makeTable(const QStringList& columns, const QList<QVariantList>& rows)
    {
        // The row labels live in the column Пол, beside one REAL column per indicator. REAL is
        // only an affinity in SQLite: text that reads as a number, such as "5.0", is stored as
        // 5.0, while "abc" stays text. That is how a bound nobody can read gets into the table.
        QStringList decl = {QStringLiteral("Код INTEGER PRIMARY KEY AUTOINCREMENT"), QStringLiteral("Пол TEXT")};
        for (const QString& c : columns)
            decl << store::quoteIdentifier(c) + QStringLiteral(" REAL");
        m_db.exec(QStringLiteral("CREATE TABLE Таб_рефЗначБАК (%1)").arg(decl.join(QLatin1Char(','))));
        // The names follow the order of the cells in a row: label first, then the indicators as
        // given. Код is left out, so SQLite numbers the rows in the order of the list, and the
        // test of duplicates depends on that order.
        QStringList names = {QStringLiteral("Пол")};
        for (const QString& c : columns)
            names << store::quoteIdentifier(c);
        for (const QVariantList& row : rows) {
            // One "?" per name: a single indicator gives "?,?". Both texts go into one arg() call,
            // which replaces the markers in a single pass, so a "%2" inside a column name would
            // not be expanded again.
            store::Statement st(m_db, QStringLiteral("INSERT INTO Таб_рефЗначБАК (%1) VALUES (%2)")
                                          .arg(names.join(QLatin1Char(',')),
                                               QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))));
            // Parameters count from 1 and list cells from 0, hence i + 1. A row may hold at most
            // names.size() cells; in a shorter one the parameters left unbound are NULL in SQLite.
            for (int i = 0; i < row.size(); ++i)
                st.bind(i + 1, row.at(i));
            st.step();
        }
    }

    // Reads the table anew on each call, so a test that changes the rows calls it again to see the
    // change.
    ReferenceRanges load() { return ReferenceRanges::load(m_db, QStringLiteral("Таб_рефЗначБАК")); }

    // Keep the directory declared before the connection: members are destroyed in reverse order,
    // so the database is closed before its directory is deleted.
    QTemporaryDir m_dir;
    Connection m_db;
};

struct Case
{
    // Names the case in the failure message; the loop has no other trace of which row failed.
    const char* what;
    double value;
    const char* sex;
    RangeFlag flag;
    // The whole text, compared exactly; empty for the cases that are not flagged.
    const char* toolTip;
};

TEST_F(ReferenceRangeTest, ValuesAreJudgedAgainstTheirRowsSexBounds)
{
    // Men 3,5..5,5, women 3..5 (women's max given as text with a point, as another tool might write it).
    makeTable({QStringLiteral("Глюкоза")}, {{QStringLiteral("Мmin"), 3.5},
                                            {QStringLiteral("Мmax"), 5.5},
                                            {QStringLiteral("Жmin"), 3},
                                            {QStringLiteral("Жmax"), QStringLiteral("5.0")}});
    const ReferenceRanges ranges = load();
    // The bounds belong to the range: 5,5 against a max of 5,5 is not flagged, 6,1 is. Only an
    // exact 0 counts as not measured, since −1 is still below 3,5. The cases with a wrong sex use
    // 6,1 or 2,5, which would be flagged for a man or a woman, so None there shows that the sex
    // was refused and not that the value was in range.
    const Case cases[] = {
        {"man above", 6.1, "м", RangeFlag::Above, "выше нормы (макс. 5,5)"},
        {"man below", 3.4, "м", RangeFlag::Below, "ниже нормы (мин. 3,5)"},
        {"man on the max", 5.5, "м", RangeFlag::None, ""},
        {"man on the min", 3.5, "м", RangeFlag::None, ""},
        {"woman within the men's excess", 5.2, "ж", RangeFlag::Above, "выше нормы (макс. 5)"},
        {"woman inside", 3.2, "ж", RangeFlag::None, ""},
        {"upper-case М is no sex", 6.1, "М", RangeFlag::None, ""},
        {"upper-case Ж is no sex", 2.5, "Ж", RangeFlag::None, ""},
        {"sex with blanks is no sex", 6.1, " м ", RangeFlag::None, ""},
        {"sex with a trailing blank is no sex", 2.5, "ж ", RangeFlag::None, ""},
        {"Latin m is no sex", 6.1, "m", RangeFlag::None, ""},
        {"empty sex", 6.1, "", RangeFlag::None, ""},
        {"other text", 6.1, "муж", RangeFlag::None, ""},
        {"0 is not measured", 0, "м", RangeFlag::None, ""},
        {"negative below", -1, "м", RangeFlag::Below, "ниже нормы (мин. 3,5)"},
        {"NaN", std::nan(""), "м", RangeFlag::None, ""},
    };
    for (const Case& c : cases) {
        const RangeJudgement j = ranges.judge(QStringLiteral("Глюкоза"), QString::fromUtf8(c.sex), c.value);
        EXPECT_EQ(j.flag, c.flag) << c.what;
        EXPECT_EQ(j.toolTip, QString::fromUtf8(c.toolTip)) << c.what;
        // isFlagged() has to agree with the flag in each case, because other tests ask only
        // isFlagged().
        EXPECT_EQ(j.isFlagged(), c.flag != RangeFlag::None) << c.what;
    }
}

TEST_F(ReferenceRangeTest, EmptyAndZeroBoundsFlagNothingOnTheirSide)
{
    // Мmin empty, Мmax 0 (the program's empty), Жmin 0, Жmax 7; an unreadable text bound is no bound either.
    makeTable({QStringLiteral("АЛТ"), QStringLiteral("АСТ")},
              {{QStringLiteral("Мmin"), QVariant(), QStringLiteral("abc")},
               {QStringLiteral("Мmax"), 0.0, 40},
               {QStringLiteral("Жmin"), 0.0, 10},
               {QStringLiteral("Жmax"), 7, QVariant()}});
    const ReferenceRanges ranges = load();
    EXPECT_FALSE(ranges.judge(QStringLiteral("АЛТ"), QStringLiteral("м"), 1000).isFlagged());
    EXPECT_FALSE(ranges.judge(QStringLiteral("АЛТ"), QStringLiteral("м"), 0.001).isFlagged());
    // An empty cell and a 0 both come out as no bound, so the men's АЛТ has neither side, and
    // neither 1000 nor 0,001 can break it.
    EXPECT_TRUE(ranges.bounds(QStringLiteral("АЛТ"), Sex::Man).isEmpty());
    EXPECT_FALSE(ranges.judge(QStringLiteral("АЛТ"), QStringLiteral("ж"), 0.5).isFlagged());
    // The 0 in Жmin switches off the lower side only: 7,5 is still above the women's max of 7.
    EXPECT_EQ(ranges.judge(QStringLiteral("АЛТ"), QStringLiteral("ж"), 7.5).flag, RangeFlag::Above);
    // The men's min is "abc" here. The other side of the same indicator goes on working, as 41
    // against 40 shows on the next line.
    EXPECT_FALSE(ranges.judge(QStringLiteral("АСТ"), QStringLiteral("м"), 1).isFlagged());
    EXPECT_EQ(ranges.judge(QStringLiteral("АСТ"), QStringLiteral("м"), 41).flag, RangeFlag::Above);
    EXPECT_EQ(ranges.judge(QStringLiteral("АСТ"), QStringLiteral("ж"), 9).flag, RangeFlag::Below);
    // The women's max is NULL, so no value is too high, while 9 against the min of 10 was flagged
    // just above.
    EXPECT_FALSE(ranges.judge(QStringLiteral("АСТ"), QStringLiteral("ж"), 1e9).isFlagged());
}

TEST_F(ReferenceRangeTest, TheFirstRowOfADuplicatedLabelWinsAndMisspeltLabelsAreNotFound)
{
    makeTable({QStringLiteral("Мочевина")}, {{QStringLiteral("Мmax"), 8},
                                             {QStringLiteral("Мmax"), 100},          // a later duplicate: ignored
                                             {QStringLiteral("Mmin"), 2},            // Latin M: not the men's min
                                             {QStringLiteral("Жmax "), 6},           // trailing blank: not found
                                             {QStringLiteral("жmin"), 1},            // lower-case ж: not found
                                             {QVariant(), 5},                        // no label at all
                                             {QStringLiteral("Жmin"), QVariant()}}); // found, but empty
    const ReferenceRanges ranges = load();
    // Comparing the optional with 8.0 also proves it has a value, since an empty optional equals
    // no number.
    EXPECT_EQ(ranges.bounds(QStringLiteral("Мочевина"), Sex::Man).max, 8.0);
    EXPECT_FALSE(ranges.bounds(QStringLiteral("Мочевина"), Sex::Man).min.has_value());
    // None of the three women's rows gives a bound: two labels are not matched, and the row that
    // is matched holds NULL.
    EXPECT_TRUE(ranges.bounds(QStringLiteral("Мочевина"), Sex::Woman).isEmpty());
    // 9 lies between the two men's maxima, above 8 and below 100, so it is flagged only when the
    // first row is the one used.
    EXPECT_EQ(ranges.judge(QStringLiteral("Мочевина"), QStringLiteral("м"), 9).toolTip,
              QStringLiteral("выше нормы (макс. 8)"));
    // 1 is below the 2 in the row labelled with a Latin M; a flag here would mean that this label
    // had been taken for the men's min.
    EXPECT_FALSE(ranges.judge(QStringLiteral("Мочевина"), QStringLiteral("м"), 1).isFlagged());
}

TEST_F(ReferenceRangeTest, IndicatorsAreMatchedByTheirExactColumnName)
{
    // As the reference boxes look them up: a column spelt with a Latin "C" is another indicator.
    makeTable({QStringLiteral("Общий_белок"), QStringLiteral("CРБ")},
              {{QStringLiteral("Мmin"), 60, 0.1}, {QStringLiteral("Мmax"), 80, 5}});
    const ReferenceRanges ranges = load();
    EXPECT_EQ(ranges.judge(QStringLiteral("Общий_белок"), QStringLiteral("м"), 90).flag, RangeFlag::Above);
    // A blank for the underscore, or a small first letter, makes another name. The value 90 is
    // above the max of 80, so only the failed lookup can keep it unflagged.
    EXPECT_FALSE(ranges.judge(QStringLiteral("Общий белок"), QStringLiteral("м"), 90).isFlagged());
    EXPECT_FALSE(ranges.judge(QStringLiteral("общий_белок"), QStringLiteral("м"), 90).isFlagged());
    EXPECT_FALSE(ranges.judge(QStringLiteral("СРБ"), QStringLiteral("м"), 90).isFlagged()); // Cyrillic С
    // The same Latin spelling as in the table finds its max of 5, and 9 is above it.
    EXPECT_EQ(ranges.judge(QStringLiteral("CРБ"), QStringLiteral("м"), 9).flag, RangeFlag::Above);
    EXPECT_FALSE(ranges.judge(QStringLiteral("Нет_такого"), QStringLiteral("м"), 9).isFlagged());
}

TEST_F(ReferenceRangeTest, MissingTablesAndColumnsGiveNoFlagsInsteadOfFailing)
{
    // The database is still empty at this point, so the table does not exist.
    EXPECT_TRUE(load().isEmpty());
    EXPECT_TRUE(ReferenceRanges::forAnalysisTable(m_db, QStringLiteral("Таб_Ден")).isEmpty());
    // Now the table exists but has Метка where the labels are looked for in Пол. A value of 10
    // would be above the stored 5,5 if the row could be found by its label.
    m_db.exec(QStringLiteral("CREATE TABLE Таб_рефЗначБАК (Код INTEGER PRIMARY KEY, Метка TEXT, Глюкоза REAL)"));
    m_db.exec(QStringLiteral("INSERT INTO Таб_рефЗначБАК (Метка, Глюкоза) VALUES ('Мmax', 5.5)"));
    const ReferenceRanges ranges = load();
    EXPECT_TRUE(ranges.isEmpty());
    EXPECT_FALSE(ranges.judge(QStringLiteral("Глюкоза"), QStringLiteral("м"), 10).isFlagged());
}

TEST_F(ReferenceRangeTest, TheStandardTablesFlagTheirOwnTypicalRanges)
{
    store::standardschema::createAll(m_db);
    const auto& list = store::standardschema::indicatorRanges(QStringLiteral("Таб_ОАК"));
    const ReferenceRanges ranges = ReferenceRanges::forAnalysisTable(m_db, QStringLiteral("Таб_ОАК"));
    int checked = 0;
    for (const auto& i : list) {
        // An indicator without a men's max, or with 0 for it, can never be flagged above, so it
        // has nothing to check here.
        if (std::isnan(i.menMax) || i.menMax == 0)
            continue;
        // One and a half times a positive max must be above it, while the max itself must pass,
        // the bound being part of the range.
        EXPECT_EQ(ranges.judge(i.name, QStringLiteral("м"), i.menMax * 1.5).flag, RangeFlag::Above)
            << i.name.toStdString();
        EXPECT_FALSE(ranges.judge(i.name, QStringLiteral("м"), i.menMax).isFlagged()) << i.name.toStdString();
        ++checked;
    }
    // Without this count the test would pass on an empty list or on one where each indicator was
    // skipped; at least six must have been judged.
    EXPECT_GT(checked, 5);
}

TEST_F(ReferenceRangeTest, TheRowOfUnitsNamesEachIndicatorsUnit)
{
    const QStringList columns = {QStringLiteral("Глюкоза"), QStringLiteral("АЛТ"), QStringLiteral("СОЭ")};
    // The label of the units has blanks around it and is still recognised, unlike the labels of
    // the bounds, which must match exactly.
    makeTable(columns, {{QStringLiteral("Мmin"), 3.9, 0, 2},
                        {QStringLiteral("Мmax"), 6.1, 41, 15},
                        {QStringLiteral(" ед. изм. "), QStringLiteral("ммоль/л"), QStringLiteral("Ед/л"), 7},
                        {QStringLiteral("Единицы"), QStringLiteral("не эта"), QVariant(), QVariant()}});
    const ReferenceRanges ranges = load();
    EXPECT_EQ(ranges.unit(QStringLiteral("Глюкоза")), QStringLiteral("ммоль/л"));
    EXPECT_EQ(ranges.unit(QStringLiteral("АЛТ")), QStringLiteral("Ед/л"));
    // A number is no unit, and the first row of units is the one read.
    EXPECT_EQ(ranges.unit(QStringLiteral("СОЭ")), QString());
    // The row of units is no bound.
    EXPECT_EQ(ranges.bounds(QStringLiteral("Глюкоза"), Sex::Man).max, 6.1);

    // Leaves only the men's max, so both rows of units are gone. The unit is then an empty text,
    // not an error.
    m_db.exec(QStringLiteral("DELETE FROM Таб_рефЗначБАК WHERE Пол <> 'Мmax'"));
    EXPECT_EQ(load().unit(QStringLiteral("Глюкоза")), QString());
}

TEST(TScore, ClassesFollowTheClassificationLines)
{
    const struct
    {
        // The two limits fall on different sides: −1,0 is still normal and −1,01 is osteopenia,
        // but −2,5 itself is already osteoporosis and −2,49 is not yet.
        double t;
        RangeFlag flag;
    } cases[] = {{1.2, RangeFlag::None},         {-1.0, RangeFlag::None},         {-1.01, RangeFlag::Osteopenia},
                 {-2.49, RangeFlag::Osteopenia}, {-2.5, RangeFlag::Osteoporosis}, {-3.7, RangeFlag::Osteoporosis},
                 {0.0, RangeFlag::None}};
    for (const auto& c : cases)
        EXPECT_EQ(judgeTScore(c.t).flag, c.flag) << c.t;
    // The minus in these texts is the typographic sign, not the hyphen of the keyboard; the
    // comparison is exact, so the two cannot be exchanged.
    EXPECT_EQ(judgeTScore(-1.5).toolTip, QStringLiteral("ниже нормы (остеопения: T < −1)"));
    EXPECT_EQ(judgeTScore(-3).toolTip, QStringLiteral("ниже нормы (остеопороз: T ≤ −2,5)"));
    // An empty set of ranges shows that the T-score lines need no reference table: −2,6 is
    // classified by the column's name alone. The Z-score column below gets the same value and
    // stays unflagged.
    const ReferenceRanges none;
    EXPECT_EQ(judgeAnalysisValue(none, QStringLiteral("Таб_Ден"), QStringLiteral("Позв_L1_YA_Тпоказатель"),
                                 QStringLiteral("ж"), -2.6)
                  .flag,
              RangeFlag::Osteoporosis);
    // Only the thirteen T-score columns, compared exactly, are classified.
    EXPECT_FALSE(judgeAnalysisValue(none, QStringLiteral("Таб_Ден"), QStringLiteral("Позв_L1_YA_Zпоказатель"),
                                    QStringLiteral("ж"), -2.6)
                     .isFlagged());
}

TEST(RussianNumber, DecimalCommaShortestForm)
{
    // The result is the shortest text that gives the number back, so 0,1 has no tail of digits,
    // and 12000 has neither a group separator nor an exponent.
    EXPECT_EQ(russianNumber(5.5), QStringLiteral("5,5"));
    EXPECT_EQ(russianNumber(0.1), QStringLiteral("0,1"));
    EXPECT_EQ(russianNumber(12000), QStringLiteral("12000"));
    EXPECT_EQ(russianNumber(-2.5), QStringLiteral("-2,5"));
}

} // namespace
} // namespace velentor::analysis::test
