/*
 * Builds a page with the indicator's line chart beside a box of reference maximum, minimum and a
 * button that draws both as lines. The rows come from a query shared with the code that filters
 * it; a filter run refills the line and the boxes, then calls chartedFor. Two keys carry state
 * between runs: the pair last charted, and the pair the band was drawn for. build() has to run
 * first, as the accessors return null until then.
 */
#include "labchartpage.h"

#include "analysis/referencerange.h"
#include "analysis/referencevalues.h"
#include "app/charts.h"
#include "app/rangeflags.h"
#include "store/query.h"
#include "store/textformat.h"

#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QVBoxLayout>

namespace velentor::app {

// The controls wait for build(), because it calls the pure virtual connectHandlers(), which a base
// constructor cannot reach.
LabChartPage::LabChartPage(analysis::LabKind kind, store::Query& query, const PageContext& context, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)), m_query(query), m_context(context)
{
}

void LabChartPage::build(int groupNumber, const QString& buttonName)
{
    const QString k = m_kind.name;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_chart = makeDateChart(QStringLiteral("График") + k, QStringLiteral("График ") + k, this);
    m_seriesMax = addLineSeries(m_chart, QStringLiteral("SeriesГраф%1max").arg(k), QStringLiteral("max"),
                                QColor(0xA3, 0x44, 0x44), false);
    m_seriesMin = addLineSeries(m_chart, QStringLiteral("SeriesГраф%1min").arg(k), QStringLiteral("min"),
                                QColor(0xA3, 0x44, 0x44), false);
    m_series = addLineSeries(m_chart, QStringLiteral("SeriesГраф") + k, k, Qt::blue, false);
    m_flagMarkers = addFlagMarkers(m_chart, QStringLiteral("SeriesГраф%1ВнеНормы").arg(k), QStringLiteral("вне нормы"),
                                   analysis::flagMarkerColour());
    setDataSeries(m_chart, m_series);
    m_chart->chart()->legend()->setVisible(false);
    layout->addWidget(m_chart, 1);

    auto* group = new QGroupBox(QStringLiteral("Реф. знач.:"), this);
    group->setObjectName(QStringLiteral("GroupBox%1").arg(groupNumber));
    group->setFont(sized(font(), 16));
    group->setFixedWidth(139);
    auto* v = new QVBoxLayout(group);
    const auto box = [&](const QString& name, const QString& accessible) {
        auto* e = makeLineEdit(name, accessible, group, QStringLiteral("0"));
        e->setReadOnly(true);
        e->setFixedWidth(107);
        return e;
    };
    v->addWidget(makeLabel(QStringLiteral("max:"), group));
    m_maxBox = box(k + QStringLiteral("max"), k + QStringLiteral(": референсный максимум"));
    v->addWidget(m_maxBox);
    v->addWidget(makeLabel(QStringLiteral("min:"), group));
    m_minBox = box(k + QStringLiteral("min"), k + QStringLiteral(": референсный минимум"));
    v->addWidget(m_minBox);
    m_show =
        makeButton(buttonName, QStringLiteral("Показать"), k + QStringLiteral(": показать референсные линии"), group);
    m_show->setFixedSize(103, 49);
    m_show->setFont(sized(font(), 18));
    v->addWidget(m_show);
    v->addStretch(1);
    layout->addWidget(group);
    // The chart stays hidden until a filter has drawn it.
    m_chart->hide();
    // Last, because the derived page's handler connects to m_show, which must exist by then.
    connectHandlers();
}

void LabChartPage::connectShowHandler(const std::function<void()>& handler)
{
    // The handler is captured by copy: the parameter is a reference that may be gone when the
    // button is clicked.
    connect(m_show, &QPushButton::clicked, this, [this, handler] { runPageHandler(m_context, handler); });
}

void LabChartPage::showReferenceBand()
{
    m_seriesMax->clear();
    m_seriesMin->clear();
    // Rescales on every way out, also when a box's text or the query makes the drawing throw.
    // Locals die in reverse order, so describe below finishes before the axes are fitted.
    struct RescaleOnExit
    {
        QChartView* chart;
        ~RescaleOnExit() { rescaleAxes(chart); }
    } rescale{m_chart};
    const DescribeOnExit describe{m_chart, m_series};
    const auto addEnds = [&](QLineSeries* line, const QLineEdit* box) {
        line->append(analysis::bandLine(m_query, store::textformat::parseNumber(box->text())));
    };
    // Empty while drawing, so a failure between here and the last line leaves no band on record
    // for chartedFor to redraw.
    m_bandKey.clear();
    addEnds(m_seriesMax, m_maxBox);
    addEnds(m_seriesMin, m_minBox);
    m_bandKey = m_chartedKey;
}

void LabChartPage::chartedFor(const QString& person, const QString& indicator)
{
    // The separator keeps pairs apart: "AB" with "C" and "A" with "BC" would otherwise give the
    // same key.
    m_chartedKey = person + QChar(0x1F) + indicator;
    // Returning here leaves the band lines as the caller left them; filterAndChart has already
    // cleared both. Going from pair A to B forgets A's band, so coming back to A shows none until
    // the button is pressed again.
    if (m_bandKey.isEmpty() || m_bandKey != m_chartedKey) {
        m_bandKey.clear();
        return;
    }
    // The boxes were just looked up again; a box left without a number (no reference row) drops the band quietly,
    // as no band was asked for with that value.
    double max = 0, min = 0;
    if (!store::textformat::tryParseNumber(m_maxBox->text(), &max) ||
        !store::textformat::tryParseNumber(m_minBox->text(), &min)) {
        m_bandKey.clear();
        return;
    }
    showReferenceBand();
}

} // namespace velentor::app
