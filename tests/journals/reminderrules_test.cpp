// Which reminders are due and how they are said, on plain values.
#include "journals/reminders.h"
#include "store/dayserial.h"

#include <gtest/gtest.h>

using namespace velentor;
using journals::DueReminder;
using journals::Reminder;

namespace {

// Builds a reminder dated at midnight, with the serial and the shown text made from the same date
// so that they agree. Without a mark the reminder counts as not done.
Reminder on(const QDate& date, const QString& name, const QString& what, const QString& mark = {})
{
    Reminder r;
    r.dateSerial = store::dayserial::fromDate(date);
    r.hasDate = true;
    r.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    r.name = name;
    r.whatToDo = what;
    r.mark = mark;
    return r;
}

// A fixed day instead of the real one, so the day counts and dates in the expected texts hold
// whenever the tests run.
const QDate kToday(2026, 12, 16);

// Reduces a result to its what-to-do texts, so one list comparison checks both which reminders
// were chosen and their order.
QStringList whats(const QList<DueReminder>& due)
{
    QStringList out;
    for (const DueReminder& d : due)
        out << d.reminder.whatToDo;
    return out;
}

// The mark's meaning is not read: "нет", "0" and "-" count as done just as "да" does. A mark made
// up of spaces, tabs or line breaks counts as no mark.
TEST(ReminderRules, AnyMarkButBlanksMeansDone)
{
    const std::pair<const char*, bool> cases[] = {{"", false},   {" ", false}, {"\t \r\n", false}, {"да", true},
                                                  {"нет", true}, {"0", true},  {"-", true},        {" x ", true}};
    for (const auto& [mark, done] : cases)
        EXPECT_EQ(journals::isDone(on(kToday, {}, {}, QString::fromUtf8(mark))), done) << '"' << mark << '"';
}

// The last digit picks the word, except that 11 to 14 at the end of the number take "дней". So 21
// gives "день" but 111 gives "дней", and 10962 follows its final 2 to "дня".
TEST(ReminderRules, DaysTakeTheirRussianPlural)
{
    const std::pair<int, const char*> cases[] = {
        {0, "дней"},   {1, "день"},   {2, "дня"},     {4, "дня"},      {5, "дней"},    {11, "дней"},
        {12, "дней"},  {14, "дней"},  {21, "день"},   {22, "дня"},     {25, "дней"},   {101, "день"},
        {111, "дней"}, {112, "дней"}, {1000, "дней"}, {10957, "дней"}, {10962, "дня"}, {10961, "день"}};
    for (const auto& [n, word] : cases)
        EXPECT_EQ(journals::daysWord(n), QString::fromUtf8(word)) << n;
}

TEST(ReminderRules, DaysAheadSettingTakesOnlyASensibleWholeNumber)
{
    // What can't be used falls back to 30 instead of being clamped or rounded: a missing value, a
    // negative, a word, 2.5 or 100000. Zero is a valid choice and must not be mistaken for a
    // missing value; text is accepted when it holds a whole number, even with blanks around it.
    const std::pair<QVariant, int> cases[] = {
        {QVariant(), 30},       {QVariant(7), 7},       {QVariant(QStringLiteral(" 14 ")), 14},
        {QVariant(0), 0},       {QVariant(-1), 30},     {QVariant(QStringLiteral("неделя")), 30},
        {QVariant(100000), 30}, {QVariant(3660), 3660}, {QVariant(2.5), 30}};
    for (const auto& [stored, days] : cases)
        EXPECT_EQ(journals::daysAheadFrom(stored), days) << stored.toString().toStdString();
}

TEST(ReminderRules, DueMeansNotDoneAndUpToTheDaysAheadTheOldestFirst)
{
    // The list is deliberately out of date order, so the result shows sorting and not input order.
    // Two reminders share the day three days ago: the one marked "да" must drop out and the one
    // marked with blanks must stay.
    const QList<Reminder> all = {
        on(kToday.addDays(31), QStringLiteral("Анна"), QStringLiteral("через 31")),
        on(kToday.addDays(30), QStringLiteral("Анна"), QStringLiteral("через 30")),
        on(kToday, QStringLiteral("Иван"), QStringLiteral("сегодня")),
        on(kToday.addDays(-3), QStringLiteral("Иван"), QStringLiteral("три дня назад, сделано"), QStringLiteral("да")),
        on(kToday.addDays(-3), QStringLiteral("Иван"), QStringLiteral("три дня назад"), QStringLiteral("  ")),
        on(kToday.addYears(-30), QStringLiteral("Пётр"), QStringLiteral("30 лет назад")),
        on(kToday.addDays(1), QStringLiteral("Пётр"), QStringLiteral("завтра")),
    };
    struct Case
    {
        int daysAhead;
        QStringList expected;
    };
    // The limit itself is included: 30 days ahead takes in the reminder 30 days away and leaves
    // out the one at 31. There is no limit backwards, so the reminder 30 years old is due even
    // with 0.
    const Case cases[] = {
        {30, {"30 лет назад", "три дня назад", "сегодня", "завтра", "через 30"}},
        {1, {"30 лет назад", "три дня назад", "сегодня", "завтра"}},
        {0, {"30 лет назад", "три дня назад", "сегодня"}},
        {31, {"30 лет назад", "три дня назад", "сегодня", "завтра", "через 30", "через 31"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(whats(journals::dueReminders(all, kToday, c.daysAhead)), c.expected) << c.daysAhead;

    const QList<DueReminder> due = journals::dueReminders(all, kToday, 30);
    ASSERT_EQ(due.size(), 5);
    // Overdue days are negative. Here the count is taken from the calendar, since 30 years hold
    // leap days: 30 × 365 + 7 = 10957.
    EXPECT_EQ(due[0].days, -static_cast<int>(kToday.addYears(-30).daysTo(kToday)));
    EXPECT_EQ(due[1].days, -3);
    EXPECT_EQ(due[2].days, 0);
}

// The fraction of a serial is the time of day and must be cut off, not rounded. Rounding would
// move this evening to tomorrow, outside a window of 0 days, and last night to today.
TEST(ReminderRules, ATimeOfDayDoesNotMoveTheDay)
{
    Reminder evening = on(kToday, {}, QStringLiteral("вечером"));
    evening.dateSerial += 0.9;
    Reminder lastNight = on(kToday.addDays(-1), {}, QStringLiteral("вчера в 23:59"));
    lastNight.dateSerial += 0.9999;
    const QList<DueReminder> due = journals::dueReminders({evening, lastNight}, kToday, 0);
    ASSERT_EQ(due.size(), 2);
    EXPECT_EQ(due[0].days, -1);
    EXPECT_EQ(due[1].days, 0);
}

TEST(ReminderRules, APaneLineSaysWhenWhoseWhatAndHowFar)
{
    // Having no date and having an impossible one are different states: the first clears hasDate,
    // the second keeps it set with a serial far outside the calendar. Both are still due, and
    // their lines end with the reason in place of a day count.
    Reminder noDate = on(kToday, QStringLiteral("Анна"), QStringLiteral("Без даты"));
    noDate.dateSerial = 0;
    noDate.hasDate = false;
    noDate.dateText.clear();
    Reminder badDate = on(kToday, QStringLiteral("Анна"), QStringLiteral("Никогда"));
    badDate.dateSerial = 1e20;
    badDate.dateText = QStringLiteral("неверная дата");
    struct Case
    {
        Reminder reminder;
        const char* line;
    };
    // The rows also cover missing parts: blanks around a name or task are trimmed, an empty name
    // takes its colon with it, and an empty task is replaced by a note in brackets.
    const Case cases[] = {
        {on(kToday.addDays(-3), QStringLiteral("Анна"), QStringLiteral("Сдать кровь")),
         "13.12.2026, Анна: Сдать кровь — просрочено на 3 дня"},
        {on(kToday.addDays(-1), QStringLiteral("Анна"), QStringLiteral("Окулист")),
         "15.12.2026, Анна: Окулист — просрочено на 1 день"},
        {on(kToday, QStringLiteral("Иван "), QStringLiteral(" УЗИ")), "16.12.2026, Иван: УЗИ — сегодня"},
        {on(kToday.addDays(1), QString(), QStringLiteral("Прививка")), "17.12.2026, Прививка — через 1 день"},
        {on(kToday.addDays(22), QStringLiteral("Пётр"), QString()),
         "07.01.2027, Пётр: (что сделать — не записано) — через 22 дня"},
        {on(QDate(1996, 12, 16), QStringLiteral("Пётр"), QStringLiteral("Денситометрия")),
         "16.12.1996, Пётр: Денситометрия — просрочено на 10957 дней"},
        {noDate, "Анна: Без даты — дата не указана"},
        {badDate, "Анна: Никогда — неверная дата"},
    };
    for (const Case& c : cases) {
        const QList<DueReminder> due = journals::dueReminders({c.reminder}, kToday, 30);
        ASSERT_EQ(due.size(), 1) << c.line;
        EXPECT_EQ(journals::paneLine(due[0]), QString::fromUtf8(c.line));
    }
}

TEST(ReminderRules, TheStartSaysFewOverdueOnesOneByOneAndManyInOneBoxWithTheirCount)
{
    const QDateTime start(kToday, QTime(10, 0));
    // Makes n overdue reminders, one a day, ending yesterday: for n = 3 they fall on 13, 14 and 15
    // December, and "Дело 1" is the oldest.
    const auto overdue = [](int n) {
        QList<Reminder> all;
        for (int i = 0; i < n; ++i)
            all << on(kToday.addDays(-n + i), QStringLiteral("Анна"), QStringLiteral("Дело %1").arg(i + 1));
        // Never announced: done, or not yet due at the start.
        all << on(kToday.addDays(-400), QStringLiteral("Иван"), QStringLiteral("Сделано"), QStringLiteral("да"))
            << on(kToday.addDays(1), QStringLiteral("Иван"), QStringLiteral("Завтра"));
        return all;
    };

    // The input still holds the done reminder and tomorrow's, so an empty result means that both
    // were passed over.
    EXPECT_TRUE(journals::startAnnouncements(overdue(0), start).isEmpty());

    const QStringList three = journals::startAnnouncements(overdue(3), start);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0], QStringLiteral("Анна! \rНет отметки выполнения работы на дату:\r13.12.2026\r"
                                       "Что сделать: Дело 1\rПросрочено на 3 дня."));
    EXPECT_EQ(three[2], QStringLiteral("Анна! \rНет отметки выполнения работы на дату:\r15.12.2026\r"
                                       "Что сделать: Дело 3\rПросрочено на 1 день."));
    // Dated today and the start later that day: overdue, as it always was.
    const QStringList today =
        journals::startAnnouncements({on(kToday, QStringLiteral("Иван"), QStringLiteral("УЗИ"))}, start);
    EXPECT_EQ(today,
              QStringList{QStringLiteral(
                  "Иван! \rНет отметки выполнения работы на дату:\r16.12.2026\rЧто сделать: УЗИ\rСрок — сегодня.")});

    struct Case
    {
        int overdue;
        const char* last; // the summary's last line
    };
    // Four is the smallest number said in one box. Up to five are all named, so the last line is
    // yesterday's reminder; from six on it counts the rest, 417 - 5 = 412, and its wording changes
    // between one and several.
    const Case cases[] = {{4, "15.12.2026, Анна: Дело 4 — просрочено на 1 день"},
                          {5, "15.12.2026, Анна: Дело 5 — просрочено на 1 день"},
                          {6, "и ещё 1 просроченное — см. «Напоминания»"},
                          {7, "и ещё 2 просроченных — см. «Напоминания»"},
                          {417, "и ещё 412 просроченных — см. «Напоминания»"}};
    for (const Case& c : cases) {
        const QStringList boxes = journals::startAnnouncements(overdue(c.overdue), start);
        ASSERT_EQ(boxes.size(), 1) << c.overdue;
        const QStringList lines = boxes[0].split(QLatin1Char('\r'));
        EXPECT_EQ(lines.first(), QStringLiteral("Просроченные напоминания без отметки выполнения: %1.").arg(c.overdue));
        // The oldest first, at most five named.
        EXPECT_TRUE(lines[1].contains(QStringLiteral("Дело 1 — просрочено на %1 ").arg(c.overdue)))
            << lines[1].toStdString();
        // One heading, at most five reminders, and a closing line when some are left over: 5 lines
        // for 4 overdue, 7 for 6.
        EXPECT_EQ(lines.size(), 1 + std::min(c.overdue, 5) + (c.overdue > 5 ? 1 : 0));
        EXPECT_EQ(lines.last(), QString::fromUtf8(c.last));
    }
}

} // namespace
