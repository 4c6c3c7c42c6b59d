/*
 * Builds three level threshold lines for a chart, each from two points dated by the query's
 * current row and its first row.
 */
#include "densitometry.h"

#include "chartpoint.h"
#include "store/query.h"
#include "store/schema.h"

namespace velentor::analysis {

TScoreLines tScoreLines(store::Query& rows, const QString& indicator)
{
    TScoreLines lines;
    if (!store::schema::isTScoreColumn(indicator) || rows.recordCount() == 0)
        return lines;
    const auto addLines = [&] {
        const double x = chartX(rows.fieldByName(QStringLiteral("Дата")).asDateTime());
        lines.norm.append({x, 2.5});
        lines.osteopenia.append({x, -1.0});
        lines.osteoporosis.append({x, -2.5});
    };
    // Must come before setRecNo moves the query, or both points would take the first row's date.
    addLines();
    rows.setRecNo(1);
    addLines();
    return lines;
}

} // namespace velentor::analysis
