#pragma once

#include <QList>
#include <QPointF>
#include <QString>

namespace velentor::store {
class Query;
}

namespace velentor::analysis {

// The classification lines of a T-score chart: norm at 2.5, osteopenia at -1, osteoporosis at -2.5.
struct TScoreLines
{
    QList<QPointF> norm;
    QList<QPointF> osteopenia;
    QList<QPointF> osteoporosis;
};

// The lines span the dates of the result, the current (last) row first and then the first row; a column that is
// not a T-score, or a result without rows, gets no lines. The first row is current afterwards when lines were made.
TScoreLines tScoreLines(store::Query& rows, const QString& indicator);

} // namespace velentor::analysis
