#pragma once

#include "analysis/labkind.h"
#include "pagekit.h"

#include <QWidget>

class QChartView;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QScatterSeries;

namespace velentor::store {
class Query;
}

namespace velentor::app {

// The chart page of one laboratory kind: the indicator chart with its reference band and the two reference boxes.
class LabChartPage : public QWidget
{
    Q_OBJECT
public:
    LabChartPage(analysis::LabKind kind, store::Query& query, const PageContext& context, QWidget* parent);
    void build(int groupNumber, const QString& buttonName);

    QChartView* chart() const { return m_chart; }
    QLineSeries* series() const { return m_series; }
    QLineSeries* seriesMax() const { return m_seriesMax; }
    QLineSeries* seriesMin() const { return m_seriesMin; }
    // The values outside the reference range, marked over the line in a second colour.
    QScatterSeries* flagMarkers() const { return m_flagMarkers; }
    QLineEdit* maxBox() const { return m_maxBox; }
    QLineEdit* minBox() const { return m_minBox; }

    // "Показать": the reference band from the two boxes, over the dates of the first and last row of the query.
    void showReferenceBand();
    // Called by a filter run with an indicator once the line and the boxes are refilled: a band shown for the same
    // person and indicator is drawn again over the new rows with the boxes' values; for another one it is dropped.
    void chartedFor(const QString& person, const QString& indicator);

protected:
    virtual void connectHandlers() = 0;
    void connectShowHandler(const std::function<void()>& handler);

private:
    analysis::LabKind m_kind;
    store::Query& m_query;
    PageContext m_context;
    QChartView* m_chart = nullptr;
    QLineSeries* m_series = nullptr;
    QLineSeries* m_seriesMax = nullptr;
    QLineSeries* m_seriesMin = nullptr;
    QScatterSeries* m_flagMarkers = nullptr;
    QLineEdit* m_maxBox = nullptr;
    QLineEdit* m_minBox = nullptr;
    QPushButton* m_show = nullptr;
    // Whose and which indicator the chart shows, and for which the band was last shown ("Показать").
    QString m_chartedKey;
    QString m_bandKey;
};

} // namespace velentor::app
