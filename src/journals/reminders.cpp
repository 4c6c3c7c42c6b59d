/*
 * Picks the reminders that need attention and words them for the pane and for the boxes at the
 * start. readReminders turns query rows into plain Reminder values; dueReminders or
 * startAnnouncements then drops the done ones, adds a day count to the rest and sorts them by
 * date. The pane and the summary box share paneLine, so a change to its wording shows in both.
 * Nothing is kept between calls.
 */
#include "reminders.h"

#include "journaltext.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/textformat.h"

#include <QSettings>

#include <algorithm>

namespace velentor::journals {

namespace {

bool validDate(const Reminder& r)
{
    return store::dayserial::isValid(r.dateSerial);
}

QString whatText(const Reminder& r)
{
    const QString what = r.whatToDo.trimmed();
    return what.isEmpty() ? QStringLiteral("(что сделать — не записано)") : what;
}

QString daysPhrase(int days)
{
    // The wording carries the sign, so -3 is turned into 3 before it is printed and before its
    // word is chosen.
    if (days < 0)
        return QStringLiteral("просрочено на %1 %2").arg(-days).arg(daysWord(-days));
    if (days == 0)
        return QStringLiteral("сегодня");
    return QStringLiteral("через %1 %2").arg(days).arg(daysWord(days));
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The overdue reminders of the start, the oldest first.
QList<DueReminder> overdueAtStart(const QList<Reminder>& all, const QDateTime& startMoment)
{
    QList<DueReminder> overdue;
    for (const Reminder& r : all)
        if (!isDone(r) && validDate(r) && isOverdue(r.dateSerial, startMoment))
            overdue.append({r, daysLeft(r.dateSerial, startMoment)});
    // A stable sort keeps reminders with equal serials in the order they were given.
    std::stable_sort(overdue.begin(), overdue.end(), [](const DueReminder& a, const DueReminder& b) {
        return a.reminder.dateSerial < b.reminder.dateSerial;
    });
    return overdue;
}

} // namespace

bool isDone(const Reminder& reminder)
{
    return !reminder.mark.trimmed().isEmpty();
}

int daysAheadFrom(const QVariant& stored)
{
    bool ok = false;
    // Blank text, "abc" and "12.5" leave ok false, as does a key missing from the settings, and
    // give 30. " 45 " gives 45 and 0 is accepted, while -1 or 3661 falls back to 30, not to the
    // nearest limit.
    const int days = stored.toString().trimmed().toInt(&ok);
    return ok && days >= 0 && days <= kMostDaysAhead ? days : kDefaultDaysAhead;
}

int daysAheadSetting()
{
    // The user's own settings file, ~/.config/Velentor/Velentor.conf, whatever the program's names are.
    const QSettings settings(QStringLiteral("Velentor"), QStringLiteral("Velentor"));
    return daysAheadFrom(settings.value(QStringLiteral("reminders/daysAhead")));
}

QList<DueReminder> dueReminders(const QList<Reminder>& all, const QDate& today, int daysAhead)
{
    const QDateTime midnight(today, QTime(0, 0));
    QList<DueReminder> due;
    QList<DueReminder> undated;
    for (const Reminder& r : all) {
        if (isDone(r))
            continue;
        // Kept apart because such a serial has no place in the sort. The 0 is a filler: whenPhrase
        // tests the date before it looks at days, so it is not worded as today.
        if (!validDate(r)) {
            undated.append({r, 0});
            continue;
        }
        const int days = daysLeft(r.dateSerial, midnight);
        // There is no lower bound, so overdue reminders stay in: with daysAhead 30, the values -4,
        // 0 and 30 pass and 31 does not.
        if (days <= daysAhead)
            due.append({r, days});
    }
    std::stable_sort(due.begin(), due.end(), [](const DueReminder& a, const DueReminder& b) {
        return a.reminder.dateSerial < b.reminder.dateSerial;
    });
    return due + undated;
}

QString daysWord(int n)
{
    return store::textformat::plural(n, QStringLiteral("день"), QStringLiteral("дня"), QStringLiteral("дней"));
}

QString whenPhrase(const DueReminder& due)
{
    // Both date tests must precede the day count: days means nothing for an invalid serial, and a
    // missing date, read as 0, would be worded as a delay counted from 1899.
    if (!validDate(due.reminder))
        return QStringLiteral("неверная дата");
    if (!due.reminder.hasDate)
        return QStringLiteral("дата не указана");
    return daysPhrase(due.days);
}

QString paneLine(const DueReminder& due)
{
    const Reminder& r = due.reminder;
    const QString whose = r.name.trimmed().isEmpty() ? QString() : r.name.trimmed() + QStringLiteral(": ");
    const QString when = validDate(r) && r.hasDate ? r.dateText + QStringLiteral(", ") : QString();
    return when + whose + whatText(r) + QStringLiteral(" — ") + whenPhrase(due);
}

QString paneText(const QList<DueReminder>& due)
{
    QStringList lines;
    lines.reserve(due.size());
    for (const DueReminder& d : due)
        lines << paneLine(d);
    return lines.join(QLatin1Char('\n'));
}

QStringList startAnnouncements(const QList<Reminder>& all, const QDateTime& startMoment)
{
    const QList<DueReminder> overdue = overdueAtStart(all, startMoment);
    QStringList boxes;
    // A reminder due earlier today is overdue with days equal to 0, which is why the box has a
    // separate wording for that case.
    if (overdue.size() <= kMostStartBoxes) {
        // The box of old, naming the person and the date, with what is to be done.
        for (const DueReminder& d : overdue)
            boxes << overdueAnnouncement(d.reminder.name, d.reminder.dateText) + QStringLiteral("\rЧто сделать: ") +
                         whatText(d.reminder) + QStringLiteral("\r") +
                         (d.days == 0 && d.reminder.hasDate ? QStringLiteral("Срок — сегодня")
                                                            : capitalised(whenPhrase(d))) +
                         QStringLiteral(".");
        return boxes;
    }
    QStringList lines{QStringLiteral("Просроченные напоминания без отметки выполнения: %1.").arg(overdue.size())};
    for (qsizetype i = 0; i < std::min<qsizetype>(kMostNamedInSummary, overdue.size()); ++i)
        lines << paneLine(overdue[i]);
    // With 4 overdue this is -1 and no tail is added, as the loop has named all 4; with 8 it is 3.
    const qsizetype rest = overdue.size() - kMostNamedInSummary;
    if (rest > 0) {
        // Russian uses the singular after 1, 21 or 101, but not after 11 or 111.
        const bool one = rest % 10 == 1 && rest % 100 != 11;
        lines << QStringLiteral("и ещё %1 %2 — см. «Напоминания»")
                     .arg(rest)
                     .arg(one ? QStringLiteral("просроченное") : QStringLiteral("просроченных"));
    }
    boxes << lines.join(QLatin1Char('\r'));
    return boxes;
}

QList<Reminder> readReminders(store::Query& reminders)
{
    const store::Query::RowWalk walk(reminders);
    const int count = reminders.recordCount();
    QList<Reminder> all;
    all.reserve(count);
    // A table without one of the columns fails here with the store's error naming it.
    const int dateField = reminders.fieldByName(QStringLiteral("Дата")).index();
    const int nameField = reminders.fieldByName(QStringLiteral("Имя")).index();
    const int whatField = reminders.fieldByName(QStringLiteral("Что_сделать")).index();
    const int markField = reminders.fieldByName(QStringLiteral("Отметка_выполнения")).index();
    for (int n = 1; n <= count; ++n) {
        reminders.setRecNo(n);
        const store::Field date = reminders.field(dateField);
        Reminder r;
        r.dateSerial = date.asDaySerial();
        r.dateText = date.asString();
        // The serial cannot tell a missing date from 30.12.1899, as both are 0, so the text
        // decides.
        r.hasDate = !r.dateText.isEmpty();
        r.name = reminders.field(nameField).asString();
        r.whatToDo = reminders.field(whatField).asString();
        r.mark = reminders.field(markField).asString();
        all.append(r);
    }
    return all;
}

} // namespace velentor::journals
