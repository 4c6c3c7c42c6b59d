#pragma once

#include "analysis/referencerange.h"
#include "request.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What one person's records hold for a report, gathered into plain data by the reader and drawn by the layout.
namespace velentor::report {

// One measured value (neither empty nor 0) of an indicator.
struct ReportValue
{
    double date = 0; // day serial
    double value = 0;
    analysis::RangeFlag flag = analysis::RangeFlag::None; // for that row's own sex
    bool judged = false;                                  // a reference applied: a known sex and bounds, or a T-score
    bool flagged() const { return flag != analysis::RangeFlag::None; }
};

// A column of the dynamics table: one examination, or (for a long period) the earlier examinations of one or a
// few calendar years, whose cells show the latest value of those years.
struct ReportColumn
{
    double date = 0;  // the examination's date; for years, that of their last examination
    int year = 0;     // 0: one examination; else the (first) year
    int lastYear = 0; // the last year of a column of several years, else year
    int examinations = 1;
    bool beforePeriod = false; // shown because the period holds few examinations
};

struct ReportCell
{
    bool present = false;
    double value = 0;
    analysis::RangeFlag flag = analysis::RangeFlag::None;
};

// A point of an indicator's chart; a long series keeps only the lowest and highest value of each stretch of time
// (what a small chart can show), so its size does not grow with the rows read.
struct ReportTrendPoint
{
    double date = 0;
    double value = 0;
    bool flagged = false;
};

struct ReportIndicator
{
    QString name;
    analysis::ReferenceBounds bounds; // for the sex of the latest examination shown
    bool tScore = false;              // a densitometry T-score column: classified, no reference range
    int count = 0;                    // values in the examinations shown
    int pointsInPeriod = 0;
    double lastOutInPeriod = 0;          // date of the latest out-of-range value in the period; 0 when none
    ReportValue latest;                  // the latest value shown
    std::optional<ReportValue> previous; // the value before it, within the period or not
    std::optional<ReportValue> yearAgo;  // the latest value dated a year or more before `latest`
    std::vector<ReportCell> cells;       // one per column of the analysis, newest first
    std::vector<ReportTrendPoint> trend; // the period's values, in date order
    bool outNow() const { return latest.flagged(); }
};

// An examination whose `Пол` is neither «м» nor «ж»: no reference applies to its values.
struct ReportUnknownSex
{
    double date = 0;
    QString sex;
};

struct ReportAnalysis
{
    ReportSection section = ReportSection::Bak;
    QString title;
    QString table;
    bool tableMissing = false;
    int rowCount = 0;      // the person's examinations in the period
    int earlierShown = 0;  // examinations before the period shown because the period holds few
    int rowsEver = 0;      // the person's examinations of the kind, whatever their date
    double latestEver = 0; // the date of the latest of them
    QString sex;           // `Пол` of the latest examination shown, as written
    double latestShown = 0;
    std::vector<ReportColumn> columns;        // of the dynamics table, newest first
    bool yearsSummarised = false;             // the earlier examinations are shown one column per year
    std::vector<ReportIndicator> indicators;  // those with values in the examinations shown, in column order
    std::vector<ReportUnknownSex> unknownSex; // the first few, in date order
    int unknownSexCount = 0;
    bool anyShown() const { return rowCount + earlierShown > 0; }
};

struct ReportJournal
{
    ReportSection section = ReportSection::Medications;
    QString title;
    bool tableMissing = false;
    QStringList columns;           // headings of the listed fields
    std::vector<QStringList> rows; // texts, in date order
    std::vector<double> dates;     // the rows' dates
    int withoutName = 0;           // entries of the period that do not name the person (medications, visits)
    int leftOut = 0;               // earlier entries of the period not listed (neoplasms)
    QDate listedFrom;              // the first day listed
};

struct ReportData
{
    QString person;
    QDate from;
    QDate to;
    QDateTime madeAt;
    std::vector<ReportAnalysis> analyses;
    std::vector<ReportJournal> journals;
    QStringList extraCharts; // as asked
    QDate recentSince;       // page 1 names the journal entries from this day on
    // True when analyses were asked for and the person has no examination of any of them, at any date.
    bool personHasNoExaminations() const;
};

// How many examinations the dynamics table shows one by one before the earlier ones are summed up by year.
inline constexpr int kReportExaminationColumns = 18;
// The recent examinations kept one by one when the earlier ones are summed up by year.
inline constexpr int kReportRecentColumns = 12;
// At most this many columns for the earlier years; more years share a column, a few consecutive years each.
inline constexpr int kReportYearColumns = 12;
// A period with fewer examinations of a kind also shows this many of the kind's examinations before it.
inline constexpr int kReportFewExaminations = 3;
// How many months back from the period's end page 1 names medications and doctor visits.
inline constexpr int kReportRecentMonths = 6;
// The neoplasm journal keeps no names: it lists at most this many months back from the period's end.
inline constexpr int kReportJournalMonths = 24;

} // namespace velentor::report
