#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// One line of a laboratory's sheet taken apart: the name printed before the value, the value with its mark, the unit
// and the printed range. Columns may be split by tabs (a spreadsheet's rows), ';' (CSV) or runs of blanks (a PDF, a
// web page), or by single blanks alone («Гемоглобин (HGB) 128 г/л 120 – 140»).
namespace velentor::labsheet {

struct LineParts
{
    QString name; // the text before the value, trimmed; the whole line when there is no value
    bool hasValue = false;
    QString valueText; // as printed, with its sign: "6,2", "<0,5"
    double value = 0;
    QString comparator;  // "<", ">", "≤", "≥" before the value, else empty
    QString flag;        // the mark after the value: "↑", "↓", "*", "H", "L", "!"
    QString unit;        // as printed ("10^9/L"), blanks of a split power joined
    QString range;       // as printed ("120 – 140", "< 5")
    QString rest;        // what follows the unit and range in later columns (a comment)
    QString secondValue; // a second bare number after the value, when the line has one
};

// Takes the line apart. A name may itself hold numbers ("Т4 свободный", "СА 19-9"): of the places where a value
// could start, the first whose name before it `knownName` accepts is taken, else the first at a column boundary,
// else the first.
LineParts splitLine(const QString& line, const std::function<bool(const QString& name)>& knownName);

// The columns of a line: split at tabs, at ';' (outside quotes) or at runs of two or more blanks; one column when
// none of these is there.
QStringList lineColumns(const QString& line);

} // namespace velentor::labsheet
