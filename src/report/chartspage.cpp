// The report's charts: which indicators get one (see chooseCharts), and the charts, small, two to a row.
#include "chartdrawing.h"
#include "drawing.h"
#include "reportpdf.h"

#include "rules.h"
#include "texts.h"

#include <algorithm>

namespace velentor::report::detail {

namespace {

// Turns the gathered indicators into possible charts, has chooseCharts pick among them, and draws
// the picked ones two to a row. possibleCharts builds each job together with the candidate it is
// judged by, and the choice comes back as indices into the job list, so the candidates must be
// passed in job order. The drawing and the plain list of titles run the same two steps. Jobs point
// into the ReportData they were built from, which must outlive them.
std::vector<ChartLine> boundLines(const ReportIndicator& ind)
{
    std::vector<ChartLine> lines;
    // Each bound is optional: a one-sided range gives one line, no range gives none. The bounds
    // are those for the sex in the newest examination shown, while each point was flagged by the
    // sex in its own row, so a ringed point can lie between the lines.
    if (ind.bounds.max)
        lines.push_back(
            {*ind.bounds.max, chartBandColour(), QStringLiteral("макс. ") + analysis::russianNumber(*ind.bounds.max)});
    if (ind.bounds.min)
        lines.push_back(
            {*ind.bounds.min, chartBandColour(), QStringLiteral("мин. ") + analysis::russianNumber(*ind.bounds.min)});
    return lines;
}

// The classification lines of the densitometry chart, as the window draws them.
std::vector<ChartLine> tScoreLines()
{
    // The chart stretches its value axis over its lines too, so these three keep at least -2.5 to
    // 2.5 in view even when the values lie close together.
    return {{2.5, QColor(0x7F, 0xFF, 0x00), QStringLiteral("Норма")},
            {-1.0, QColor(0x00, 0xFF, 0xFF), QStringLiteral("Остеопения")},
            {-2.5, QColor(0xDC, 0x14, 0x3C), QStringLiteral("Остеопороз")}};
}

std::vector<ChartPoint> chartPoints(const ReportIndicator& ind)
{
    std::vector<ChartPoint> points;
    // The trend is already thinned to the lowest and highest value of each time bucket, at most 2
    // * 120 = 240 points, and is in date order. The chart joins points in the order given, so that
    // order must be kept.
    points.reserve(ind.trend.size());
    for (const ReportTrendPoint& p : ind.trend)
        points.push_back({p.date, p.value, p.flagged});
    return points;
}

// One possible chart: an indicator, or a densitometry site with its T-score columns (YA and AM).
struct ChartJob
{
    QString title;
    // Not owned. A job gets its first indicator right after it is created, so front() is valid on
    // a finished job.
    std::vector<const ReportIndicator*> indicators;
    ChartCandidate candidate;
};

std::vector<ChartJob> possibleCharts(const ReportData& data)
{
    std::vector<ChartJob> jobs;
    for (const ReportAnalysis& a : data.analyses) {
        const QString kind = reportSectionKey(a.section).toUpper();
        // Started afresh for each analysis. It holds an index, not a pointer, because a later
        // push_back can move the jobs.
        std::vector<std::pair<QString, std::size_t>> sites; // site, its job
        for (const ReportIndicator& ind : a.indicators) {
            const QString site = ind.tScore ? tScoreSite(ind.name) : QString();
            ChartJob* job = nullptr;
            if (!site.isEmpty()) {
                auto found = std::find_if(sites.begin(), sites.end(), [&](const auto& s) { return s.first == site; });
                if (found == sites.end()) {
                    jobs.push_back({QStringLiteral("Денситометрия, T-критерий: ") + tScoreSiteText(site), {}, {}});
                    sites.push_back({site, jobs.size() - 1});
                    found = sites.end() - 1;
                }
                job = &jobs[found->second];
            } else {
                // Both texts go into one arg() call, so a '%' with a digit inside the first is not
                // taken for a place marker.
                jobs.push_back({QStringLiteral("%1: %2").arg(kind, reportIndicatorText(ind.name)), {}, {}});
                job = &jobs.back();
            }
            job->indicators.push_back(&ind);
            ChartCandidate& c = job->candidate;
            // The columns of one site come from the same examinations, so the larger count is
            // taken, not the sum: 5 and 4 values count as 5 points.
            c.points = std::max(c.points, ind.pointsInPeriod);
            c.outNow = c.outNow || ind.outNow();
            c.asked = c.asked || data.extraCharts.contains(ind.name);
            c.lastOutDate = std::max(c.lastOutDate, ind.lastOutInPeriod);
        }
    }
    return jobs;
}

void drawJob(PdfLayout& layout, const QRectF& area, const ChartJob& job)
{
    static const QColor palette[] = {QColor(0x00, 0x00, 0xFF), QColor(0x00, 0x80, 0x00)};
    // The first indicator speaks for the whole job: only T-score columns are ever joined, and
    // other indicators have a job each.
    if (job.indicators.front()->tScore) {
        std::vector<ChartSeries> series;
        // The size is read before the push: the first series is solid blue, the second dashed
        // green, and a third would be dashed blue.
        for (const ReportIndicator* ind : job.indicators)
            series.push_back({chartPoints(*ind), palette[series.size() % std::size(palette)],
                              series.empty() ? Qt::SolidLine : Qt::DashLine, tScorePopulation(ind->name)});
        drawReportChart(layout.painter(), area, job.title, series, tScoreLines());
        return;
    }
    const ReportIndicator& ind = *job.indicators.front();
    drawReportChart(layout.painter(), area, job.title, chartPoints(ind), boundLines(ind));
}

QString titles(const std::vector<ChartJob>& jobs, const std::vector<std::size_t>& which)
{
    QStringList names;
    for (std::size_t i : which)
        names << jobs[i].title;
    return names.join(QStringLiteral("; "));
}

} // namespace

void drawCharts(PdfLayout& layout, const ReportData& data, const std::function<void(double)>& progress)
{
    const std::vector<ChartJob> jobs = possibleCharts(data);
    std::vector<ChartCandidate> candidates;
    for (const ChartJob& j : jobs)
        candidates.push_back(j.candidate);
    const ChartChoice choice = chooseCharts(candidates);
    // Leaving before the heading keeps an empty section out of the report.
    if (choice.charted.empty() && choice.tooFew.empty())
        return;
    layout.heading(QStringLiteral("Графики"), 12, 10);
    layout.lead(QStringLiteral("Показатели, вне нормы при последнем измерении и отмеченные для отчёта, с %1 и "
                               "более измерениями за период; сначала те, что были вне нормы позже других; "
                               "кольцом отмечены значения вне нормы, пунктиром — границы нормы.")
                    .arg(kMinChartPoints),
                layout.small(), Qt::darkGray, 3);
    if (!choice.tooFew.empty())
        layout.lead(QStringLiteral("Без графика — меньше %1 измерений за период: %2.")
                        .arg(kMinChartPoints)
                        .arg(titles(jobs, choice.tooFew)),
                    layout.small(), Qt::black, 3);
    if (!choice.overLimit.empty())
        layout.lead(QStringLiteral("Без графика — в отчёте не больше %1 графиков: %2.")
                        .arg(kMaxCharts)
                        .arg(titles(jobs, choice.overLimit)),
                    layout.small(), Qt::black, 3);
    const std::vector<std::size_t>& charted = choice.charted;
    // Without charts the loop below asks for no block after the lead texts, so they are flushed
    // here.
    if (charted.empty())
        layout.flush();
    constexpr std::size_t kPerRow = 2;
    const double gap = 12;
    const double width = (layout.width() - gap * (kPerRow - 1)) / kPerRow;
    const double height = 178;
    for (std::size_t i = 0; i < charted.size(); i += kPerRow) {
        const QRectF row = layout.block(height);
        // The second test ends an odd last row early: with 5 charts the third row holds one, and
        // its right half stays empty.
        for (std::size_t k = 0; k < kPerRow && i + k < charted.size(); ++k) {
            const QRectF area(row.left() + static_cast<double>(k) * (width + gap), row.top() + 4, width, height - 12);
            drawJob(layout, area, jobs[charted[i + k]]);
        }
        if (progress)
            progress(static_cast<double>(i + kPerRow) / static_cast<double>(charted.size()));
    }
}

} // namespace velentor::report::detail

namespace velentor::report {

QStringList reportChartTitles(const ReportData& data)
{
    const std::vector<detail::ChartJob> jobs = detail::possibleCharts(data);
    std::vector<ChartCandidate> candidates;
    for (const detail::ChartJob& j : jobs)
        candidates.push_back(j.candidate);
    QStringList titles;
    // The loop binds to a member of the returned choice, which keeps that temporary alive until
    // the loop ends.
    for (std::size_t i : chooseCharts(candidates).charted)
        titles << jobs[i].title;
    return titles;
}

} // namespace velentor::report
