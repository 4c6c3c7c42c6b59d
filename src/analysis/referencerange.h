#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace velentor::store {
class Connection;
}

// Out-of-range judgement of analysis values, without widgets: the grids, the charts and the report for the doctor
// all ask these functions, so a flag means the same everywhere.
namespace velentor::analysis {

enum class Sex { Unknown, Man, Woman };

// Exactly "м" or "ж" (lower case, no blanks), as the reference boxes beside the charts look the sex up; "М", "Ж",
// " м" or anything else is Unknown, so no reference applies and nothing is flagged.
Sex sexOf(const QString& text);

// One sex's bounds of one indicator. A missing, empty, unreadable or 0 bound is none: the program treats 0 as empty.
struct ReferenceBounds
{
    std::optional<double> min;
    std::optional<double> max;
    bool isEmpty() const { return !min && !max; }
};

enum class RangeFlag { None, Below, Above, Osteopenia, Osteoporosis };

struct RangeJudgement
{
    RangeFlag flag = RangeFlag::None;
    QString toolTip; // «выше нормы (макс. 5,5)»; empty when not flagged
    bool isFlagged() const { return flag != RangeFlag::None; }
};

// The colour of a flagged value, readable on the grids' plain and alternate rows and in the printed report: dark
// red above the range, blue below it, dark orange for osteopenia, dark red for osteoporosis; invalid for none.
QColor flagColour(RangeFlag flag);
// The ring around an out-of-range point of a chart, in the window and in the report alike.
QColor flagMarkerColour();

// A number as the program shows it to a Russian reader: decimal comma, shortest exact form, no group separators.
QString russianNumber(double value);

// A stored cell as a number: numbers as stored, text in the user's form or with a point; anything else (empty,
// unreadable, not finite) is no value.
std::optional<double> cellNumber(const QVariant& cell);

// Below min / above max of the bounds; a value of 0 (not measured) or a non-finite value is never flagged.
RangeJudgement judgeValue(double value, const ReferenceBounds& bounds);

// Densitometry T-scores: below -1 osteopenia, -2.5 and below osteoporosis (the WHO classes); 0 is not measured.
RangeJudgement judgeTScore(double value);

// The reference table of one laboratory kind (Таб_рефЗначБАК, …), read once into memory.
//
// A row is found by its label in `Пол` exactly as written ("Мmin", "Мmax", "Жmin", "Жmax": Cyrillic М/Ж, Latin
// min/max), and an indicator by its column name exactly as written, as the reference boxes beside the charts look
// them up, so a flag and the boxes never disagree. A label spelt otherwise (a Latin "M", other letter case, blanks)
// is not found and gives no bounds. When several rows carry one label, the first in the table's order wins, the
// one the boxes show.
class ReferenceRanges
{
public:
    ReferenceRanges() = default;

    // Reads the whole table; a database without it (or without its `Пол` column) gives empty ranges.
    // A failure of the store itself throws store::StoreError.
    static ReferenceRanges load(const store::Connection& connection, const QString& referenceTable);
    // The ranges of an analysis table (Таб_БАК → Таб_рефЗначБАК); empty for a table without a reference table.
    static ReferenceRanges forAnalysisTable(const store::Connection& connection, const QString& analysisTable);

    bool isEmpty() const;
    ReferenceBounds bounds(const QString& indicator, Sex sex) const;
    ReferenceBounds bounds(const QString& indicator, const QString& sexText) const
    {
        return bounds(indicator, sexOf(sexText));
    }
    RangeJudgement judge(const QString& indicator, const QString& sexText, double value) const
    {
        return judgeValue(value, bounds(indicator, sexText));
    }
    // The indicator's unit ("ммоль/л") from the table's row of units, labelled "Ед.изм." (or "Единицы", any letter
    // case, blanks and dots aside); empty when the table has no such row or the cell is empty or a number.
    QString unit(const QString& indicator) const { return m_units.value(indicator); }

private:
    enum Label { MenMin, MenMax, WomenMin, WomenMax, LabelCount };
    // Per label: present when a row carries it; the indicator's bound, none for an empty cell.
    std::array<std::optional<QHash<QString, std::optional<double>>>, LabelCount> m_rows;
    QHash<QString, QString> m_units;
    std::optional<double> bound(Label label, const QString& indicator) const;
};

// Judges a value of any analysis table's column: the T-score columns of Таб_Ден by their classes, every other
// column by the ranges (which are empty for Таб_Ден, so its other columns are never flagged).
RangeJudgement judgeAnalysisValue(const ReferenceRanges& ranges, const QString& analysisTable, const QString& indicator,
                                  const QString& sexText, double value);

} // namespace velentor::analysis
