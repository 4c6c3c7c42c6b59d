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
#include <QLegend>
#include <QLegendMarker>
#include <QLocale>
#include <QScatterSeries>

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
    switch (flag) {
    case analysis::RangeFlag::Above:
    case analysis::RangeFlag::Osteoporosis:
        return QColor(0xB0, 0x00, 0x00);
    case analysis::RangeFlag::Below:
        return QColor(0x00, 0x3C, 0xC8);
    case analysis::RangeFlag::Osteopenia:
        return QColor(0xA8, 0x55, 0x00);
    case analysis::RangeFlag::None:
        break;
    }
    return {};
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
        points.push_back({analysis::chartPoint(day, analysis::cellNumber(m_query.cellValue(r, column)).value_or(0)), j.flag});
    }
    return points;
}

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
    chart->addSeries(series);
    for (QAbstractAxis* axis : chart->axes())
        series->attachAxis(axis);
    const auto markers = chart->legend()->markers(series);
    for (QLegendMarker* m : markers)
        m->setVisible(false);
    return series;
}

} // namespace velentor::app
