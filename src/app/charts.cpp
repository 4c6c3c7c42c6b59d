#include "charts.h"

#include "analysis/chartpoint.h"
#include "store/textformat.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velentor::app {

namespace {
QDateTimeAxis* dateAxis(QChart* chart)
{
    const auto axes = chart->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<QDateTimeAxis*>(axes.first());
}
QValueAxis* valueAxis(QChart* chart)
{
    const auto axes = chart->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
}
} // namespace

QChartView* makeDateChart(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* chart = new QChart();
    chart->setTitle(QStringLiteral("График...."));
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    titleFont.setPixelSize(19); // 18.89 device-independent pixels
    chart->setTitleFont(titleFont);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Axis and point labels in the program's Russian form (decimal comma), as the grids show numbers.
    chart->setLocale(store::textformat::locale());
    chart->setLocalizeNumbers(true);

    auto* axisX = new QDateTimeAxis(chart);
    axisX->setFormat(QStringLiteral("dd.MM.yyyy"));
    axisX->setTitleText(QStringLiteral("Дата"));
    axisX->setTickCount(6);
    auto* axisY = new QValueAxis(chart);
    axisY->setTitleText(QStringLiteral("Показатель"));
    QFont axisFont = axisX->titleFont();
    axisFont.setBold(true);
    axisFont.setPixelSize(15); // 15.31 device-independent pixels
    axisX->setTitleFont(axisFont);
    axisY->setTitleFont(axisFont);
    axisX->setTitleBrush(QColor(0x0B, 0x19, 0xCE));
    axisY->setTitleBrush(QColor(0x12, 0x3F, 0xDD));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);

    auto* view = new QChartView(chart, parent); // the view owns the chart
    view->setObjectName(name);
    view->setAccessibleName(accessibleName);
    view->setAccessibleDescription(QStringLiteral("График пуст."));
    view->setRenderHint(QPainter::Antialiasing);
    view->setRubberBand(QChartView::RectangleRubberBand);
    return view;
}

QLineSeries* addLineSeries(QChartView* view, const QString& name, const QString& legendText, const QColor& color,
                           bool inLegend)
{
    QChart* chart = view->chart();
    auto* series = new QLineSeries(chart);
    series->setObjectName(name);
    series->setName(legendText);
    QPen pen(color);
    pen.setWidthF(4.65);
    series->setPen(pen);
    series->setPointsVisible(true);
    series->setPointLabelsVisible(true);
    series->setPointLabelsFormat(QStringLiteral("@yPoint"));
    series->setPointLabelsColor(QColor(0xF9, 0x45, 0x45));
    chart->addSeries(series);
    if (auto* x = dateAxis(chart))
        series->attachAxis(x);
    if (auto* y = valueAxis(chart))
        series->attachAxis(y);
    const auto markers = chart->legend()->markers(series);
    for (QLegendMarker* m : markers)
        m->setVisible(inLegend);
    return series;
}

void setChartTitle(QChartView* view, const QString& title)
{
    view->chart()->setTitle(title);
}

QString chartTitle(QChartView* view)
{
    return view->chart()->title();
}

void addPoint(QLineSeries* series, const QDateTime& x, double y)
{
    series->append(analysis::chartX(x), y);
}

