/*
 * Reads the minimum and maximum of an indicator as text from a kind's reference table, and makes
 * the two points of a horizontal chart line. The current row's sex gives a prefix, the prefix plus
 * "min" or "max" gives the row label, and both lookups run one after the other through the same
 * query object.
 */
#include "referencevalues.h"

#include "chartpoint.h"
#include "filter.h"
#include "labkind.h"
#include "store/query.h"

namespace velentor::analysis {

QString lookupReferenceValue(store::Connection& connection, const LabKind& kind, store::Query& lookup,
                             const QString& indicator, const QString& rowLabel)
{
    // A column name cannot be a bound parameter and goes into the SQL as text, so the indicator
    // must pass admittedColumn first; the label is bound as usual.
    const QString column = admittedColumn(connection, kind.referenceTable, indicator);
    // The query is reused from one lookup to the next, so its former result and text are dropped
    // before new SQL is added.
    lookup.close();
    lookup.clearSql();
    lookup.addSql(QStringLiteral("SELECT Пол, %1 FROM %2 WHERE Пол = :label")
                      .arg(column, store::quoteIdentifier(kind.referenceTable)));
    lookup.bindValue(QStringLiteral("label"), rowLabel);
    lookup.open();
    if (lookup.recordCount() == 0)
        return {};
    lookup.first();
    // Field 0 is Пол and field 1 the indicator, in the order of the SELECT.
    return lookup.field(1).asString();
}

QString referencePrefix(const QString& sex)
{
    if (sex == QStringLiteral("ж"))
        return QStringLiteral("Ж");
    if (sex == QStringLiteral("м"))
        return QStringLiteral("М");
    return {};
}

QString referencePrefixOfCurrentRow(store::Query& rows)
{
    // Fields are read only when there is a row; an empty query goes on as an empty sex and so
    // gives an empty prefix.
    return referencePrefix(rows.recordCount() == 0 ? QString() : rows.fieldByName(QStringLiteral("Пол")).asString());
}

std::optional<ReferenceValues> lookupReferenceValues(store::Connection& connection, const LabKind& kind,
                                                     store::Query& rows, store::Query& lookup, const QString& indicator)
{
    const QString prefix = referencePrefixOfCurrentRow(rows);
    if (prefix.isEmpty())
        return std::nullopt;
    // Only admitted columns reach SQL; checking before the first read keeps both boxes as they were on failure.
    admittedColumn(connection, kind.referenceTable, indicator);
    ReferenceValues values;
    values.min = lookupReferenceValue(connection, kind, lookup, indicator, prefix + QStringLiteral("min"));
    values.max = lookupReferenceValue(connection, kind, lookup, indicator, prefix + QStringLiteral("max"));
    return values;
}

QList<QPointF> bandLine(store::Query& rows, double value)
{
    QList<QPointF> line;
    // Record numbers start at 1. Moving here changes the caller's current row, and with a single
    // row both points coincide.
    rows.setRecNo(1);
    line.append({chartX(rows.fieldByName(QStringLiteral("Дата")).asDateTime()), value});
    rows.last();
    line.append({chartX(rows.fieldByName(QStringLiteral("Дата")).asDateTime()), value});
    return line;
}

} // namespace velentor::analysis
