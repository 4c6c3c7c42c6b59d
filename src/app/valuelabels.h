#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QChartView;
class QLineSeries;

namespace velentor::app {

// The value labels of a chart's data line, drawn by the chart itself above each point's marker, never under it:
// a white box with the value and a short pointer down to the marker. Where boxes would overlap or cover another
// point's marker, only those that fit are drawn, the first, last, highest, lowest and flagged points first; every
// value shows on hover and is in the chart's accessible description.
void labelValues(QChartView* view, QLineSeries* data);

// One drawn label, in the chart's coordinates: its box, the marker of its point, its text and the point.
struct DrawnLabel
{
    QRectF box;
    QRectF marker;
    QString text;
    QPointF point;
};
// The labels as the chart draws them now, at its present size; nothing for a chart without a labelled line.
QList<DrawnLabel> drawnLabels(QChartView* view);

// A point's value as its label and hover text write it: the Russian number form ("5,4").
QString valueText(double value);

} // namespace velentor::app
