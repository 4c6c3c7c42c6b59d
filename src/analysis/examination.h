#pragma once

#include "referencerange.h"
#include "store/connection.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rules of entering one new examination (a row of Таб_БАК, Таб_ОАК, Таб_ОАМ or Таб_Ден) in a form, without
// widgets: which indicators are offered first, how a typed value, date and name are read, and what range a value is
// held against. Reading and writing rows is in examinationstore.h.
namespace velentor::analysis {

// An indicator column of an analysis table as the form offers it: its name and what the column holds.
struct IndicatorColumn
{
    QString name;
    store::FieldType type = store::FieldType::Float;
};

// The indicator columns of an analysis table, from the fifth column on, in the table's order.
QList<IndicatorColumn> indicatorColumns(const store::Connection& connection, const QString& table);

// ---- values

// A typed value as the grids read it: a number with a decimal comma or point whatever the system's locale, an
// integer column only whole numbers, a text column any text. Blanks around it do not count.
struct ValueReading
{
    enum class State { Empty, Value, Refused };
    State state = State::Empty;
    QVariant value;  // what is stored: a double for number columns, the trimmed text for text columns
    QString problem; // for Refused: what the column takes, in Russian, naming the column
    bool isEmpty() const { return state == State::Empty; }
    bool isRefused() const { return state == State::Refused; }
};
ValueReading readValue(const IndicatorColumn& column, const QString& typed);

// The judgement of a typed value for the sex picked in the form ("м", "ж" or empty): the laboratory ranges, or
// the T-score classes on Таб_Ден; a refused or empty reading, or a text that is no number, is never flagged.
RangeJudgement judgeReading(const ReferenceRanges& ranges, const QString& table, const QString& indicator,
                            const QString& sex, const ValueReading& reading);

// The normal range of an indicator as the form shows it beside the value: "3,9 – 6,1", "не больше 5",
// "не меньше 2"; the T-score norm "не ниже −1" on Таб_Ден; empty where nothing applies (no bounds, no sex).
QString normText(const ReferenceRanges& ranges, const QString& table, const QString& indicator, const QString& sex);

// ---- which indicators come first

// The indicators in the order the form lists them: those of the panel (the values of the last examination)
// first, then the others, each group in the table's order. firstCount receives the size of the first group.
QList<IndicatorColumn> panelFirst(const QList<IndicatorColumn>& columns, const QSet<QString>& panel, int* firstCount);

// The filter field: every word typed (letter case, and '_' against a blank, not minding) occurs in the indicator's
// name or its site. An empty filter matches everything.
bool matchesFilter(const QString& filter, const QString& indicator, const QString& site = {});

// The measured site of a densitometry column, the part of its name before the measure ("Позв_L1_YA_Тпоказатель" →
// "Позв L1", "Итого_шейка_бедра_левая_МПК" → "Итого шейка бедра левая"); empty for a column without a site
// ("Рост", "ИМТ").
QString densitometrySite(const QString& indicator);

// ---- the date

// The date of an examination as typed, dd.MM.yyyy (day and month may have one digit). An impossible date
// (31.02.2024) or another form is refused; a date before 1900 or more than a year after today is read but to be
// asked about.
struct DateReading
{
    enum class State { Ok, Unusual, Refused };
    State state = State::Refused;
    QDate date;
    QString message; // Refused: why, and the form expected; Unusual: the question to ask
};
DateReading readExaminationDate(const QString& typed, const QDate& today);
QString dateText(const QDate& date);

// ---- the person

// The name as it is saved: a name the list holds is taken exactly as listed; any other loses the blanks around it,
// which is said (trimmed). Empty when nothing but blanks was typed.
struct NameReading
{
    QString name;
    bool trimmed = false;
    bool known = false; // one of the listed names
};
NameReading readPersonName(const QString& typed, const QStringList& known);
// A listed name that a new name only differs from in letter case or blanks ("ольга  петрова" against
// "Ольга Петрова"): likely the same person mistyped. Empty when there is none.
QString nearlySameName(const QString& name, const QStringList& known);

} // namespace velentor::analysis
