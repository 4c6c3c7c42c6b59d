#pragma once

#include <QList>
#include <QRectF>

// Which value labels of a chart's points are drawn: as many as fit without overlapping, the telling ones first.
namespace velentor::analysis {

// The order in which the points' labels claim room: the first point, the last, the highest, the lowest, the flagged
// ones (out of range) in point order, then the rest in point order. Each index appears once.
QList<int> labelOrder(const QList<double>& values, const QList<bool>& flagged);

// The labels drawn, as indices in ascending order: taken in order, a label is drawn when its box lies inside bounds,
// keeps gap pixels clear of every label drawn before it and does not cover the marker of another point (markers[i]
// is point i's own, which its label sits above).
QList<int> fittingLabels(const QList<QRectF>& boxes, const QList<int>& order, const QRectF& bounds,
                         const QList<QRectF>& markers, qreal gap);

} // namespace velentor::analysis
