#include "rangeflags.h"

#include "analysis/chartpoint.h"
#include "querymodel.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/standardschema.h"
#include "store/textformat.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsObject>
#include <QLocale>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <cmath>
#include <optional>

namespace velentor::app {

namespace {

const QString kSex = QStringLiteral("Пол");
const QString kDate = QStringLiteral("Дата");
const QString kName = QStringLiteral("Имя");

} // namespace

QColor flagTextColour(analysis::RangeFlag flag)
{
    return analysis::flagColour(flag);
}

RangeFlags::RangeFlags(QueryTableModel& model, store::Connection& connection, QString analysisTable)
    : QObject(&model), m_query(model.query()), m_model(model), m_connection(connection),
      m_table(std::move(analysisTable)), m_densitometry(m_table == QStringLiteral("Таб_Ден"))
{
    // The query's columns change only with a reset; the next cell asked after it maps them again.
    connect(&m_query, &store::Query::resetBegin, this, [this] { invalidate(); });
    connect(&m_query, &store::Query::resetEnd, this, [this] { invalidate(); });
    m_model.setCellJudge([this](int row, int column) { return judge(row, column); });
}

void RangeFlags::reloadRanges()
{
    m_ranges = m_densitometry ? analysis::ReferenceRanges()
                              : analysis::ReferenceRanges::forAnalysisTable(m_connection, m_table);
    invalidate();
    m_model.refreshFlags();
}

void RangeFlags::mapColumns() const
{
    m_mapped = true;
    m_sexColumn = -1;
    m_rules.clear();
    if (!m_query.isOpen())
        return;
    const int count = m_query.fieldCount();
    m_rules.resize(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        const QString name = m_query.fieldName(c);
        if (name == kSex) {
            m_sexColumn = c;
            continue;
        }
        // The leading columns are never indicators, whatever a hand-made reference table holds under their names.
        if (name == kDate || name == kName || name == store::standardschema::kKeyColumn)
            continue;
        ColumnRule& rule = m_rules[static_cast<std::size_t>(c)];
        if (m_densitometry) {
            rule.tScore = store::schema::isTScoreColumn(name);
            rule.judged = rule.tScore;
            continue;
        }
        rule.men = m_ranges.bounds(name, analysis::Sex::Man);
        rule.women = m_ranges.bounds(name, analysis::Sex::Woman);
        rule.judged = !rule.men.isEmpty() || !rule.women.isEmpty();
    }
}

analysis::RangeJudgement RangeFlags::judge(int row, int column) const
{
    if (!m_mapped || static_cast<std::size_t>(m_query.isOpen() ? m_query.fieldCount() : 0) != m_rules.size())
        mapColumns();
    if (column < 0 || static_cast<std::size_t>(column) >= m_rules.size() || row < 0 || row >= m_query.recordCount())
        return {};
    const ColumnRule& rule = m_rules[static_cast<std::size_t>(column)];
    if (!rule.judged)
        return {};
    const std::optional<double> value = analysis::cellNumber(m_query.cellValue(row, column));
    if (!value)
        return {};
    if (rule.tScore)
        return analysis::judgeTScore(*value);
    if (m_sexColumn < 0)
        return {};
    switch (analysis::sexOf(m_query.cellValue(row, m_sexColumn).toString())) {
    case analysis::Sex::Man:
        return analysis::judgeValue(*value, rule.men);
    case analysis::Sex::Woman:
        return analysis::judgeValue(*value, rule.women);
    case analysis::Sex::Unknown:
        break;
    }
    return {};
}

std::vector<RangeFlags::FlaggedPoint> RangeFlags::flaggedPoints(const QString& indicator) const
{
    std::vector<FlaggedPoint> points;
    if (!m_query.isOpen())
        return points;
    const int column = m_query.fieldIndex(indicator);
    const int dateColumn = m_query.fieldIndex(kDate);
    if (column < 0 || dateColumn < 0)
        return points;
    const int n = m_query.recordCount();
    for (int r = 0; r < n; ++r) {
        const analysis::RangeJudgement j = judge(r, column);
        if (!j.isFlagged())
            continue;
        const double day = m_query.valueSerial(m_query.cellValue(r, dateColumn));
        if (!store::dayserial::isValid(day))
            continue;
        points.push_back(
            {analysis::chartPoint(day, analysis::cellNumber(m_query.cellValue(r, column)).value_or(0)), j.flag});
    }
    return points;
}

namespace {

// Draws the points of a marker series over the chart's plot area in one pass. The chart is not given the series
// itself: Qt Charts makes one graphics item per scatter point, and thousands of flagged values then cost more than
// the line they sit on. The series stays the list of points, their colour and size.
class FlagMarkerLayer : public QGraphicsObject
{
public:
    FlagMarkerLayer(QChart* chart, QScatterSeries* markers) : QGraphicsObject(chart), m_chart(chart), m_markers(markers)
    {
        // Above the chart's lines; the plot area clip keeps it off the title and the axes.
        setZValue(1000);
        const auto repaint = [this] { update(); };
        connect(markers, &QXYSeries::pointsReplaced, this, repaint);
        connect(markers, &QXYSeries::pointsRemoved, this, repaint);
        connect(markers, &QXYSeries::pointAdded, this, repaint);
        connect(markers, &QXYSeries::pointReplaced, this, repaint);
        connect(markers, &QXYSeries::pointRemoved, this, repaint);
        connect(markers, &QXYSeries::colorChanged, this, repaint);
        connect(markers, &QXYSeries::markerSizeChanged, this, repaint);
        connect(markers, &QXYSeries::visibleChanged, this, repaint);
        connect(chart, &QChart::plotAreaChanged, this, [this] {
            prepareGeometryChange();
            update();
        });
        for (QAbstractAxis* axis : chart->axes()) {
            if (auto* values = qobject_cast<QValueAxis*>(axis))
                connect(values, &QValueAxis::rangeChanged, this, repaint);
            else if (auto* dates = qobject_cast<QDateTimeAxis*>(axis))
                connect(dates, &QDateTimeAxis::rangeChanged, this, repaint);
        }
    }

    QRectF boundingRect() const override { return m_chart->plotArea(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QList<QAbstractSeries*> placed = m_chart->series();
        if (m_markers->count() == 0 || !m_markers->isVisible() || placed.isEmpty())
            return;
        painter->save();
        painter->setClipRect(m_chart->plotArea());
        painter->setRenderHint(QPainter::Antialiasing);
        // The series' outline too, as a scatter marker is drawn: it covers the line's own point underneath.
        painter->setPen(m_markers->pen());
        painter->setBrush(m_markers->color());
        const qreal radius = m_markers->markerSize() / 2;
        // Every line of the chart is on the same two axes, so any of them maps values to positions.
        for (const QPointF& value : m_markers->points())
            painter->drawEllipse(m_chart->mapToPosition(value, placed.first()), radius, radius);
        painter->restore();
    }

private:
    QChart* m_chart;
    QScatterSeries* m_markers;
};

} // namespace

QScatterSeries* addFlagMarkers(QChartView* view, const QString& name, const QString& text, const QColor& colour)
{
    QChart* chart = view->chart();
    auto* series = new QScatterSeries(chart);
    series->setObjectName(name);
    series->setName(text);
    series->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    series->setMarkerSize(12);
    series->setColor(colour);
    series->setBorderColor(colour);
    series->setPointLabelsVisible(false);
    // Not added to the chart (no legend entry, no axis fitting to it): the layer draws its points.
    new FlagMarkerLayer(chart, series);
    return series;
}

} // namespace velentor::app
