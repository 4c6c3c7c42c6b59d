// Reading one analysis kind for the report: one pass over the person's rows in date order.
#include "readers.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/schema.h"
#include "store/statement.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <map>

namespace velentor::report::detail {

namespace dayserial = store::dayserial;

namespace {

// Stretches of time over the period whose lowest and highest values a chart keeps.
constexpr int kTrendBuckets = 120;

struct TrendBucket
{
    bool any = false;
    ReportTrendPoint low;
    ReportTrendPoint high;
};

// One examination while it is read.
struct Examination
{
    double date = 0;
    QString sex;
    std::vector<ReportCell> cells; // per indicator column
};

struct YearColumn
{
    double lastDate = 0;
    int examinations = 0;
    std::vector<ReportCell> cells;
};

// An indicator's values up to the period's end, whatever the period: its latest, the one before it, and the latest
// dated a year or more before the latest. Only the values of the last year are held.
struct Chain
{
    std::optional<ReportValue> latest;
    std::optional<ReportValue> previous;
    std::optional<ReportValue> yearAgo;
    std::deque<ReportValue> lastYear;

    // yearBefore: the whole day a year before the value's own date.
    void add(const ReportValue& v, int yearBefore)
    {
        while (!lastYear.empty() && dayserial::wholeDay(lastYear.front().date) <= yearBefore) {
            yearAgo = lastYear.front();
            lastYear.pop_front();
        }
        previous = latest;
        latest = v;
        lastYear.push_back(v);
    }
};

int yearBeforeDay(double date)
{
    const QDate day = dayserial::toDate(date);
    return day.isValid() ? dayserial::wholeDay(dayserial::fromDate(day.addYears(-1))) : INT_MIN;
}

} // namespace

ReportAnalysis gatherAnalysis(const store::Connection& connection, const ReportRequest& request, const Period& period,
                              ReportSection section, const ReportProgress& progress)
{
    ReportAnalysis result;
    result.section = section;
    result.title = reportSectionTitle(section);
    result.table = reportSectionTable(section);
    if (!tableUsable(connection, result.table, true)) {
        result.tableMissing = true;
        return result;
    }
    const bool densitometry = section == ReportSection::Densitometry;
    const analysis::ReferenceRanges ranges =
        densitometry ? analysis::ReferenceRanges()
                     : analysis::ReferenceRanges::forAnalysisTable(connection, result.table);

    // The person's whole history is read: the examinations before the period give the previous values, and the
    // last few of them are shown when the period holds few. The engine reads every row of the table whatever the
    // condition, so this costs little more than the period alone. The name is a bound value compared with '=':
    // quotes, '%' and '_' in it are plain characters.
    store::Statement st(
        connection,
        QStringLiteral("SELECT * FROM %1 WHERE Имя = :name ORDER BY Дата").arg(store::quoteIdentifier(result.table)));
    st.bind(QStringLiteral(":name"), request.person);
    const int dateColumn = columnOf(st, QStringLiteral("Дата"));
    const int sexColumn = columnOf(st, QStringLiteral("Пол"));
    const bool hasSex = sexColumn >= 0;
    // Indicators start after Имя, Дата and Пол (densitometry files from other tools may lack Пол: then after Дата).
    const int firstIndicator = hasSex ? store::schema::kFirstIndicatorColumn : store::schema::kFirstIndicatorColumn - 1;
    const std::size_t indicatorCount = static_cast<std::size_t>(std::max(0, st.columnCount() - firstIndicator));
    std::vector<ReportIndicator> indicators(indicatorCount);
    std::vector<Chain> chains(indicatorCount);
    std::vector<std::vector<TrendBucket>> trends(indicatorCount);
    std::vector<analysis::ReferenceBounds> menBounds(indicatorCount), womenBounds(indicatorCount);
    for (std::size_t i = 0; i < indicatorCount; ++i) {
        ReportIndicator& ind = indicators[i];
        ind.name = st.columnName(firstIndicator + static_cast<int>(i));
        ind.tScore = densitometry && store::schema::isTScoreColumn(ind.name);
        menBounds[i] = ranges.bounds(ind.name, analysis::Sex::Man);
        womenBounds[i] = ranges.bounds(ind.name, analysis::Sex::Woman);
    }
    const auto judge = [&](std::size_t i, analysis::Sex sex, double date, double v) {
        ReportValue value{date, v, analysis::RangeFlag::None, false};
        if (indicators[i].tScore) {
            value.flag = analysis::judgeTScore(v).flag;
            value.judged = true;
        } else if (sex != analysis::Sex::Unknown) {
            const analysis::ReferenceBounds& b = sex == analysis::Sex::Man ? menBounds[i] : womenBounds[i];
            value.flag = analysis::judgeValue(v, b).flag;
            value.judged = !b.isEmpty();
        }
        return value;
    };

    std::deque<Examination> before;  // the last few examinations before the period
    std::deque<Examination> recent;  // the period's latest examinations one by one
    std::map<int, YearColumn> years; // and its earlier ones by year
    const auto toYears = [&](Examination& e) {
        YearColumn& y = years[dayserial::toDate(e.date).year()];
        if (y.cells.empty())
            y.cells.resize(indicatorCount);
        y.lastDate = e.date;
        ++y.examinations;
        for (std::size_t i = 0; i < indicatorCount; ++i)
            if (e.cells[i].present)
                y.cells[i] = e.cells[i];
    };
    const double span = std::max(1.0, period.until - period.from);
    std::optional<double> firstDate;
    int rowsRead = 0;
    while (st.step()) {
        const double date = analysis::cellNumber(st.columnValue(dateColumn)).value_or(0);
        result.latestEver = rowsRead++ == 0 ? date : std::max(result.latestEver, date);
        if (date >= period.until)
            continue; // after the period: only its date counts
        if (!firstDate)
            firstDate = date;
        const bool inPeriod = date >= period.from;
        Examination exam;
        if (inPeriod && recent.size() == static_cast<std::size_t>(kReportExaminationColumns)) {
            exam = std::move(recent.front());
            recent.pop_front();
            toYears(exam);
        } else if (!inPeriod && before.size() == static_cast<std::size_t>(kReportFewExaminations)) {
            exam = std::move(before.front());
            before.pop_front();
        }
        exam.date = date;
        exam.sex = hasSex ? st.columnText(sexColumn) : QString();
        exam.cells.assign(indicatorCount, ReportCell{});
        const analysis::Sex sex = analysis::sexOf(exam.sex);
        const int yearBefore = yearBeforeDay(date);
        const int bucket =
            std::clamp(static_cast<int>((date - period.from) / span * kTrendBuckets), 0, kTrendBuckets - 1);
        for (std::size_t i = 0; i < indicatorCount; ++i) {
            const auto v = analysis::cellNumber(st.columnValue(firstIndicator + static_cast<int>(i)));
            if (!v || *v == 0) // 0 means not measured
                continue;
            const ReportValue value = judge(i, sex, date, *v);
            chains[i].add(value, yearBefore);
            exam.cells[i] = {true, *v, value.flag};
            if (!inPeriod)
                continue;
            ReportIndicator& ind = indicators[i];
            ++ind.pointsInPeriod;
            if (value.flagged())
                ind.lastOutInPeriod = date;
            auto& buckets = trends[i];
            if (buckets.empty())
                buckets.resize(kTrendBuckets);
            TrendBucket& b = buckets[static_cast<std::size_t>(bucket)];
            const ReportTrendPoint point{date, *v, value.flagged()};
            if (!b.any) {
                b = {true, point, point};
            } else {
                if (*v < b.low.value)
                    b.low = point;
                if (*v > b.high.value)
                    b.high = point;
            }
        }
        if (inPeriod) {
            ++result.rowCount;
            if (!densitometry && sex == analysis::Sex::Unknown) {
                if (result.unknownSex.size() < 12)
                    result.unknownSex.push_back({date, exam.sex});
                ++result.unknownSexCount;
            }
            recent.push_back(std::move(exam));
        } else {
            before.push_back(std::move(exam));
        }
        if (progress && (rowsRead & 255) == 0)
            progress((date - *firstDate) / std::max(1.0, period.until - *firstDate));
    }

    result.rowsEver = rowsRead;
    // A period with few examinations shows the last ones before it too.
    if (result.rowCount >= kReportFewExaminations)
        before.clear();
    result.earlierShown = static_cast<int>(before.size());
    if (!densitometry) {
        std::vector<ReportUnknownSex> earlier;
        for (const Examination& e : before)
            if (analysis::sexOf(e.sex) == analysis::Sex::Unknown)
                earlier.push_back({e.date, e.sex});
        result.unknownSexCount += static_cast<int>(earlier.size());
        result.unknownSex.insert(result.unknownSex.begin(), earlier.begin(), earlier.end());
    }
    const Examination* newest = !recent.empty() ? &recent.back() : !before.empty() ? &before.back() : nullptr;
    if (newest) {
        result.sex = newest->sex;
        result.latestShown = newest->date;
    }
    // A long period keeps its latest examinations one by one and sums the rest up by year.
    if (!years.empty()) {
        while (recent.size() > static_cast<std::size_t>(kReportRecentColumns)) {
            toYears(recent.front());
            recent.pop_front();
        }
        result.yearsSummarised = true;
    }
    // Many years share columns, newest first: a column's cells are the latest values among its years.
    std::vector<std::pair<ReportColumn, std::vector<ReportCell>>> yearColumns;
    const std::size_t yearsPerColumn = (years.size() + static_cast<std::size_t>(kReportYearColumns) - 1) /
                                       static_cast<std::size_t>(kReportYearColumns);
    std::size_t inColumn = 0;
    for (auto y = years.rbegin(); y != years.rend(); ++y) {
        if (inColumn == 0) {
            yearColumns.push_back({{y->second.lastDate, y->first, y->first, 0, false}, y->second.cells});
        } else {
            auto& [column, cells] = yearColumns.back();
            column.year = y->first;
            for (std::size_t i = 0; i < indicatorCount; ++i)
                if (!cells[i].present)
                    cells[i] = y->second.cells[i];
        }
        yearColumns.back().first.examinations += y->second.examinations;
        inColumn = (inColumn + 1) % std::max<std::size_t>(1, yearsPerColumn);
    }
    for (auto e = recent.rbegin(); e != recent.rend(); ++e)
        result.columns.push_back({e->date, 0, 0, 1, false});
    for (const auto& column : yearColumns)
        result.columns.push_back(column.first);
    for (auto e = before.rbegin(); e != before.rend(); ++e)
        result.columns.push_back({e->date, 0, 0, 1, true});

    for (std::size_t i = 0; i < indicatorCount; ++i) {
        ReportIndicator& ind = indicators[i];
        ind.count = ind.pointsInPeriod;
        for (const Examination& e : before)
            ind.count += e.cells[i].present ? 1 : 0;
        if (ind.count == 0)
            continue;
        const Chain& chain = chains[i];
        ind.latest = *chain.latest;
        ind.previous = chain.previous;
        ind.yearAgo = chain.yearAgo;
        ind.bounds = ranges.bounds(ind.name, result.sex);
        ind.cells.reserve(result.columns.size());
        for (auto e = recent.rbegin(); e != recent.rend(); ++e)
            ind.cells.push_back(e->cells[i]);
        for (const auto& column : yearColumns)
            ind.cells.push_back(column.second[i]);
        for (auto e = before.rbegin(); e != before.rend(); ++e)
            ind.cells.push_back(e->cells[i]);
        for (const TrendBucket& b : trends[i]) {
            if (!b.any)
                continue;
            const bool lowFirst = b.low.date <= b.high.date;
            ind.trend.push_back(lowFirst ? b.low : b.high);
            if (b.low.date != b.high.date || b.low.value != b.high.value)
                ind.trend.push_back(lowFirst ? b.high : b.low);
        }
        std::vector<TrendBucket>().swap(trends[i]);
        result.indicators.push_back(std::move(ind));
    }
    return result;
}

} // namespace velentor::report::detail
