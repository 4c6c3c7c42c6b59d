#include "charts.h"

#include "analysis/chartpoint.h"
#include "analysis/dateticks.h"
#include "store/textformat.h"
#include "valuelabels.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velentor::app {

namespace {
const char* const kDataSeries = "velentorDataSeries";
const char* const kEmptyHint = "velentorEmptyHint";
const char* const kTickWidth = "velentorTickWidth";
const QString kValueTitle = QStringLiteral("Показатель");

QCategoryAxis* dateAxis(QChart* chart)
{
    const auto axes = chart->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis*>(axes.first());
}
QValueAxis* valueAxis(QChart* chart)
{
    const auto axes = chart->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
}
} // namespace

QString emptyChartHint()
{
    return QStringLiteral("Выберите человека и показатель и нажмите «Обновить»");
}

QChartView* makeDateChart(const QString& name, const QString& accessibleName, QWidget* parent, const QString& emptyHint)
{
    auto* chart = new QChart();
    chart->setTitle(emptyHint);
    chart->setProperty(kEmptyHint, emptyHint);
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    titleFont.setPixelSize(19); // 18.89 device-independent pixels
    chart->setTitleFont(titleFont);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Axis and point labels in the program's Russian form (decimal comma), as the grids show numbers.
    chart->setLocale(store::textformat::locale());
    chart->setLocalizeNumbers(true);

    // Ticks of our own on round dates: a date-time axis spreads its ticks evenly, so they fall on odd days.
    auto* axisX = new QCategoryAxis(chart);
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisX->setTitleText(QStringLiteral("Дата"));
    auto* axisY = new QValueAxis(chart);
    axisY->setTitleText(kValueTitle);
    // No labels until there are points to scale to: an empty chart has no dates and no values to show.
    axisX->setVisible(false);
    axisY->setVisible(false);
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
    view->setAccessibleDescription(emptyHint + QStringLiteral(". График пуст."));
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
    // Markers are the data line's (setDataSeries): a band or threshold line has no points to mark.
    series->setPointsVisible(false);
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

namespace {
void centreEmptyNote(QChart* chart);
}

void setDataSeries(QChartView* view, QLineSeries* series)
{
    QChart* chart = view->chart();
    chart->setProperty(kDataSeries, QVariant::fromValue<QObject*>(series));
    series->setPointsVisible(true);
    series->setMarkerSize(9);
    labelValues(view, series);
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart] { centreEmptyNote(chart); });
    // A chart drawn while its tab was hidden chose its ticks for a guessed width: once laid out at another width, it
    // chooses them again (queued, not inside the layout that reported the change).
    QObject::connect(
        chart, &QChart::plotAreaChanged, view,
        [view](const QRectF& plot) {
            const qreal used = view->chart()->property(kTickWidth).toReal();
            if (used > 0 && std::abs(plot.width() - used) > 60)
                rescaleAxes(view);
        },
        Qt::QueuedConnection);
}

namespace {
QLineSeries* dataSeries(QChartView* view)
{
    return qobject_cast<QLineSeries*>(view->chart()->property(kDataSeries).value<QObject*>());
}
} // namespace

bool chartHasPoints(QChartView* view)
{
    const QLineSeries* data = dataSeries(view);
    return data && data->count() > 0;
}

void setValueUnit(QChartView* view, const QString& unit)
{
    if (auto* y = valueAxis(view->chart()))
        y->setTitleText(unit.trimmed().isEmpty() ? kValueTitle : kValueTitle + QStringLiteral(", ") + unit.trimmed());
}

QString valueAxisTitle(QChartView* view)
{
    const QValueAxis* y = valueAxis(view->chart());
    return y ? y->titleText() : QString();
}

