/*
 * Turns what is typed for an examination into checked values, dates and names, and prepares the
 * column lists, norm texts and filter matches around them. The functions keep no state between
 * calls and report problems through the returned structures or an empty result. Column
 * descriptions from indicatorColumns feed readValue, whose reading judgeReading then compares with
 * the reference ranges. The filter and the name comparison share one folding of text, so both
 * treat case, underscores, blanks and ё alike.
 */
#include "examination.h"

#include "store/cellinput.h"
#include "store/dayserial.h"
#include "store/schema.h"
#include "store/textformat.h"

#include <QRegularExpression>

#include <cmath>

namespace velentor::analysis {

namespace {

const QString kDensitometryTable = QStringLiteral("Таб_Ден");

// Lower-casing comes first so that a capital Ё is also caught by the ё replacement, and simplified
// comes last so that blanks made from underscores collapse too: "Общий__Белок " becomes "общий
// белок".
QString folded(const QString& text)
{
    QString s = text.toLower();
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    s.replace(QChar(0x0451), QChar(0x0435)); // ё reads as е
    return s.simplified();
}

} // namespace

// The columns before the first indicator are left out; a table with no more columns than those
// gives an empty list.
QList<IndicatorColumn> indicatorColumns(const store::Connection& connection, const QString& table)
{
    QList<IndicatorColumn> result;
    const QList<store::ColumnInfo> columns = connection.columns(table);
    for (qsizetype c = store::schema::kFirstIndicatorColumn; c < columns.size(); ++c)
        result.append({columns.at(c).name, columns.at(c).type});
    return result;
}

ValueReading readValue(const IndicatorColumn& column, const QString& typed)
{
    // The grids read a typed value the same way: one reading, one wording of what a column takes.
    const store::cellinput::Reading cell =
        store::cellinput::read(column.name, column.type, typed, QDate::currentDate());
    ValueReading r;
    switch (cell.state) {
    case store::cellinput::Reading::State::Empty:
        return r;
    case store::cellinput::Reading::State::Refused:
        r.state = ValueReading::State::Refused;
        r.problem = cell.message;
        return r;
    case store::cellinput::Reading::State::Value:
    // An unusual value is taken like an ordinary one, and no problem text is set for it.
    case store::cellinput::Reading::State::Unusual:
        break;
    }
    r.state = ValueReading::State::Value;
    // A name or a note keeps no blanks around it in the form.
    r.value = cell.value.typeId() == QMetaType::QString ? QVariant(cell.value.toString().trimmed()) : cell.value;
    return r;
}

RangeJudgement judgeReading(const ReferenceRanges& ranges, const QString& table, const QString& indicator,
                            const QString& sex, const ValueReading& reading)
{
    // Empty and refused readings, like values that give no number below, get a default judgement
    // without the ranges being consulted.
    if (reading.state != ValueReading::State::Value)
        return {};
    const std::optional<double> v = cellNumber(reading.value);
    if (!v)
        return {};
    return judgeAnalysisValue(ranges, table, indicator, sex, *v);
}

QString normText(const ReferenceRanges& ranges, const QString& table, const QString& indicator, const QString& sex)
{
    // This table has its own fixed wording, so the ranges are not asked; its columns other than
    // T-scores have no norm text.
    if (table == kDensitometryTable)
        return store::schema::isTScoreColumn(indicator) ? QStringLiteral("не ниже −1") : QString();
    const ReferenceBounds b = ranges.bounds(indicator, sex);
    if (b.min && b.max)
        return russianNumber(*b.min) + QStringLiteral(" – ") + russianNumber(*b.max);
    if (b.max)
        return QStringLiteral("не больше ") + russianNumber(*b.max);
    if (b.min)
        return QStringLiteral("не меньше ") + russianNumber(*b.min);
    return {};
}

QList<IndicatorColumn> panelFirst(const QList<IndicatorColumn>& columns, const QSet<QString>& panel, int* firstCount)
{
    QList<IndicatorColumn> first, rest;
    // Walking the columns rather than the set keeps table order in both groups: A, B, C, D with
    // the panel {C, A} gives A, C, B, D and a first count of 2.
    for (const IndicatorColumn& c : columns)
        (panel.contains(c.name) ? first : rest).append(c);
    if (firstCount)
        *firstCount = static_cast<int>(first.size());
    return first + rest;
}

// Each filter word must occur somewhere in the indicator or the site, in any order and also as
// part of a word: "мпк шей" finds "Шейка_МПК". A blank filter has no words and so matches
// everything.
bool matchesFilter(const QString& filter, const QString& indicator, const QString& site)
{
    const QString haystack = folded(indicator) + QLatin1Char(' ') + folded(site);
    const QStringList words = folded(filter).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& w : words)
        if (!haystack.contains(w))
            return false;
    return true;
}

