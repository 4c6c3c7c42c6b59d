/*
 * Turns stored cells into numbers and judges them against bounds by sex or, for Таб_Ден, against
 * fixed T-score limits. load reads the reference table once into one hash per label plus a hash of
 * units, and later lookups touch memory alone. A judgement goes from the sex text to a pair of
 * labels, from there to the bounds, and then to judgeValue. Whatever is absent on that path
 * becomes an empty optional, which ends as no flag instead of an error.
 */
#include "referencerange.h"

#include "store/connection.h"
#include "store/schema.h"
#include "store/standardschema.h"
#include "store/statement.h"
#include "store/textformat.h"

#include <QLocale>

#include <cmath>

namespace velentor::analysis {

namespace {

const QString kSexColumn = QStringLiteral("Пол");
const QString kDensitometryTable = QStringLiteral("Таб_Ден");

// A bound cell as a number; 0 too is no bound.
std::optional<double> boundOf(const QVariant& cell)
{
    const std::optional<double> v = cellNumber(cell);
    if (v && *v == 0)
        return std::nullopt;
    return v;
}

} // namespace

Sex sexOf(const QString& text)
{
    if (text == QStringLiteral("м"))
        return Sex::Man;
    if (text == QStringLiteral("ж"))
        return Sex::Woman;
    return Sex::Unknown;
}

QColor flagColour(RangeFlag flag)
{
    switch (flag) {
    case RangeFlag::Above:
    case RangeFlag::Osteoporosis:
        return QColor(0xB0, 0x00, 0x00);
    case RangeFlag::Below:
        return QColor(0x00, 0x3C, 0xC8);
    case RangeFlag::Osteopenia:
        return QColor(0xA8, 0x55, 0x00);
    case RangeFlag::None:
        break;
    }
    return {};
}

QColor flagMarkerColour()
{
    return QColor(0xD0, 0x00, 0x00);
}

QString russianNumber(double value)
{
    QLocale l(QLocale::Russian, QLocale::Russia);
    // The Russian locale groups thousands by default; without this option 1234.5 would not come
    // out as plain "1234,5".
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> cellNumber(const QVariant& cell)
{
    if (!cell.isValid() || cell.isNull())
        return std::nullopt;
    const int type = cell.typeId();
    double v = 0;
    if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int) {
        v = cell.toDouble();
    } else {
        const QString text = cell.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        // The C locale is the second attempt, so text the first parser rejects still counts when
        // it is written with a decimal point.
        if (!store::textformat::tryParseNumber(text, &v)) {
            bool ok = false;
            v = QLocale::c().toDouble(text, &ok);
            if (!ok)
                return std::nullopt;
        }
    }
    // Checked after both branches, because a stored double can be infinite and the locale parser
    // accepts words such as "inf" and "nan".
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

RangeJudgement judgeValue(double value, const ReferenceBounds& bounds)
{
    if (value == 0 || !std::isfinite(value))
        return {};
    // Both comparisons are strict, so a value on the bound is in range: with a maximum of 5.5, the
    // value 5.5 gives no flag and 5.6 gives Above with "макс. 5,5".
    if (bounds.min && value < *bounds.min)
        return {RangeFlag::Below, QStringLiteral("ниже нормы (мин. %1)").arg(russianNumber(*bounds.min))};
    if (bounds.max && value > *bounds.max)
        return {RangeFlag::Above, QStringLiteral("выше нормы (макс. %1)").arg(russianNumber(*bounds.max))};
    return {};
}

RangeJudgement judgeTScore(double value)
{
    if (value == 0 || !std::isfinite(value))
        return {};
    // The lower limit is tested first, since such values are also below -1. So -2.5 is
    // osteoporosis, -2.4 osteopenia, and exactly -1 is not flagged.
    if (value <= -2.5)
        return {RangeFlag::Osteoporosis, QStringLiteral("ниже нормы (остеопороз: T ≤ −2,5)")};
    if (value < -1)
        return {RangeFlag::Osteopenia, QStringLiteral("ниже нормы (остеопения: T < −1)")};
    return {};
}

namespace {
// The label of the row of units, however a family spelt it: "Ед.изм.", "ед. изм", "Единицы", "Единицы измерения".
bool isUnitsLabel(const QString& label)
{
    // For example, "Ед. изм." becomes "ед. изм." and then "едизм", which matches the first
    // spelling below.
    QString bare = label.toLower();
    bare.remove(QLatin1Char(' ')).remove(QLatin1Char('.')).remove(QLatin1Char('_'));
    return bare == QStringLiteral("едизм") || bare == QStringLiteral("единицы") ||
           bare == QStringLiteral("единицыизмерения") || bare == QStringLiteral("единицаизмерения");
}
} // namespace

ReferenceRanges ReferenceRanges::load(const store::Connection& connection, const QString& referenceTable)
{
    ReferenceRanges ranges;
    if (referenceTable.isEmpty() || !connection.hasTable(referenceTable))
        return ranges;
    store::Statement st(connection, QStringLiteral("SELECT * FROM %1").arg(store::quoteIdentifier(referenceTable)));
    int sexColumn = -1;
    for (int c = 0; c < st.columnCount(); ++c)
        if (st.columnName(c) == kSexColumn)
            sexColumn = c;
    if (sexColumn < 0)
        return ranges;
    const QString labels[LabelCount] = {QStringLiteral("Мmin"), QStringLiteral("Мmax"), QStringLiteral("Жmin"),
                                        QStringLiteral("Жmax")};
    while (st.step()) {
        const QVariant labelCell = st.columnValue(sexColumn);
        if (labelCell.isNull())
            continue;
        const QString label = labelCell.toString();
        // The first units row that yields a unit wins. A later one goes on to the label loop,
        // where it matches none of the four labels.
        if (isUnitsLabel(label) && ranges.m_units.isEmpty()) {
            for (int c = 0; c < st.columnCount(); ++c) {
                const QString unit = st.columnValue(c).toString().trimmed();
                // A cell that reads as a number cannot be a unit, so a 0 standing in this row is
                // left out.
                if (c != sexColumn && !unit.isEmpty() && !cellNumber(unit))
                    ranges.m_units.insert(st.columnName(c), unit);
            }
            continue;
        }
        for (int l = 0; l < LabelCount; ++l) {
            // The first row of a label is the one the lookup returns; later duplicates are ignored.
            if (label != labels[l] || ranges.m_rows[l])
                continue;
            // Columns without a usable bound are stored too, as empty optionals, so bound() gives
            // the same answer for them as for an unknown column.
            QHash<QString, std::optional<double>> row;
            for (int c = 0; c < st.columnCount(); ++c)
                if (c != sexColumn)
                    row.insert(st.columnName(c), boundOf(st.columnValue(c)));
            ranges.m_rows[l] = std::move(row);
        }
    }
    return ranges;
}

ReferenceRanges ReferenceRanges::forAnalysisTable(const store::Connection& connection, const QString& analysisTable)
{
    return load(connection, store::standardschema::referenceTableOf(analysisTable));
}

bool ReferenceRanges::isEmpty() const
{
    // Looks at the four bound rows alone: a table holding just units counts as empty.
    for (const auto& row : m_rows)
        if (row)
            return false;
    return true;
}

std::optional<double> ReferenceRanges::bound(Label label, const QString& indicator) const
{
    // Two absences are told apart here, no row for the label and no such column in the row, and
    // both come back as no bound.
    const auto& row = m_rows[label];
    if (!row)
        return std::nullopt;
    return row->value(indicator, std::nullopt);
}

ReferenceBounds ReferenceRanges::bounds(const QString& indicator, Sex sex) const
{
    switch (sex) {
    case Sex::Man:
        return {bound(MenMin, indicator), bound(MenMax, indicator)};
    case Sex::Woman:
        return {bound(WomenMin, indicator), bound(WomenMax, indicator)};
    case Sex::Unknown:
        break;
    }
    return {};
}

RangeJudgement judgeAnalysisValue(const ReferenceRanges& ranges, const QString& analysisTable, const QString& indicator,
                                  const QString& sexText, double value)
{
    // Decided before the ranges are consulted, so for densitometry the sex text has no influence
    // on the result.
    if (analysisTable == kDensitometryTable)
        return store::schema::isTScoreColumn(indicator) ? judgeTScore(value) : RangeJudgement{};
    return ranges.judge(indicator, sexText, value);
}

} // namespace velentor::analysis
