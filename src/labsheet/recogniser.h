#pragma once

#include "indicatorresolver.h"
#include "unitconverter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The recogniser of a laboratory's sheet: text pasted from a PDF, a web page or a spreadsheet, or a CSV file
// (indicator;value[;unit]), read line by line into the indicators of one analysis kind, with every line it did not
// take returned with its text and the reason.
namespace velentor::labsheet {

// A value read from a line and where it goes.
struct RecognisedValue
{
    int line = 0;        // 1-based line of the text
    QString text;        // the line as given
    QString indicator;   // the column it fills
    QString printedName; // the name as the sheet prints it
    QString valueText;   // the value as printed ("6,2")
    double printedValue = 0;
    double value = 0;       // in the indicator's own unit
    QString unit;           // as printed; empty when none
    QString ownUnit;        // the indicator's unit, when known
    bool converted = false; // value = printedValue × factor
    QString range;          // the sheet's range as printed
    QString flag;           // the sheet's mark after the value
};

// A line not taken, and why.
struct LeftLine
{
    enum class Reason {
        Header,      // a heading or the columns' captions
        SheetDate,   // the line the sheet's date was read from (or another dated line)
        SheetPerson, // the patient's name, birth date and the like
        NoValue, // a known indicator without a number ("отрицательно", "не обнаружено", nothing)
        Bound,   // a value given as a bound ("< 0,5"): not a number to keep
        UnknownIndicator, // a value whose name is none of the kind's indicators
        TwoValues,        // more than one number where the value stands
        UnknownUnit,      // a unit the indicator is not kept in and that cannot be converted
        OtherKind,        // an indicator of another kind of analysis
        Ambiguous,        // a name that fits two indicators (a count in % or absolute, not said which)
        Repeated,         // an indicator already read from an earlier line
        Unread,           // text with no indicator and no value
    };
    int line = 0;
    QString text;
    Reason reason = Reason::Unread;
    QString indicator; // where known
    QString detail;    // the kind's name, the unit, the earlier line: what the reason's text names
};

// What a sheet gave.
struct SheetRecognition
{
    QList<RecognisedValue> values; // in the sheet's order
    QList<LeftLine> left;          // every other line that has text, in the sheet's order
    QDate date;                    // the sheet's date (of the sample, else of the sheet), invalid when none
    QString dateLine;              // the line it came from
    QString person;                // the patient named on the sheet, as printed; empty when none
    QString otherKind;             // not empty: the sheet is of this other kind (a urinalysis given as a blood count)
    bool isOtherKind() const { return !otherKind.isEmpty(); }
    const RecognisedValue* valueOf(const QString& indicator) const;
};

struct KindResolver
{
    QString kindName; // "ОАМ"
    const IndicatorResolver* resolver = nullptr;
};

struct RecogniserSetup
{
    QString kindName; // "ОАК"
    const IndicatorResolver* resolver = nullptr;
    QList<KindResolver> otherKinds; // to tell a sheet of another kind and lines of another kind
    const UnitConverter* units = nullptr;
};

SheetRecognition recogniseSheet(const QString& text, const RecogniserSetup& setup);

// The reason of a line left, in Russian: "показатель не найден", "единица «мг/дл» не подходит (нужна г/л)".
QString reasonText(const LeftLine& line);

// A listed person the sheet's patient is (every word of the listed name among the sheet's, an initial standing for
// a word, one full word at least): "Петрова Ольга Ивановна" and "Петрова О. И." are "Ольга Петрова". Empty when
// none or more than one fits.
QString matchPerson(const QString& sheetPerson, const QStringList& persons);

// A sheet's text from a file's bytes: UTF-8 (with or without its mark), UTF-16 with its mark, else Windows-1251
// (what a spreadsheet on Windows saves as CSV).
QString decodeSheetText(const QByteArray& bytes);

// The number as the form shows it: a decimal comma, no trailing zeros ("6,2", "128", "0,05").
QString formText(double value);

} // namespace velentor::labsheet