QString chartDescription(QChartView* view, const QLineSeries* data)
{
    QChart* chart = view->chart();
    const QString title = chart->title().trimmed();
    QString text = title.isEmpty() ? QString() : title + QStringLiteral(". ");
    const auto day = [](qreal x) {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(x)).date().toString(QStringLiteral("dd.MM.yyyy"));
    };
    const QList<QPointF> points = data ? data->points() : QList<QPointF>();
    if (points.isEmpty()) {
        text += QStringLiteral("Точек нет.");
    } else {
        const auto [first, last] = std::minmax_element(
            points.cbegin(), points.cend(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        const auto [low, high] = std::minmax_element(points.cbegin(), points.cend(),
                                                     [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        text += QStringLiteral("Точек: %1, с %2 по %3. Наименьшее значение: %4, наибольшее: %5.")
                    .arg(points.size())
                    .arg(day(first->x()), day(last->x()), store::textformat::number(low->y()),
                         store::textformat::number(high->y()));
    }
    // The points a second colour marks, which a listener cannot see: how many of each kind.
    QStringList marked;
    for (const QScatterSeries* marks : chart->findChildren<QScatterSeries*>(Qt::FindDirectChildrenOnly))
        if (marks->count() > 0)
            marked << marks->name() + QStringLiteral(" — ") + QString::number(marks->count());
    if (!marked.isEmpty())
        text += QStringLiteral(" Отмечены: ") + marked.join(QStringLiteral("; ")) + QStringLiteral(".");
    QStringList lines;
    for (QAbstractSeries* s : chart->series()) {
        // Band and threshold lines only: the dots that mark out-of-range values are no line of their own.
        auto* line = qobject_cast<QLineSeries*>(s);
        if (!line || line == data || line->count() == 0)
            continue;
        const QList<QPointF> ends = line->points();
        const auto [low, high] = std::minmax_element(ends.cbegin(), ends.cend(),
                                                     [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        QString value = store::textformat::number(low->y());
        if (high->y() != low->y())
            value = QStringLiteral("от %1 до %2").arg(value, store::textformat::number(high->y()));
        lines << line->name() + QStringLiteral(" — ") + value;
    }
    if (!lines.isEmpty())
        text += QStringLiteral(" Линии: ") + lines.join(QStringLiteral("; ")) + QStringLiteral(".");
    return text;
}

void describeChart(QChartView* view, const QLineSeries* data)
{
    view->setAccessibleDescription(chartDescription(view, data));
}

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// The room the value labels of the end points (those at minX or maxX) take beside their points, in pixels: half
// the widest of them and a little air. Only the end points' labels can reach past the plot's sides.
qreal endLabelRoom(QChart* chart, const QList<QPointF>& pending, qreal minX, qreal maxX)
{
    qreal widest = 0;
    const auto take = [&](const QList<QPointF>& points, const QFont& font) {
        const QFontMetricsF metrics(font);
        for (const QPointF& p : points)
            if (p.x() == minX || p.x() == maxX)
                widest = std::max(widest, metrics.horizontalAdvance(chart->locale().toString(p.y(), 'g', 6)));
    };
    QFont font;
    for (QAbstractSeries* s : chart->series()) {
        auto* line = qobject_cast<QXYSeries*>(s);
        if (!line || !line->pointLabelsVisible())
            continue;
        font = line->pointLabelsFont();
        take(line->points(), font);
    }
    take(pending, font);
    return widest / 2 + 6;
}

} // namespace

DateAxisFit fitDateAxis(qreal minX, qreal maxX, qreal plotWidth, qreal labelRoom)
{
    // A margin at both ends, so that the first and last points and their labels are drawn whole: at least a day, at
    // least a few percent of the span, and as much as the labels need on a plot of this width.
    const qreal span = maxX - minX;
    qreal margin = std::max<qreal>(kDayMs, span * 0.03);
    if (plotWidth > 2 * labelRoom + 1)
        margin = std::max(margin, labelRoom * span / (plotWidth - 2 * labelRoom));
    // Whole days at both ends and a whole number of days between the ticks, so that every tick falls on the
    // midnight of the date it names and no two ticks name the same date.
    QDate first = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(minX - margin))).date();
    const QDateTime lastMoment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(maxX + margin)));
    QDate last = lastMoment.date();
    if (lastMoment > last.startOfDay())
        last = last.addDays(1);
    const qint64 days = std::max<qint64>(2, first.daysTo(last));
    const qint64 intervals = std::min<qint64>(days, 5);
    const qint64 step = (days + intervals - 1) / intervals;
    // The days the ticks add beyond the margins, shared between both ends.
    first = first.addDays(-(step * intervals - days) / 2);
    return {first.startOfDay(), first.addDays(step * intervals).startOfDay(), static_cast<int>(intervals + 1)};
}

void rescaleAxes(QChartView* view, const QList<QPointF>& pending)
{
    QChart* chart = view->chart();
    qreal minX = std::numeric_limits<qreal>::max(), maxX = std::numeric_limits<qreal>::lowest();
    qreal minY = minX, maxY = maxX;
    bool any = false;
    const auto take = [&](const QList<QPointF>& points) {
        for (const QPointF& p : points) {
            any = true;
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    };
    for (QAbstractSeries* s : chart->series())
        if (auto* line = qobject_cast<QXYSeries*>(s))
            take(line->points());
    take(pending);
    if (!any)
        return;
    // A chart not laid out yet is taken as a narrow one, which asks for the larger margin.
    const qreal plotWidth = chart->plotArea().width() > 200 ? chart->plotArea().width() : 600;
    if (auto* x = dateAxis(chart)) {
        const DateAxisFit fit = fitDateAxis(minX, maxX, plotWidth, endLabelRoom(chart, pending, minX, maxX));
        x->setTickCount(fit.tickCount);
        x->setRange(fit.from, fit.to);
    }
    // Room above the highest point for its value label, and below the lowest for the line's width.
    const qreal padY = std::max((maxY - minY) * 0.12, 0.5);
    if (auto* y = valueAxis(chart)) {
        y->setRange(minY - padY, maxY + padY);
        y->applyNiceNumbers();
    }
}

} // namespace velentor::app