QString densitometrySite(const QString& indicator)
{
    // The densitometer's measures, as the columns name them after the site.
    static const QSet<QString> measures = {
        QStringLiteral("МПК"),         QStringLiteral("BMC"),         QStringLiteral("Площадь"),
        QStringLiteral("YA"),          QStringLiteral("AM"),          QStringLiteral("процент"),
        QStringLiteral("Тпоказатель"), QStringLiteral("Tпоказатель"), QStringLiteral("Zпоказатель")};
    QStringList parts = indicator.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    const qsizetype whole = parts.size();
    // Strips measures from the end only, and several if they follow one another:
    // "Шейка_BMC_процент" leaves "Шейка".
    while (!parts.isEmpty() && measures.contains(parts.constLast()))
        parts.removeLast();
    // Nothing stripped means the name does not end in a measure, and nothing left means it names
    // no site; both give an empty text.
    if (parts.size() == whole || parts.isEmpty())
        return {};
    return parts.join(QLatin1Char(' '));
}

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

DateReading readExaminationDate(const QString& typed, const QDate& today)
{
    DateReading r;
    const QString example = QStringLiteral("например ") + dateText(today);
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        r.message = QStringLiteral("Введите дату обследования в виде дд.мм.гггг, %1.").arg(example);
        return r;
    }
    // The year group takes any number of digits so that "05.03.24" matches and gets the message
    // about a full year below, not the general one.
    static const QRegularExpression form(QStringLiteral(R"(^([0-9]{1,2})[.,/]([0-9]{1,2})[.,/]([0-9]+)$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        r.message = QStringLiteral("Дата «%1» не прочитана: введите её в виде дд.мм.гггг, %2.").arg(text, example);
        return r;
    }
    if (m.capturedLength(3) != 4) {
        r.message = QStringLiteral("В дате «%1» год нужен полностью, четырьмя цифрами: %2.").arg(text, example);
        return r;
    }
    // The pattern checks only the shape, so 31.02.2024 gets this far and is refused here, as is a
    // real date that the day serial cannot hold.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid() || !store::dayserial::isValid(store::dayserial::fromDate(date))) {
        r.message = QStringLiteral("Такой даты нет: «%1». Введите дату в виде дд.мм.гггг, %2.").arg(text, example);
        return r;
    }
    // The date is set before the oddity check, so an unusual reading still carries it for a caller
    // that goes on after the question.
    r.date = date;
    r.state = DateReading::State::Ok;
    const store::cellinput::DateOddity oddity = store::cellinput::dateOddity(date, today);
    if (oddity == store::cellinput::DateOddity::Before1900) {
        r.state = DateReading::State::Unusual;
        r.message =
            QStringLiteral("Дата обследования %1 — раньше 1900 года.\rСохранить с этой датой?").arg(dateText(date));
    } else if (oddity == store::cellinput::DateOddity::OverAYearAhead) {
        r.state = DateReading::State::Unusual;
        r.message = QStringLiteral("Дата обследования %1 — больше чем через год после сегодняшнего дня (%2).\r"
                                   "Сохранить с этой датой?")
                        .arg(dateText(date), dateText(today));
    }
    return r;
}

NameReading readPersonName(const QString& typed, const QStringList& known)
{
    NameReading r;
    // An exact match is tried before trimming, so a known name stored with outer blanks comes back
    // unchanged; trimmed, it would no longer equal the stored one.
    if (known.contains(typed) && !typed.trimmed().isEmpty()) {
        r.name = typed;
        r.known = true;
        return r;
    }
    r.name = typed.trimmed();
    // Input of blanks alone gives an empty name and does not count as trimmed.
    r.trimmed = r.name != typed && !r.name.isEmpty();
    r.known = !r.name.isEmpty() && known.contains(r.name);
    return r;
}

QString nearlySameName(const QString& name, const QStringList& known)
{
    const QString f = folded(name);
    // Identical names are skipped, since only a different spelling is of interest: "Алёна" finds a
    // known "алена". The first such name in list order is returned.
    for (const QString& k : known)
        if (k != name && !k.trimmed().isEmpty() && folded(k) == f)
            return k;
    return {};
}

} // namespace velentor::analysis
