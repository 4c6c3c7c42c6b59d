// The chart rules without a chart: date ticks on round dates, and which value labels are drawn.
#include "analysis/chartlabels.h"
#include "analysis/dateticks.h"

#include <gtest/gtest.h>

namespace velentor::analysis::test {
namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

TEST(DateTicks, FallOnRoundDatesChosenBySpan)
{
    struct Case
    {
        const char* what;
        QDate first, last;
        int maxTicks;
        TickUnit unit;
        int step;
        QStringList labels; // checked when given
    };
    const Case cases[] = {
        {"one day", d(2026, 12, 16), d(2026, 12, 16), 10, TickUnit::Day, 1, {"16.12.2026", "17.12.2026"}},
        {"a week", d(2026, 12, 10), d(2026, 12, 16), 10, TickUnit::Day, 1, {}},
        {"a month",
         d(2026, 11, 15),
         d(2026, 12, 17),
         10,
         TickUnit::Day,
         5,
         {"11.11.2026", "16.11.2026", "21.11.2026", "26.11.2026", "01.12.2026", "06.12.2026", "11.12.2026",
          "16.12.2026", "21.12.2026"}},
        {"half a year",
         d(2024, 1, 10),
         d(2024, 6, 10),
         8,
         TickUnit::Month,
         1,
         {"01.2024", "02.2024", "03.2024", "04.2024", "05.2024", "06.2024", "07.2024"}},
        {"two years", d(2023, 2, 14), d(2025, 1, 3), 10, TickUnit::Month, 3, {}},
        {"eight years", d(2019, 3, 1), d(2026, 12, 16), 10, TickUnit::Year, 1, {}},
        {"forty years",
         d(1984, 7, 11),
         d(2026, 12, 16),
         10,
         TickUnit::Year,
         10,
         {"1980", "1990", "2000", "2010", "2020", "2030"}},
        {"forty years, narrow",
         d(1984, 7, 11),
         d(2026, 12, 16),
         4,
         TickUnit::Year,
         20,
         {"1980", "2000", "2020", "2040"}},
        {"over a leap day", d(2024, 2, 27), d(2024, 3, 2), 10, TickUnit::Day, 1, {}},
        {"reversed", d(2026, 12, 16), d(2026, 12, 10), 10, TickUnit::Day, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DateTicks t = roundDateTicks(c.first, c.last, c.maxTicks);
        EXPECT_EQ(t.unit, c.unit);
        EXPECT_EQ(t.step, c.step);
        // An assertion that stops the test, because constFirst and constLast below need a filled
        // list. Two is the least even for a single day, which gets 16.12 and 17.12.
        ASSERT_GE(t.dates.size(), 2);
        EXPECT_LE(t.dates.size(), c.maxTicks);
        // min and max serve the reversed case, where first is later than last and the ticks must
        // still ascend around both.
        EXPECT_LE(t.dates.constFirst(), std::min(c.first, c.last));
        EXPECT_GE(t.dates.constLast(), std::max(c.first, c.last));
        QStringList labels;
        for (qsizetype i = 0; i < t.dates.size(); ++i) {
            const QDate at = t.dates.at(i);
            if (i > 0) {
                EXPECT_LT(t.dates.at(i - 1), at);
            }
            // Month and year labels leave out the day, so a tick off the first of the month would
            // not show in its label.
            if (t.unit != TickUnit::Day) {
                EXPECT_EQ(at.day(), 1) << at.toString().toStdString();
            }
            if (t.unit == TickUnit::Year) {
                EXPECT_EQ(at.month(), 1) << at.toString().toStdString();
                // Ticks sit on multiples of the step rather than counting from the first date:
                // 1984 with a step of 20 starts at 1980.
                EXPECT_EQ(at.year() % t.step, 0);
            }
            labels << tickLabel(at, t.unit);
        }
        if (!c.labels.isEmpty()) {
            EXPECT_EQ(labels, c.labels);
        }
    }
}

// One null date is enough for an empty result, although the other end is valid.
TEST(DateTicks, NoValidDatesGiveNoTicks)
{
    EXPECT_TRUE(roundDateTicks(QDate(), d(2026, 1, 1), 10).dates.isEmpty());
}

// Traced on the six values: 0 and 5 are first and last, 1 holds the highest (9.0), 2 the lowest
// (2.0), 4 is flagged and 3 is left over. An index that qualifies more than once is listed once,
// so a single value, which is first, last, highest and lowest, gives just {0}.
TEST(ValueLabels, ClaimRoomFirstLastHighestLowestFlaggedThenTheRest)
{
    //                            0    1    2    3    4    5
    const QList<double> values = {5.0, 9.0, 2.0, 6.0, 7.0, 5.5};
    const QList<bool> flagged = {false, false, false, false, true, false};
    EXPECT_EQ(labelOrder(values, flagged), (QList<int>{0, 5, 1, 2, 4, 3}));
    EXPECT_EQ(labelOrder({4.0}, {false}), QList<int>{0});
    EXPECT_TRUE(labelOrder({}, {}).isEmpty());
}

TEST(ValueLabels, OnlyThoseThatFitAreDrawn)
{
    const QRectF bounds(0, 0, 100, 100);
    // Boxes 1 and 2 overlap box 0; box 3 lies partly outside; box 4 covers the marker of point 5.
    const QList<QRectF> boxes = {{10, 10, 20, 10}, {20, 12, 20, 10}, {12, 2, 10, 10},
                                 {95, 40, 20, 10}, {50, 50, 20, 10}, {60, 80, 10, 10}};
    const QList<QRectF> markers = {{18, 24, 4, 4}, {28, 26, 4, 4}, {15, 14, 4, 4},
                                   {98, 54, 4, 4}, {58, 64, 4, 4}, {62, 55, 4, 4}};
    // Earlier entries claim their room first. Box 1 covers y 12 to 22 and box 2 y 2 to 12, so they
    // only touch, and box 2 is still turned away.
    const QList<int> order = {1, 0, 2, 3, 4, 5};
    // Box 1 comes first and wins over box 0 and box 2.
    EXPECT_EQ(fittingLabels(boxes, order, bounds, markers, 2), (QList<int>{1, 5}));
    // Without the marker rule box 4 would be drawn.
    EXPECT_EQ(fittingLabels(boxes, order, bounds, {}, 2), (QList<int>{1, 4, 5}));
}

TEST(ValueLabels, NoTwoDrawnBoxesOverlapOnADenseSeries)
{
    QList<QRectF> boxes;
    QList<double> values;
    for (int i = 0; i < 70; ++i) {
        // The remainder runs 0, 4, 8, 1, 5 and so on, so eleven heights repeat between 50 and
        // about 77.3 and neighbours never share one.
        const double y = 50 + 30 * ((i * 37) % 11) / 11.0;
        values << y;
        // Boxes are 24 wide but 10 apart, so each overlaps the next two sideways and only a
        // difference in height can keep them clear.
        boxes << QRectF(i * 10.0 - 12, 200 - y - 30, 24, 16);
    }
    // The bounds reach from -20 to 720 because box 0 starts at -12 and box 69 ends at 702; tighter
    // bounds would drop the end labels.
    const QList<int> drawn =
        fittingLabels(boxes, labelOrder(values, QList<bool>(70, false)), QRectF(-20, 0, 740, 200), {}, 2);
    ASSERT_GE(drawn.size(), 3);
    EXPECT_LT(drawn.size(), 70);
    for (qsizetype a = 0; a < drawn.size(); ++a)
        for (qsizetype b = a + 1; b < drawn.size(); ++b)
            EXPECT_FALSE(boxes.at(drawn.at(a)).intersects(boxes.at(drawn.at(b)))) << drawn.at(a) << " " << drawn.at(b);
    // The first and last points lead labelOrder, so nothing has claimed their room before them.
    EXPECT_TRUE(drawn.contains(0));
    EXPECT_TRUE(drawn.contains(69));
}

} // namespace
} // namespace velentor::analysis::test
