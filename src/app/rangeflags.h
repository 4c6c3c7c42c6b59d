#pragma once

#include "analysis/referencerange.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>

#include <vector>

class QChartView;
class QScatterSeries;

namespace velentor::store {
class Connection;
class Query;
} // namespace velentor::store

namespace velentor::app {

class QueryTableModel;

// The text colour of a flagged grid cell: the flag colour the report uses too.
QColor flagTextColour(analysis::RangeFlag flag);

// The out-of-range flags of a grid over an analysis table (Таб_БАК, Таб_ОАК, Таб_ОАМ, Таб_Ден), installed as its
// model's cell judgement. The kind's reference table stays the one source: it is read by reloadRanges(), which the
// page calls on each filter run and after connecting, so an edit there shows at the next run. The positions of
// Пол and the bounds of every column are worked out once per reset of the query (on the first cell asked after
// it); a cell then costs two value reads.
class RangeFlags : public QObject
{
public:
    RangeFlags(QueryTableModel& model, store::Connection& connection, QString analysisTable);

    // Reads the reference table again and repaints the flags; a failure of the store throws store::StoreError.
    void reloadRanges();
    const analysis::ReferenceRanges& ranges() const { return m_ranges; }

    // The judgement of one cell (0-based) for its row's sex; nothing for a column that is not an indicator.
    analysis::RangeJudgement judge(int row, int column) const;

    // The flagged values of one column where a date chart of it puts them (Дата, value), in row order; rows with
    // an invalid date have no place on the chart and are left out, as the chart's own series leaves them out.
    struct FlaggedPoint
    {
        QPointF point;
        analysis::RangeFlag flag = analysis::RangeFlag::None;
    };
    std::vector<FlaggedPoint> flaggedPoints(const QString& indicator) const;

private:
    // What a column is judged by: the T-score classes, or the bounds for each sex.
    struct ColumnRule
    {
        bool judged = false;
        bool tScore = false;
        analysis::ReferenceBounds men;
        analysis::ReferenceBounds women;
    };
    void mapColumns() const;
    void invalidate() { m_mapped = false; }

    store::Query& m_query;
    QueryTableModel& m_model;
    store::Connection& m_connection;
    QString m_table;
    bool m_densitometry = false;
    analysis::ReferenceRanges m_ranges;
    // Worked out once per reset.
    mutable bool m_mapped = false;
    mutable int m_sexColumn = -1;
    mutable std::vector<ColumnRule> m_rules;
};

// The flagged points drawn over a chart's lines in a second colour, without a legend entry or point labels. The
// returned series holds the points; the chart draws them as round markers on its axes.
QScatterSeries* addFlagMarkers(QChartView* view, const QString& name, const QString& text, const QColor& colour);

} // namespace velentor::app
