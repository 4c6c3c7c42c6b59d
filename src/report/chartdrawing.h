#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// A small dated line chart drawn with QPainter alone, for the report's pages.
namespace velentor::report::detail {

// One value of a charted indicator: X a day serial, Y the value; flagged points are drawn in the second colour.
struct ChartPoint
{
    double date = 0;
    double value = 0;
    bool flagged = false;
};

// A horizontal line over the whole date span: a reference bound or a classification line.
struct ChartLine
{
    double value = 0;
    QColor colour;
    QString label;
};

// One line of a chart with several: its points, colour, dash and legend text.
struct ChartSeries
{
    std::vector<ChartPoint> points;
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine;
    QString label;
};

// Draws a dated line chart into area with QPainter alone: title, value axis with round steps, date axis
// (dd.MM.yyyy), the horizontal lines with their labels, the values as a line with points. Nothing for no points.
void drawReportChart(QPainter& painter, const QRectF& area, const QString& title, const std::vector<ChartPoint>& points,
                     const std::vector<ChartLine>& lines);

// The same with several lines, named in a legend under the chart (when there is more than one).
void drawReportChart(QPainter& painter, const QRectF& area, const QString& title,
                     const std::vector<ChartSeries>& series, const std::vector<ChartLine>& lines);

// The colours of the chart's points and the band lines, as the window draws them.
QColor chartValueColour();
QColor chartBandColour();

} // namespace velentor::report::detail