QCategoryAxis* chartDateAxis(QChartView* view)
{
    return dateAxis(view->chart());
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
        // Every value, also those whose labels did not fit on the chart; a lifetime of thousands is cut short.
        constexpr qsizetype kSaid = 2000;
        QStringList values;
        values.reserve(std::min(points.size(), kSaid));
        for (qsizetype i = 0; i < points.size() && i < kSaid; ++i)
            values << day(points.at(i).x()) + QStringLiteral(" — ") + valueText(points.at(i).y());
        text += QStringLiteral(" Значения: ") + values.join(QStringLiteral("; "));
        if (points.size() > kSaid)
            text += QStringLiteral(" и ещё %1").arg(points.size() - kSaid);
        text += QStringLiteral(".");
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

qreal msOf(QDate date)
{
    return static_cast<qreal>(date.startOfDay().toMSecsSinceEpoch());
}

// The note over an empty plot after a run: the title names what was asked for, the note says nothing was found.
QGraphicsSimpleTextItem* emptyNote(QChart* chart)
{
    const QList<QGraphicsItem*> children = chart->childItems();
    for (QGraphicsItem* item : children)
        if (item->data(0).toString() == QStringLiteral("emptyNote"))
            return static_cast<QGraphicsSimpleTextItem*>(item);
    auto* made = new QGraphicsSimpleTextItem(QStringLiteral("Значений для графика нет."), chart);
    made->setData(0, QStringLiteral("emptyNote"));
    QFont font = made->font();
    font.setPixelSize(18);
    made->setFont(font);
    made->setZValue(1200);
    made->hide();
    return made;
}

void centreEmptyNote(QChart* chart)
{
    QGraphicsSimpleTextItem* note = emptyNote(chart);
    const QRectF plot = chart->plotArea();
    const QRectF box = note->boundingRect();
    note->setPos(plot.center().x() - box.width() / 2, plot.center().y() - box.height() / 2);
}

void placeEmptyNote(QChartView* view, bool hasData)
{
    QChart* chart = view->chart();
    const bool drawn = chart->title() != chart->property(kEmptyHint).toString();
    QGraphicsSimpleTextItem* note = emptyNote(chart);
    note->setVisible(!hasData && drawn && dataSeries(view));
    centreEmptyNote(chart);
}

// The ticks of the date axis as categories, each label on its tick's date.
void setDateTicks(QCategoryAxis* axis, const analysis::DateTicks& ticks, qreal from, qreal to)
{
    const QStringList old = axis->categoriesLabels();
    for (const QString& label : old)
        axis->remove(label);
    axis->setRange(from, to);
    axis->setStartValue(from);
    for (const QDate& d : ticks.dates)
        if (msOf(d) > from && msOf(d) <= to)
            axis->append(analysis::tickLabel(d, ticks.unit), msOf(d));
}

} // namespace

bool showsEmptyNote(QChartView* view)
{
    return emptyNote(view->chart())->isVisible();
}

void rescaleAxes(QChartView* view, const QList<QPointF>& pending)
{
    QChart* chart = view->chart();
    qreal minX = std::numeric_limits<qreal>::max(), maxX = std::numeric_limits<qreal>::lowest();
    qreal minY = minX, maxY = maxX;
    bool any = false;
    const auto take = [&](const QList<QPointF>& points) {
        for (const QPointF& p : points) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                continue;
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
    const QLineSeries* data = dataSeries(view);
    placeEmptyNote(view, (data && data->count() > 0) || !pending.isEmpty());
    QCategoryAxis* x = dateAxis(chart);
    QValueAxis* y = valueAxis(chart);
    // An empty chart shows no axes at all: it has no dates and no values to name.
    if (x)
        x->setVisible(any);
    if (y)
        y->setVisible(any);
    if (!any) {
        if (x)
            setDateTicks(x, {}, x->min(), x->max());
        return;
    }
    if (x) {
        x->setLabelsVisible(true);
        // A chart not laid out yet is taken as wide as its view leaves room for, or as a narrow one.
        qreal plotWidth = chart->plotArea().width();
        if (plotWidth < 200)
            plotWidth = view->width() > 400 ? view->width() - 150 : 600;
        chart->setProperty(kTickWidth, plotWidth);
        // A margin at both ends, so that the end points' markers are drawn whole: at least a day and a few percent
        // of the span, out to whole days.
        const qreal margin = std::max<qreal>(kDayMs, (maxX - minX) * 0.03);
        const QDate first = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(minX - margin))).date();
        const QDateTime lastMoment = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::ceil(maxX + margin)));
        QDate last = lastMoment.date();
        if (lastMoment > last.startOfDay())
            last = last.addDays(1);
        const qreal from = msOf(first), to = msOf(last);
        // A date label is some 70 pixels wide: a tick every 110 pixels or so keeps them apart. The round ticks
        // around the range are chosen, those inside it shown; none so near the right end that its label is cut.
        const int maxTicks = std::max(3, static_cast<int>(plotWidth / 110)) + 2;
        analysis::DateTicks ticks = analysis::roundDateTicks(first, last, maxTicks);
        const qreal edge = 40 * (to - from) / plotWidth;
        ticks.dates.removeIf([&](const QDate& d) { return msOf(d) < from || msOf(d) > to - edge; });
        // The ticks at the very start a hair inside the range, where the axis still draws their labels.
        setDateTicks(x, ticks, from - (to - from) * 0.002, to);
    }
    // Room above the highest point for its value label, and below the lowest for the marker.
    const qreal padY = std::max((maxY - minY) * 0.15, 0.5);
    if (y) {
        y->setRange(minY - padY, maxY + padY);
        y->applyNiceNumbers();
    }
}

} // namespace velentor::app
