/*
 * Builds journal texts and day counts from plain values and keeps no state, so the functions can
 * be called in any order.
 */
#include "journaltext.h"

#include "store/dayserial.h"

namespace velentor::journals {

bool isOverdue(double reminderSerial, const QDateTime& startMoment)
{
    return store::dayserial::fromDateTime(startMoment) > reminderSerial;
}

int daysLeft(double reminderSerial, const QDateTime& now)
{
    // Both sides drop the time of day first. A reminder for 09:00 with now at 10:00 the same day
    // gives 0 here, though isOverdue already returns true.
    return store::dayserial::wholeDay(reminderSerial) - store::dayserial::wholeDay(store::dayserial::fromDateTime(now));
}

QString overdueAnnouncement(const QString& name, const QString& dateText)
{
    return name + QStringLiteral("! ") + QStringLiteral("\r") +
           QStringLiteral("Нет отметки выполнения работы на дату:") + QStringLiteral("\r") + dateText;
}

QString storedLines(const QString& editorText)
{
    QString text = editorText;
    // Whatever the editor or a paste left between lines (LF, CR, CR LF, Unicode separators) becomes one CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF has to be folded before a lone CR, or "a\r\nb" would become "a\n\nb" and end up with
    // two line breaks.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString containsPattern(const QString& typed)
{
    return QStringLiteral("%") + typed + QStringLiteral("%");
}

QString neoplasmChartTitle(const QString& place)
{
    return QStringLiteral("График: ") + place + QStringLiteral(" (объём)");
}

} // namespace velentor::journals
