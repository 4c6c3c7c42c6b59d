/*
 * Gathers from an open database what a report on one person shows for a period, and words its
 * dates, values and ranges. gatherReport checks the request, turns the two dates into a half-open
 * range of day serials and walks the sections in a fixed order: analyses go through
 * gatherAnalysis, journals through gatherJournal, and gatherRecent adds the short lists at the
 * end. kSections ties a section to its key, title and table. A missing table is flagged in the
 * result, while an unusable request throws ExportError.
 */
#include "report.h"

#include "exporterror.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/schema.h"
#include "store/statement.h"
#include "store/textformat.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>

namespace velentor::exports {

namespace dayserial = store::dayserial;

namespace {

const QString kName = QStringLiteral("Имя");
const QString kDate = QStringLiteral("Дата");
const QString kSex = QStringLiteral("Пол");

// The strings are UTF-8 literals, so they are read with QString::fromUtf8.
struct SectionInfo
{
    ReportSection section;
    const char* key;
    const char* title;
    const char* table;
};

// A new section needs a row here, or infoOf throws for it. It also needs a place in
// allReportSections, and either isAnalysis or journalFields has to know it.
const SectionInfo kSections[] = {
    {ReportSection::Bak, "бак", "Биохимический анализ крови (БАК)", "Таб_БАК"},
    {ReportSection::Oak, "оак", "Общий анализ крови (ОАК)", "Таб_ОАК"},
    {ReportSection::Oam, "оам", "Общий анализ мочи (ОАМ)", "Таб_ОАМ"},
    {ReportSection::Densitometry, "ден", "Денситометрия", "Таб_Ден"},
    {ReportSection::Medications, "лек", "Приём лекарств", "Tab_Lek"},
    {ReportSection::DoctorVisits, "врач", "Походы к врачам", "Таб_ПоходыВрач"},
    {ReportSection::Neoplasms, "но", "Новообразования или увеличения", "Таб_Новообразования"},
    {ReportSection::Reminders, "напом", "Напоминания", "Таб_Напоминания"},
};

const SectionInfo& infoOf(ReportSection section)
{
    for (const SectionInfo& i : kSections)
        if (i.section == section)
            return i;
    throw ExportError(QStringLiteral("Неизвестный раздел отчёта."));
}

// Gives -1 for a column the result lacks; cellText turns that into an empty text, so optional
// columns need no check of their own.
int columnOf(const store::Statement& st, const QString& name)
{
    for (int c = 0; c < st.columnCount(); ++c)
        if (st.columnName(c) == name)
            return c;
    return -1;
}

// The period as day serials: from the start of the from-day up to (not including) the day after the to-day, so
// entries stamped with a time of day on the last day are in.
struct Period
{
    double from;
    double until;
};

void bindPeriod(store::Statement& st, const Period& period)
{
    st.bind(QStringLiteral(":from"), period.from);
    st.bind(QStringLiteral(":until"), period.until);
}

// Stretches of time over the period whose lowest and highest values a chart keeps.
constexpr int kTrendBuckets = 120;

// Keeps real measurements with their dates rather than averages, so a short peak survives in the
// chart. With two points per bucket, an indicator's trend has at most 240 points however many rows
// were read.
struct TrendBucket
{
    // low and high mean nothing until this is set.
    bool any = false;
    ReportTrendPoint low;
    ReportTrendPoint high;
};

// One examination of the dynamics table while it is read.
struct Examination
{
    double date = 0;
    // Uses the same index as the indicators vector; a cell that is not present was not measured.
    std::vector<ReportCell> cells; // per indicator column
};

// One calendar year of examinations pushed out of the window: the last value present for an
// indicator, the date of the last examination and how many there were.
struct YearColumn
{
    double lastDate = 0;
    int examinations = 0;
    std::vector<ReportCell> cells;
};

// Reads the rows once, in date order. A measured value goes three ways: into the indicator's
// first, previous and latest values, into a trend bucket, and into the cells of its examination.
// After the loop the columns are laid out and the indicators receive their cells in the same
// order. The ORDER BY is essential: latest values, the window and the year sums all take the last
// row read as the newest.
ReportAnalysis gatherAnalysis(const store::Connection& connection, const ReportRequest& request, const Period& period,
                              const SectionInfo& info, const ReportProgress& progress)
{
    ReportAnalysis result;
    result.section = info.section;
    result.title = QString::fromUtf8(info.title);
    result.table = QString::fromUtf8(info.table);
    if (!connection.hasTable(result.table)) {
        result.tableMissing = true;
        return result;
    }
    const QList<store::ColumnInfo> columns = connection.columns(result.table);
    QStringList names;
    for (const store::ColumnInfo& c : columns)
        names << c.name;
    // The query below names both columns, so a table without either is reported as missing instead
    // of failing in SQL.
    if (!names.contains(kName) || !names.contains(kDate)) {
        result.tableMissing = true;
        return result;
    }
    const bool densitometry = info.section == ReportSection::Densitometry;
    const analysis::ReferenceRanges ranges =
        densitometry ? analysis::ReferenceRanges()
                     : analysis::ReferenceRanges::forAnalysisTable(connection, result.table);

    // The person's name is a bound value compared with '=': quotes, '%' and '_' in it are plain characters.
    store::Statement st(connection,
                        QStringLiteral("SELECT * FROM %1 WHERE Имя = :name AND Дата >= :from AND Дата < :until "
                                       "ORDER BY Дата")
                            .arg(store::quoteIdentifier(result.table)));
    st.bind(QStringLiteral(":name"), request.person);
    bindPeriod(st, period);
    const int dateColumn = columnOf(st, kDate);
    const int sexColumn = columnOf(st, kSex);
    const bool hasSex = sexColumn >= 0;
    // Indicators start after Имя, Дата and Пол (densitometry files from other tools may lack Пол: then after Дата).
    const int firstIndicator = hasSex ? store::schema::kFirstIndicatorColumn : store::schema::kFirstIndicatorColumn - 1;
    // A table narrower than firstIndicator would give a negative count, which the cast would turn
    // into a huge size; max makes it zero indicators.
    const std::size_t indicatorCount = static_cast<std::size_t>(std::max(0, st.columnCount() - firstIndicator));
    std::vector<ReportIndicator> indicators(indicatorCount);
    // Shares its index with indicators. The buckets themselves are allocated at an indicator's
    // first value, so empty columns cost almost nothing.
    std::vector<std::vector<TrendBucket>> trends(indicatorCount);
    for (std::size_t i = 0; i < indicatorCount; ++i) {
        indicators[i].name = st.columnName(firstIndicator + static_cast<int>(i));
        indicators[i].tScore = densitometry && store::schema::isTScoreColumn(indicators[i].name);
    }
    // The latest examinations one by one; those pushed out of this window are summed up by year.
    std::deque<Examination> recent;
    std::map<int, YearColumn> years;
    // Must be called with the oldest examination first, because a later value overwrites an
    // earlier one. A cell that is not present overwrites nothing: 130 in March and no measurement
    // in September leave 130 in the year, while lastDate moves to September.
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
    // Keeps the divisor positive; a period of a single day already spans 1.
    const double span = std::max(1.0, period.until - period.from);
    while (st.step()) {
        ++result.rowCount;
        const double date = analysis::cellNumber(st.columnValue(dateColumn)).value_or(0);
        const QString sex = hasSex ? st.columnText(sexColumn) : QString();
        // Overwritten by each row, so after the loop the sex and the date are those of the newest
        // examination.
        result.sex = sex;
        result.latestDate = date;
        if (!densitometry && analysis::sexOf(sex) == analysis::Sex::Unknown) {
            // The list stops at twelve entries, while unknownSexCount goes on counting.
            if (result.unknownSex.size() < 12)
                result.unknownSex.push_back({date, sex});
            ++result.unknownSexCount;
        }
        Examination exam;
        // The window is full, so its oldest examination moves into its year before the new one is
        // added. This keeps memory bounded however long the period is.
        if (recent.size() == static_cast<std::size_t>(kReportExaminationColumns)) {
            exam = std::move(recent.front());
            recent.pop_front();
            toYears(exam);
        }
        exam.date = date;
        // exam may be the one just taken from the window; without this reset its old values would
        // appear under the new date.
        exam.cells.assign(indicatorCount, ReportCell{});
        // A period of 360 days gives buckets of three days: day 100 falls into bucket 33 and the
        // last day into 119. The clamp keeps the index inside the array whatever the rounding.
        const int bucket =
            std::clamp(static_cast<int>((date - period.from) / span * kTrendBuckets), 0, kTrendBuckets - 1);
        for (std::size_t i = 0; i < indicatorCount; ++i) {
            const auto v = analysis::cellNumber(st.columnValue(firstIndicator + static_cast<int>(i)));
            if (!v || *v == 0) // 0 means not measured
                continue;
            ReportIndicator& ind = indicators[i];
            // Judged with the sex written in this row, whereas the bounds shown for the indicator
            // later use the sex of the newest row.
            const ReportValue value{date, *v, analysis::judgeAnalysisValue(ranges, result.table, ind.name, sex, *v)};
            exam.cells[i] = {true, *v, value.judgement.flag};
            // The first value becomes both first and latest, and previous is set from the second
            // value on. Values 5, 7, 6 end as first 5, previous 7, latest 6.
            if (ind.count == 0)
                ind.first = value;
            else
                ind.previous = ind.latest;
            ind.latest = value;
            ++ind.count;
            if (value.judgement.isFlagged())
                ++ind.flaggedCount;
            auto& buckets = trends[i];
            if (buckets.empty())
                buckets.resize(kTrendBuckets);
            TrendBucket& b = buckets[static_cast<std::size_t>(bucket)];
            const ReportTrendPoint point{date, *v, value.judgement.isFlagged()};
            // The first point is both the lowest and the highest. The strict comparisons below
            // keep the earlier point when values are equal.
            if (!b.any) {
                b = {true, point, point};
            } else {
                if (*v < b.low.value)
                    b.low = point;
                if (*v > b.high.value)
                    b.high = point;
            }
        }
        recent.push_back(std::move(exam));
        // Reports after every 256th row. The fraction is the share of the period passed, not of
        // the rows, whose total is not known here.
        if (progress && (result.rowCount & 255) == 0)
            progress((date - period.from) / span);
    }
    // A long period keeps its latest examinations one by one and sums the rest up by year.
    if (!years.empty()) {
        // Once one examination has overflowed, the window shrinks further to kReportRecentColumns.
        // The oldest still go first, as toYears requires. A year cut in two counts in its year
        // column only the examinations moved there; the others keep their own columns.
        while (recent.size() > static_cast<std::size_t>(kReportRecentColumns)) {
            toYears(recent.front());
            recent.pop_front();
        }
        result.yearsSummarised = true;
    }
    // Many years share columns, newest first: a column's cells are the latest values among its years.
    std::vector<std::pair<ReportColumn, std::vector<ReportCell>>> yearColumns;
    // Rounds up so that the years fit: with a limit of 5 columns, 12 years give (12 + 4) / 5 = 3
    // years a column and so 4 columns.
    const std::size_t yearsPerColumn = (years.size() + static_cast<std::size_t>(kReportYearColumns) - 1) /
                                       static_cast<std::size_t>(kReportYearColumns);
    std::size_t inColumn = 0;
    for (auto y = years.rbegin(); y != years.rend(); ++y) {
        // Zero means a new column starts. Both of its year fields begin with its newest year, and
        // its examination count begins at 0 because the sum below adds this year as well.
        if (inColumn == 0) {
            yearColumns.push_back({{y->second.lastDate, y->first, y->first, 0}, y->second.cells});
        } else {
            auto& [column, cells] = yearColumns.back();
            // The years come newest first, so year moves back to the oldest one in the column, and
            // a cell already present is newer than what this year could offer; only gaps are
            // filled.
            column.year = y->first;
            for (std::size_t i = 0; i < indicatorCount; ++i)
                if (!cells[i].present)
                    cells[i] = y->second.cells[i];
        }
        yearColumns.back().first.examinations += y->second.examinations;
        // Returns to 0 when the column has its share of years, which opens the next one.
        inColumn = (inColumn + 1) % std::max<std::size_t>(1, yearsPerColumn);
    }
    // Newest examinations first, then the year columns. The loops that fill ind.cells below must
    // keep this order, since a cell belongs to its column by index alone.
    for (auto e = recent.rbegin(); e != recent.rend(); ++e)
        result.columns.push_back({e->date, 0, 0, 1});
    for (const auto& column : yearColumns)
        result.columns.push_back(column.first);
    for (std::size_t i = 0; i < indicatorCount; ++i) {
        ReportIndicator& ind = indicators[i];
        // Indicators without a single value in the period are left out, so positions in
        // result.indicators do not match the table's columns.
        if (ind.count == 0)
            continue;
        ind.bounds = ranges.bounds(ind.name, result.sex);
        // Charts only for what needs a look: out of range at the latest value (those that left the range within the
        // period among them), or asked for; T-scores go into their site's chart.
        ind.charted = ind.tScore || ind.outNow() || request.extraCharts.contains(ind.name);
        ind.cells.reserve(result.columns.size());
        for (auto e = recent.rbegin(); e != recent.rend(); ++e)
            ind.cells.push_back(e->cells[i]);
        for (const auto& column : yearColumns)
            ind.cells.push_back(column.second[i]);
        for (const TrendBucket& b : trends[i]) {
            if (!b.any)
                continue;
            // Puts the bucket's two points in date order, so the whole trend runs forward in time.
            // Values 5, 9 and 4 on three days of one bucket give 9 and then 4; the 5 is dropped. A
            // bucket whose lowest and highest are the same measurement gives one point.
            const bool lowFirst = b.low.date <= b.high.date;
            ind.trend.push_back(lowFirst ? b.low : b.high);
            if (b.low.date != b.high.date || b.low.value != b.high.value)
                ind.trend.push_back(lowFirst ? b.high : b.low);
        }
        // Swapping with an empty vector releases the buckets at once; clear() would keep their
        // memory until the function returns.
        std::vector<TrendBucket>().swap(trends[i]);
        result.indicators.push_back(std::move(ind));
    }
    return result;
}

// An absent column, or a date cell that holds no number, gives an empty text.
QString cellText(const store::Statement& st, int column, bool isDate)
{
    if (column < 0)
        return {};
    const QVariant v = st.columnValue(column);
    if (isDate) {
        const auto serial = analysis::cellNumber(v);
        return serial ? reportDateText(*serial) : QString();
    }
    if (v.typeId() == QMetaType::Double)
        return analysis::russianNumber(v.toDouble());
    // Texts of several lines are stored with CR LF between their lines; the page wants plain line feeds.
    QString text = v.isNull() ? QString() : v.toString();
    // The pair has to be replaced before the single CR, or one line break would turn into two line
    // feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The column is the name in the database and the heading is what the reader sees; they differ for
// reminders, where Дата is headed «Срок».
struct JournalField
{
    QString column;
    QString heading;
};

std::vector<JournalField> journalFields(ReportSection section)
{
    switch (section) {
    case ReportSection::Medications:
        return {{kDate, QStringLiteral("Дата")},
                {QStringLiteral("Название"), QStringLiteral("Название")},
                {QStringLiteral("Описание"), QStringLiteral("Описание")}};
    case ReportSection::DoctorVisits:
        return {{kDate, QStringLiteral("Дата")}, {QStringLiteral("Событие"), QStringLiteral("Событие")}};
    case ReportSection::Neoplasms:
        return {{kDate, QStringLiteral("Дата")},
                {QStringLiteral("Где"), QStringLiteral("Где")},
                {QStringLiteral("Размеры"), QStringLiteral("Размеры")},
                {QStringLiteral("Объём"), QStringLiteral("Объём")}};
    // Serves the reminders; a new journal section without its own case would land here and be read
    // with these columns.
    default:
        return {{kDate, QStringLiteral("Срок")},
                {QStringLiteral("Что_сделать"), QStringLiteral("Что сделать")},
                {QStringLiteral("Отметка_выполнения"), QStringLiteral("Отметка выполнения")}};
    }
}

// Whether a journal's table is there with the columns its listing needs.
bool journalUsable(const store::Connection& connection, const QString& table, bool byPerson)
{
    if (!connection.hasTable(table))
        return false;
    bool hasDate = false, hasName = false;
    for (const store::ColumnInfo& c : connection.columns(table)) {
        hasDate = hasDate || c.name == kDate;
        hasName = hasName || c.name == kName;
    }
    // Other listed columns are not required: when one is absent, readJournalRows leaves its texts
    // empty.
    return hasDate && (hasName || !byPerson);
}

// Reads a journal's rows under a condition on Дата (and the person, for reminders): the listed fields as texts.
void readJournalRows(const store::Connection& connection, const QString& table, const std::vector<JournalField>& fields,
                     const QString& condition, const std::function<void(store::Statement&)>& bindValues,
                     const std::function<void(const QStringList&, double)>& take,
                     const QString& order = QStringLiteral("ASC"))
{
    // The condition and the order become part of the SQL text, so callers pass fixed strings with
    // placeholders and hand the values over through bindValues.
    store::Statement st(connection, QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY Дата %3")
                                        .arg(store::quoteIdentifier(table), condition, order));
    bindValues(st);
    std::vector<int> positions;
    // Positions are looked up once for the query, not for each row.
    for (const JournalField& f : fields)
        positions.push_back(columnOf(st, f.column));
    const int dateColumn = columnOf(st, kDate);
    while (st.step()) {
        QStringList row;
        for (std::size_t i = 0; i < fields.size(); ++i)
            row << cellText(st, positions[i], fields[i].column == kDate);
        // The date is passed as a number beside the texts; a date that cannot be read becomes 0.
        take(row, analysis::cellNumber(st.columnValue(dateColumn)).value_or(0));
    }
}

int countRows(const store::Connection& connection, const QString& table, const QString& condition,
              const std::function<void(store::Statement&)>& bindValues)
{
    store::Statement st(
        connection, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(store::quoteIdentifier(table), condition));
    bindValues(st);
    return st.step() ? static_cast<int>(analysis::cellNumber(st.columnValue(0)).value_or(0)) : 0;
}

ReportJournal gatherJournal(const store::Connection& connection, const ReportRequest& request, const Period& period,
                            const SectionInfo& info)
{
    ReportJournal result;
    result.section = info.section;
    result.title = QString::fromUtf8(info.title);
    const QString table = QString::fromUtf8(info.table);
    const bool byPerson = info.section == ReportSection::Reminders;
    const std::vector<JournalField> fields = journalFields(info.section);
    // Filled before the table is checked, so a journal whose table is missing still has its
    // headings.
    for (const JournalField& f : fields)
        result.columns << f.heading;
    if (!journalUsable(connection, table, byPerson)) {
        result.tableMissing = true;
        return result;
    }
    // rows and dates grow together and stay parallel: dates[i] belongs to rows[i].
    const auto take = [&](const QStringList& row, double date) {
        result.rows.push_back(row);
        result.dates.push_back(date);
    };
    if (byPerson) {
        // The period's reminders and every one from today on: what is still to be done is never left out.
        const double today = dayserial::fromDate(request.madeAt.date());
        // One query with OR lists a reminder once even when both conditions hold. For a report
        // made on 10 March about a period ending 31 March, the reminder of 20 March appears once,
        // and that of 5 April appears too.
        readJournalRows(
            connection, table, fields,
            QStringLiteral("Имя = :name AND ((Дата >= :from AND Дата < :until) OR Дата >= :today)"),
            [&](store::Statement& st) {
                bindPeriod(st, period);
                st.bind(QStringLiteral(":name"), request.person);
                st.bind(QStringLiteral(":today"), today);
            },
            take);
        return result;
    }
    // The journals keep no names: the family's entries of the period, at most the last two years of it.
    const double listFrom =
        std::max(period.from, dayserial::fromDate(request.to.addMonths(-kReportJournalMonths).addDays(1)));
    // Stands when nothing is left out; otherwise the longer note below replaces it.
    result.note = QStringLiteral("В этом журнале нет имени: перечислены все записи семьи за период.");
    // With 24 months and a period ending on 31 December 2024, the listing starts on 1 January
    // 2023. A period that begins later than that is listed whole and needs no count.
    if (listFrom > period.from) {
        // Counts up to listFrom exclusive, exactly where the listing below begins, so no entry is
        // both counted and listed, or lost between the two.
        result.leftOut = countRows(connection, table, QStringLiteral("Дата >= :from AND Дата < :listFrom"),
                                   [&](store::Statement& st) {
                                       st.bind(QStringLiteral(":from"), period.from);
                                       st.bind(QStringLiteral(":listFrom"), listFrom);
                                   });
        if (result.leftOut > 0)
            result.note =
                QStringLiteral("В этом журнале нет имени: перечислены записи всей семьи за последние два года "
                               "периода, с %1; более ранних записей за период: %2 (не включены).")
                    .arg(reportDateText(listFrom))
                    .arg(result.leftOut);
    }
    readJournalRows(
        connection, table, fields, QStringLiteral("Дата >= :from AND Дата < :until"),
        [&](store::Statement& st) {
            st.bind(QStringLiteral(":from"), listFrom);
            st.bind(QStringLiteral(":until"), period.until);
        },
        take);
    return result;
}

// Page 1's journal lines: the person's reminders still to come, the family's latest medications and visits.
ReportRecent gatherRecent(const store::Connection& connection, const ReportRequest& request, const Period& period)
{
    constexpr int kRecentRows = 5;
    ReportRecent recent;
    recent.until = request.to;
    // The added day makes the span whole months that end on request.to; the check below keeps it
    // from starting before the period.
    recent.since = request.to.addMonths(-kReportRecentMonths).addDays(1);
    if (recent.since < request.from)
        recent.since = request.from;
    const QString reminders = QString::fromUtf8(infoOf(ReportSection::Reminders).table);
    // Recorded before the table is checked, so an empty list can be told apart from a section
    // nobody asked for.
    recent.remindersAsked = request.sections.contains(ReportSection::Reminders);
    if (recent.remindersAsked && journalUsable(connection, reminders, true)) {
        // Not marked done and due today or later, whatever the period.
        readJournalRows(
            connection, reminders, journalFields(ReportSection::Reminders),
            QStringLiteral("Имя = :name AND Дата >= :today AND (Отметка_выполнения IS NULL OR "
                           "trim(Отметка_выполнения) = '')"),
            [&](store::Statement& st) {
                st.bind(QStringLiteral(":name"), request.person);
                st.bind(QStringLiteral(":today"), dayserial::fromDate(request.madeAt.date()));
            },
            [&](const QStringList& row, double) {
                // The rows come in ascending date order, so the nearest five stay; later ones are
                // dropped without being counted.
                if (recent.reminders.size() < static_cast<std::size_t>(kRecentRows))
                    recent.reminders.push_back(row);
            });
    }
    const double since = dayserial::fromDate(recent.since);
    // Fills one short list through pointers into recent. The asked flag is set even when the table
    // then proves unusable, in which case the rows stay empty and the count stays as it was.
    const auto latest = [&](ReportSection section, bool* asked, std::vector<QStringList>* rows, int* leftOut) {
        *asked = request.sections.contains(section);
        const QString table = QString::fromUtf8(infoOf(section).table);
        if (!*asked || !journalUsable(connection, table, false))
            return;
        // Newest first; what does not fit is counted.
        readJournalRows(
            connection, table, journalFields(section), QStringLiteral("Дата >= :from AND Дата < :until"),
            [&](store::Statement& st) {
                st.bind(QStringLiteral(":from"), since);
                st.bind(QStringLiteral(":until"), period.until);
            },
            [&](const QStringList& row, double) {
                // The query runs in descending order, so the first five rows are the newest. Eight
                // matching entries give five rows and a leftOut of 3.
                if (rows->size() < static_cast<std::size_t>(kRecentRows))
                    rows->push_back(row);
                else
                    ++*leftOut;
            },
            QStringLiteral("DESC"));
    };
    latest(ReportSection::Medications, &recent.medicationsAsked, &recent.medications, &recent.medicationsLeftOut);
    latest(ReportSection::DoctorVisits, &recent.visitsAsked, &recent.visits, &recent.visitsLeftOut);
    return recent;
}

// Decides which path a section takes: true leads to gatherAnalysis, and everything else is treated
// as a journal.
bool isAnalysis(ReportSection s)
{
    return s == ReportSection::Bak || s == ReportSection::Oak || s == ReportSection::Oam ||
           s == ReportSection::Densitometry;
}

} // namespace

const QList<ReportSection>& allReportSections()
{
    // gatherReport walks this list, so it sets the order of sections in the report whatever the
    // order of the request, and a section requested twice still appears once.
    static const QList<ReportSection> all = {
        ReportSection::Bak,         ReportSection::Oak,          ReportSection::Oam,       ReportSection::Densitometry,
        ReportSection::Medications, ReportSection::DoctorVisits, ReportSection::Neoplasms, ReportSection::Reminders};
    return all;
}

QString reportSectionKey(ReportSection section)
{
    return QString::fromUtf8(infoOf(section).key);
}

// Ignores case and surrounding spaces, so " БАК " is found as "бак". On an unknown key *section is
// left untouched.
bool reportSectionFromKey(const QString& key, ReportSection* section)
{
    const QString k = key.trimmed().toLower();
    for (const SectionInfo& i : kSections) {
        if (k == QString::fromUtf8(i.key)) {
            *section = i.section;
            return true;
        }
    }
    return false;
}

QString reportSectionTitle(ReportSection section)
{
    return QString::fromUtf8(infoOf(section).title);
}

// One row is enough for false, even an examination in which nothing was measured, because rowCount
// counts rows and not values.
bool ReportData::personHasNoRows() const
{
    // Only sections that belong to a person count; a report of name-less journals alone says nothing of the kind.
    bool anyPersonSection = !analyses.empty();
    for (const ReportAnalysis& a : analyses)
        if (a.rowCount > 0)
            return false;
    for (const ReportJournal& j : journals) {
        if (j.section != ReportSection::Reminders)
            continue;
        anyPersonSection = true;
        if (!j.rows.empty())
            return false;
    }
    return anyPersonSection;
}

QString reversedDatesMessage()
{
    return QStringLiteral("Не бывает чтобы \"с\" было меньше \"до\" !");
}

QString reportDateText(double serial)
{
    // An infinite or NaN serial has no calendar date and gives an empty text.
    if (!std::isfinite(serial))
        return {};
    const QDateTime dt = dayserial::toDateTime(serial);
    // Midnight is taken as a date without a time, so an entry stamped exactly 00:00 shows its date
    // alone.
    if (dt.time().msecsSinceStartOfDay() == 0)
        return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
    return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString reportRangeText(const ReportIndicator& indicator)
{
    // T-scores have one fixed limit, so bounds is not consulted for them.
    if (indicator.tScore)
        return QStringLiteral("T ≥ −1");
    const auto& b = indicator.bounds;
    if (b.min && b.max)
        return analysis::russianNumber(*b.min) + QStringLiteral(" – ") + analysis::russianNumber(*b.max);
    if (b.min)
        return QStringLiteral("не ниже ") + analysis::russianNumber(*b.min);
    if (b.max)
        return QStringLiteral("не выше ") + analysis::russianNumber(*b.max);
    return QStringLiteral("—");
}

QString reportIndicatorText(const QString& name)
{
    QString text = name;
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// The arrow shows the direction: osteopenia shares the single down arrow with values below their
// range, and osteoporosis gets two. An unflagged value is the bare number.
QString reportValueText(double value, analysis::RangeFlag flag)
{
    const QString text = analysis::russianNumber(value);
    switch (flag) {
    case analysis::RangeFlag::Above:
        return text + QStringLiteral("  ↑");
    case analysis::RangeFlag::Below:
    case analysis::RangeFlag::Osteopenia:
        return text + QStringLiteral("  ↓");
    case analysis::RangeFlag::Osteoporosis:
        return text + QStringLiteral(" ↓↓");
    case analysis::RangeFlag::None:
        break;
    }
    return text;
}

// Looks for the smallest date over the given sections. Analyses and reminders count for this
// person alone, while the other journals hold no names and count with the whole family's entries.
// An invalid QDate means that no dated row was found.
QDate earliestReportDate(const store::Connection& connection, const QString& person,
                         const QList<ReportSection>& sections)
{
    std::optional<double> earliest;
    for (ReportSection s : sections) {
        const QString table = QString::fromUtf8(infoOf(s).table);
        if (!connection.hasTable(table))
            continue;
        bool hasDate = false, hasName = false;
        for (const store::ColumnInfo& c : connection.columns(table)) {
            hasDate = hasDate || c.name == kDate;
            hasName = hasName || c.name == kName;
        }
        const bool byPerson = isAnalysis(s) || s == ReportSection::Reminders;
        // Unsuitable tables are passed over, so one of them does not spoil the answer from the
        // others.
        if (!hasDate || (byPerson && !hasName))
            continue;
        // A missing date reads 0 and is no date: it would put the period's start in 1899.
        store::Statement st(connection, QStringLiteral("SELECT min(Дата) FROM %1 WHERE Дата > 0%2")
                                            .arg(store::quoteIdentifier(table),
                                                 byPerson ? QStringLiteral(" AND Имя = :name") : QString()));
        if (byPerson)
            st.bind(QStringLiteral(":name"), person);
        // min() over no rows still returns one row, holding NULL, so a successful step does not
        // mean that a date was found; the value is checked as well.
        if (st.step()) {
            if (const auto v = analysis::cellNumber(st.columnValue(0)))
                earliest = earliest ? std::min(*earliest, *v) : *v;
        }
    }
    return earliest ? dayserial::toDate(*earliest) : QDate();
}

ReportData gatherReport(const store::Connection& connection, const ReportRequest& request,
                        const ReportProgress& progress)
{
    // The request is checked before any query runs, so a bad one never yields a partly filled
    // report.
    if (request.person.isEmpty())
        throw ExportError(QStringLiteral("Не указано имя."));
    if (!request.from.isValid() || !request.to.isValid())
        throw ExportError(QStringLiteral("Не указаны даты периода."));
    if (request.to < request.from)
        throw ExportError(reversedDatesMessage());
    ReportData data;
    data.person = request.person;
    data.from = request.from;
    data.to = request.to;
    data.madeAt = request.madeAt;
    // The day added to request.to makes the end exclusive: for 1 to 31 March the range runs up to
    // the start of 1 April, and an entry of 31 March 18:30 is inside.
    const Period period{dayserial::fromDate(request.from), dayserial::fromDate(request.to.addDays(1))};
    int analyses = 0;
    // Progress is shared among the analyses alone; the journals do not move it.
    for (ReportSection s : request.sections)
        analyses += isAnalysis(s) ? 1 : 0;
    int done = 0;
    for (ReportSection s : allReportSections()) {
        if (!request.sections.contains(s))
            continue;
        if (isAnalysis(s)) {
            // Maps one section's fraction onto the whole: with four analyses, halfway through the
            // second gives (1 + 0.5) / 4 = 0.375. It reads done by reference, so it follows the
            // increment below.
            const auto part = [&](double f) {
                if (progress)
                    progress((done + std::clamp(f, 0.0, 1.0)) / std::max(1, analyses));
            };
            data.analyses.push_back(gatherAnalysis(connection, request, period, infoOf(s), part));
            // Raised before part(0), which therefore reports this section as finished, even when
            // it had too few rows to report anything itself.
            ++done;
            part(0);
        } else {
            data.journals.push_back(gatherJournal(connection, request, period, infoOf(s)));
        }
    }
    data.recent = gatherRecent(connection, request, period);
    // Ends at 1 even when the request holds no analyses and nothing was reported before.
    if (progress)
        progress(1);
    return data;
}

} // namespace velentor::exports
