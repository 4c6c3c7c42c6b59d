#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velentor::store {
class Query;
}

// Which reminders are due and how they are said: in the pane at the bottom of the window and in the boxes at the
// start.
namespace velentor::journals {

// How many days ahead a reminder is already listed, unless the user set another number (reminders/daysAhead).
constexpr int kDefaultDaysAhead = 30;
constexpr int kMostDaysAhead = 3660;
// The most boxes the start shows, and how many overdue reminders one summary box names.
constexpr int kMostStartBoxes = 3;
constexpr int kMostNamedInSummary = 5;

// One row of Таб_Напоминания as the rules need it.
struct Reminder
{
    double dateSerial = 0; // no date reads as 0, 30.12.1899
    bool hasDate = false;
    QString dateText; // as the grid shows it: the short date, with the time when it has one
    QString name;
    QString whatToDo;
    QString mark; // Отметка_выполнения
};

// Done: any mark other than blanks, whatever it says.
bool isDone(const Reminder& reminder);

// The days-ahead setting from its stored value: a whole number from 0 to kMostDaysAhead, otherwise the default.
int daysAheadFrom(const QVariant& stored);
// The days-ahead setting of this user (QSettings key reminders/daysAhead).
int daysAheadSetting();

// A due reminder: not done and dated no later than daysAhead days after today (every overdue one included), with
// its days from today (negative when overdue).
struct DueReminder
{
    Reminder reminder;
    int days = 0;
};

// The due reminders, the oldest first; a date no calendar holds comes last (it can be neither placed nor left out).
QList<DueReminder> dueReminders(const QList<Reminder>& all, const QDate& today, int daysAhead);

// "день", "дня" or "дней", as the number asks.
QString daysWord(int n);
// "просрочено на 3 дня", "сегодня", "через 1 день"; a date outside the calendar: "неверная дата".
QString whenPhrase(const DueReminder& due);
// One line of the pane: what is to be done, whose, the date, and how far it is.
QString paneLine(const DueReminder& due);
QString paneText(const QList<DueReminder>& due);

// The boxes the start shows for the reminders overdue at the start moment (dated up to it, not done), the oldest
// first: each with its own box while there are no more than kMostStartBoxes; otherwise one box naming the oldest
// kMostNamedInSummary and counting the rest. "\r" separates lines.
QStringList startAnnouncements(const QList<Reminder>& all, const QDateTime& startMoment);

// Every reminder of the query, in its order; the last row is current afterwards. A closed query fails with the
// store's error.
QList<Reminder> readReminders(store::Query& reminders);

} // namespace velentor::journals
