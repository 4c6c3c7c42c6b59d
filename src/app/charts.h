#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointF>
#include <QString>

class QChartView;
class QLineSeries;
class QWidget;

namespace velentor::app {

// A line chart with a date axis (dd.MM.yyyy) at the bottom and a value axis at the left, titled as the program's
// charts are ("Дата", "Показатель").
QChartView* makeDateChart(const QString& name, const QString& accessibleName, QWidget* parent);
// Adds a line series bound to the chart's two axes; point labels show the values.
QLineSeries* addLineSeries(QChartView* view, const QString& name, const QString& legendText, const QColor& color,
                           bool inLegend);
void setChartTitle(QChartView* view, const QString& title);
QString chartTitle(QChartView* view);
void addPoint(QLineSeries* series, const QDateTime& x, double y);
// Says in words what the chart shows, as its accessible description for a screen reader: the title, how many
// points the data series has, its first and last date, its lowest and highest value, and the lines drawn by the
// other series (a reference band, T-score lines) with their values. Called after every change of the chart.
void describeChart(QChartView* view, const QLineSeries* data);
QString chartDescription(QChartView* view, const QLineSeries* data);
// Describes the chart when it goes out of scope, however the step that changed it ends.
struct DescribeOnExit
{
    QChartView* view;
    const QLineSeries* data;
    ~DescribeOnExit() { describeChart(view, data); }
};
// The date axis fitted to points from minX to maxX (milliseconds since the epoch): the range, with a margin at both
// ends that leaves room for labelRoom pixels beside the end points on a plot plotWidth pixels wide, and the number
// of ticks, which fall on whole days, each on another date.
struct DateAxisFit
{
    QDateTime from;
    QDateTime to;
    int tickCount;
};
DateAxisFit fitDateAxis(qreal minX, qreal maxX, qreal plotWidth, qreal labelRoom);
// Fits both axes to the points of every series and to pending, the points about to be put in one of them.
void rescaleAxes(QChartView* view, const QList<QPointF>& pending = {});

} // namespace velentor::app
