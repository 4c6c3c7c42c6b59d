#pragma once

#include <QDateTime>
#include <QString>

// The texts the journals build from values, kept apart from the window so they can be checked on their own.
namespace velentor::journals {

// A reminder is overdue once the program's start moment has passed its date (both day serials, time included).
bool isOverdue(double reminderSerial, const QDateTime& startMoment);
// Whole days from today (as now gives it) to the reminder's day: 0 today, 1 tomorrow, negative when past.
int daysLeft(double reminderSerial, const QDateTime& now);
// The announcement of an overdue reminder without a completion mark; "\r" separates its lines.
QString overdueAnnouncement(const QString& name, const QString& dateText);
// A text of several lines as the tables keep it: CR LF between lines, none after the last one.
QString storedLines(const QString& editorText);
// The LIKE pattern that finds the typed text anywhere in a column; the user's own '%' and '_' stay wildcards.
QString containsPattern(const QString& typed);
QString neoplasmChartTitle(const QString& place);

} // namespace velentor::journals
