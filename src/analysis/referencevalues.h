#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace velentor::store {
class Connection;
class Query;
} // namespace velentor::store

// The reference values of the laboratory kinds: the lookup by sex and the band drawn from the two boxes.
namespace velentor::analysis {

struct LabKind;

struct ReferenceValues
{
    QString min;
    QString max;
};

// The reference row label prefix of a sex as the rows keep it ("м" → "М", "ж" → "Ж"); empty for anything else.
QString referencePrefix(const QString& sex);

// The minimum and maximum of indicator for the sex of rows' current row (an empty query counts as no sex), read
// from the kind's reference table through lookup; an absent reference row reads as an empty text. Nothing for a
// sex other than "м"/"ж". An indicator the reference table lacks fails before anything is read.
std::optional<ReferenceValues> lookupReferenceValues(store::Connection& connection, const LabKind& kind,
                                                     store::Query& rows, store::Query& lookup,
                                                     const QString& indicator);

// The pieces of the lookup, for a caller that shows each value as soon as it is read: the label prefix of the
// current row's sex (empty when there is nothing to look up), and one value by its row label ("Мmin", "Жmax").
QString referencePrefixOfCurrentRow(store::Query& rows);
QString lookupReferenceValue(store::Connection& connection, const LabKind& kind, store::Query& lookup,
                             const QString& indicator, const QString& rowLabel);

// One line of the band: value at the dates of the query's first and last row; the last row is current afterwards.
QList<QPointF> bandLine(store::Query& rows, double value);

} // namespace velentor::analysis
