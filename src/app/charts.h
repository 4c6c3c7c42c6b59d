#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointF>
#include <QString>

class QCategoryAxis;
class QChartView;
class QLineSeries;
class QWidget;

namespace velentor::app {

// What a chart says in its title until it has been drawn: how to draw it.
QString emptyChartHint();
// A line chart with a date axis at the bottom, ticked on round dates, and a value axis at the left, titled as the
// program's charts are ("Дата", "Показатель"). Until it is drawn its title is emptyHint and its axes carry no
// labels.
QChartView* makeDateChart(const QString& name, const QString& accessibleName, QWidget* parent,
                          const QString& emptyHint = emptyChartHint());
// Adds a line series bound to the chart's two axes, without markers or labels of its own.
QLineSeries* addLineSeries(QChartView* view, const QString& name, const QString& legendText, const QColor& color,
                           bool inLegend);
// Makes series the chart's data line: its points are marked and their values labelled above the markers
// (valuelabels.h), and the chart counts as empty while it has no points.
void setDataSeries(QChartView* view, QLineSeries* series);
// Whether the data line has points: an empty chart is neither described by values nor saved as a picture.
bool chartHasPoints(QChartView* view);
// Whether the note «Значений для графика нет.» shows over the plot: drawn, but with no point on the data line.
bool showsEmptyNote(QChartView* view);
// The value axis's title: "Показатель", with the unit after a comma where there is one ("Показатель, ммоль/л").
void setValueUnit(QChartView* view, const QString& unit);
QString valueAxisTitle(QChartView* view);
// The date axis: one category per tick, its label on the tick's date.
QCategoryAxis* chartDateAxis(QChartView* view);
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
// Fits both axes to the points of every series and to pending, the points about to be put in one of them: the dates
// to round ticks enclosing them with a margin, the values with room above the highest for its label. A chart with
// no points at all shows no axis labels; one whose data line is empty after a run says so over its plot.
void rescaleAxes(QChartView* view, const QList<QPointF>& pending = {});

} // namespace velentor::app
