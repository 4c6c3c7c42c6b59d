#include "valuelabels.h"

#include "analysis/chartlabels.h"
#include "store/textformat.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsObject>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSet>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>

namespace velentor::app {

namespace {

constexpr qreal kPointer = 7; // the pointer's length from the marker's top to the box
constexpr qreal kPadding = 3; // around the text inside the box
constexpr qreal kGap = 2;     // kept clear between two boxes
const QColor kPointerColour(0xF9, 0x45, 0x45);

QFont labelFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

// Works out which labels fit where, for the chart as it is now laid out.
QList<DrawnLabel> placeLabels(QChart* chart, QLineSeries* data)
{
    QList<DrawnLabel> out;
    const QList<QPointF> points = data->points();
    if (points.isEmpty() || !data->isVisible() || chart->plotArea().width() < 10)
        return out;
    // The flagged points: those a marker series of the chart ringed.
    QSet<QPair<qreal, qreal>> flaggedAt;
    for (const QScatterSeries* marks : chart->findChildren<QScatterSeries*>(Qt::FindDirectChildrenOnly))
        for (const QPointF& p : marks->points())
            flaggedAt.insert({p.x(), p.y()});
    const QFontMetricsF metrics(labelFont());
    const QRectF plot = chart->plotArea();
    // The marker as drawn: its size and the line's pen around it.
    const qreal half = (data->markerSize() + data->pen().widthF()) / 2;
    QList<double> values;
    QList<bool> flagged;
    QList<QRectF> boxes, markers;
    QStringList texts;
    values.reserve(points.size());
    for (const QPointF& p : points) {
        const QPointF at = chart->mapToPosition(p, data);
        const QString text = valueText(p.y());
        const qreal width = metrics.horizontalAdvance(text) + 2 * kPadding;
        const qreal height = metrics.height() + 2 * kPadding / 2;
        QRectF box(at.x() - width / 2, at.y() - half - kPointer - height, width, height);
        // Kept inside the plot sideways; it stays above its marker, so it never moves down.
        if (box.left() < plot.left())
            box.moveLeft(plot.left());
        if (box.right() > plot.right())
            box.moveRight(plot.right());
        values << p.y();
        flagged << flaggedAt.contains({p.x(), p.y()});
        boxes << box;
        markers << QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half);
        texts << text;
    }
    const QList<int> drawn = analysis::fittingLabels(boxes, analysis::labelOrder(values, flagged), plot, markers, kGap);
    out.reserve(drawn.size());
    for (const int i : drawn)
        out.append({boxes.at(i), markers.at(i), texts.at(i), points.at(i)});
    return out;
}

// The layer over the plot that draws the labels; it lays them out again when the line, the axes or the plot change.
class ValueLabelLayer : public QGraphicsObject
{
public:
    ValueLabelLayer(QChart* chart, QLineSeries* data) : QGraphicsObject(chart), m_chart(chart), m_data(data)
    {
        setObjectName(QStringLiteral("ValueLabels"));
        // Above the line and the flag rings, so that no label is drawn under a marker of its own line.
        setZValue(1100);
        const auto changed = [this] {
            m_valid = false;
            prepareGeometryChange();
            update();
        };
        connect(data, &QXYSeries::pointsReplaced, this, changed);
        connect(data, &QXYSeries::pointsRemoved, this, changed);
        connect(data, &QXYSeries::pointAdded, this, changed);
        connect(data, &QXYSeries::pointReplaced, this, changed);
        connect(data, &QXYSeries::pointRemoved, this, changed);
        connect(data, &QXYSeries::visibleChanged, this, changed);
        connect(chart, &QChart::plotAreaChanged, this, changed);
        for (QAbstractAxis* axis : chart->axes())
            if (auto* values = qobject_cast<QValueAxis*>(axis))
                connect(values, &QValueAxis::rangeChanged, this, changed);
    }

    QLineSeries* data() const { return m_data; }

    const QList<DrawnLabel>& labels()
    {
        if (!m_valid) {
            m_labels = placeLabels(m_chart, m_data);
            m_valid = true;
        }
        return m_labels;
    }

    QRectF boundingRect() const override { return m_chart->plotArea(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QList<DrawnLabel>& drawn = labels();
        if (drawn.isEmpty())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setFont(labelFont());
        QPen pointer(kPointerColour);
        pointer.setWidthF(2);
        for (const DrawnLabel& l : drawn) {
            const qreal x = std::clamp(l.marker.center().x(), l.box.left() + 2, l.box.right() - 2);
            painter->setPen(pointer);
            painter->drawLine(QPointF(x, l.marker.top() - 1), QPointF(x, l.box.bottom()));
            painter->fillRect(l.box, Qt::white);
            painter->setPen(Qt::black);
            painter->drawText(l.box, Qt::AlignCenter, l.text);
        }
        painter->restore();
    }

private:
    QChart* m_chart;
    QLineSeries* m_data;
    QList<DrawnLabel> m_labels;
    bool m_valid = false;
};

// The layer is a graphics child of the chart, not a QObject child: the chart keeps a pointer to it.
const char* const kLayer = "velentorValueLabels";

ValueLabelLayer* layerOf(QChartView* view)
{
    return dynamic_cast<ValueLabelLayer*>(view->chart()->property(kLayer).value<QObject*>());
}

} // namespace

QString valueText(double value)
{
    return store::textformat::number(value);
}

void labelValues(QChartView* view, QLineSeries* data)
{
    data->setPointLabelsVisible(false);
    auto* layer = new ValueLabelLayer(view->chart(), data);
    view->chart()->setProperty(kLayer, QVariant::fromValue<QObject*>(layer));
    // The value of the point nearest the pointer, for the labels left out where they would overlap.
    QObject::connect(data, &QXYSeries::hovered, view, [view, data](const QPointF& at, bool entered) {
        if (!entered) {
            QToolTip::hideText();
            return;
        }
        QChart* chart = view->chart();
        const QPointF mouse = chart->mapToPosition(at, data);
        const QList<QPointF> points = data->points();
        qsizetype nearest = -1;
        qreal best = 0;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF p = chart->mapToPosition(points.at(i), data);
            const qreal d = std::hypot(p.x() - mouse.x(), p.y() - mouse.y());
            if (nearest < 0 || d < best) {
                nearest = i;
                best = d;
            }
        }
        if (nearest < 0 || best > 24)
            return;
        const QPointF p = points.at(nearest);
        const QString day =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(p.x())).date().toString(QStringLiteral("dd.MM.yyyy"));
        QToolTip::showText(QCursor::pos(), day + QStringLiteral(": ") + valueText(p.y()), view);
    });
}

QList<DrawnLabel> drawnLabels(QChartView* view)
{
    ValueLabelLayer* layer = layerOf(view);
    return layer ? layer->labels() : QList<DrawnLabel>();
}

} // namespace velentor::app
