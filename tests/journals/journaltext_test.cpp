/*
 * Checks the journals' text and date helpers on plain values, without a window or a database. at()
 * builds a calendar moment, serialAt() turns it into the store's serial number, and the helpers
 * under test take that serial beside an ordinary date-time. The larger sets of cases are tables
 * run in a loop, so a failure prints the case's label or input. The tests share no changing state
 * and can run in any order.
 */
#include "journals/journaltext.h"
#include "store/dayserial.h"

#include <gtest/gtest.h>

using namespace velentor;

namespace {

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}
double serialAt(const QDateTime& t)
{
    return store::dayserial::fromDateTime(t);
}

TEST(JournalText, Announcement)
{
    EXPECT_EQ(journals::overdueAnnouncement(QStringLiteral("Анна"), QStringLiteral("10.12.2026")),
              QStringLiteral("Анна! \rНет отметки выполнения работы на дату:\r10.12.2026"));
    EXPECT_EQ(journals::overdueAnnouncement(QString(), QString()),
              QStringLiteral("! \rНет отметки выполнения работы на дату:\r"));
}

// Days are the difference of two calendar dates, whatever the hours on either side. At 23:59:59 on
// the 16th, midnight of the 17th is one second away and still counts as 1.
TEST(JournalText, DaysLeftCountWholeDaysFromTodaysDate)
{
    struct Case
    {
        const char* what;
        QDateTime now;
        double reminder;
        int expected;
    };
    const QDateTime lateEvening = at(2026, 12, 16, 23, 59, 59);
    const QDateTime justAfterMidnight = at(2026, 12, 17, 0, 0, 1);
    // The last row has serial 0.0, which is counted like an ordinary day: the result is minus
    // today's serial. That serial is a midnight, so the cast to int loses no part of a day.
    const Case cases[] = {
        {"today", at(2026, 12, 16, 10), serialAt(at(2026, 12, 16)), 0},
        {"today, later hour", at(2026, 12, 16, 10), serialAt(at(2026, 12, 16, 18)), 0},
        {"tomorrow seen late in the evening", lateEvening, serialAt(at(2026, 12, 17)), 1},
        {"tomorrow's evening seen late in the evening", lateEvening, serialAt(at(2026, 12, 17, 20)), 1},
        {"the same day seen just after midnight", justAfterMidnight, serialAt(at(2026, 12, 17)), 0},
        {"yesterday seen just after midnight", justAfterMidnight, serialAt(at(2026, 12, 16, 23, 59)), -1},
        {"three days ago", at(2026, 12, 16, 10), serialAt(at(2026, 12, 13)), -3},
        {"across a year end", at(2026, 12, 31, 12), serialAt(at(2027, 1, 2)), 2},
        {"no date at all", at(2026, 12, 16, 10), 0.0, -static_cast<int>(serialAt(at(2026, 12, 16)))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(journals::daysLeft(c.reminder, c.now), c.expected) << c.what;
}

// Here the time of day does count and the comparison is strict. With the start at 10:00, 9:59 is
// overdue and 10:00 itself is not; serial 0.0 lies before the start, so a reminder without a date
// is overdue.
TEST(JournalText, OverdueComparesFullDateTimes)
{
    const QDateTime start = at(2026, 12, 16, 10);
    EXPECT_TRUE(journals::isOverdue(serialAt(at(2026, 12, 16)), start)) << "dated today";
    EXPECT_TRUE(journals::isOverdue(serialAt(at(2026, 12, 16, 9, 59)), start));
    EXPECT_FALSE(journals::isOverdue(serialAt(at(2026, 12, 16, 10)), start)) << "exactly now is not past";
    EXPECT_FALSE(journals::isOverdue(serialAt(at(2026, 12, 16, 18)), start));
    EXPECT_FALSE(journals::isOverdue(serialAt(at(2026, 12, 17)), start));
    EXPECT_TRUE(journals::isOverdue(0.0, start)) << "no date";
}

// A line break in whichever form becomes one CR LF. An existing pair must not be doubled, and two
// breaks in a row must stay two, or blank lines would be lost.
TEST(JournalText, StoredLinesSeparateLinesByCrLf)
{
    struct Case
    {
        QString typed;
        QString stored;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("одна строка"), QStringLiteral("одна строка")},
        {QStringLiteral("a\nb\nc"), QStringLiteral("a\r\nb\r\nc")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a") + QChar(QChar::ParagraphSeparator) + QStringLiteral("b"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\n\nb"), QStringLiteral("a\r\n\r\nb")},
        {QStringLiteral("\n"), QStringLiteral("\r\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(journals::storedLines(c.typed), c.stored) << c.typed.toStdString();
}

TEST(JournalText, PatternAndTitle)
{
    // The typed text goes between the percent signs unchanged, its own %, _ and apostrophe
    // included.
    EXPECT_EQ(journals::containsPattern(QStringLiteral("50%_o'")), QStringLiteral("%50%_o'%"));
    EXPECT_EQ(journals::neoplasmChartTitle(QStringLiteral("Печень")), QStringLiteral("График: Печень (объём)"));
    EXPECT_EQ(journals::neoplasmChartTitle(QString()), QStringLiteral("График:  (объём)"));
}

} // namespace
