#pragma once

#include "analysis/referencerange.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velentor::store {
class Connection;
}

// The report for the doctor: what one person's records of a period hold, gathered into plain data (this file)
// and drawn into an A4 PDF (reportpdf.h). No widgets: the window's dialog and `velentor-db report` share it.
namespace velentor::exports {

enum class ReportSection { Bak, Oak, Oam, Densitometry, Medications, DoctorVisits, Neoplasms, Reminders };

// Every section, in the order the report shows them.
const QList<ReportSection>& allReportSections();
// "бак", "оак", "оам", "ден", "лек", "врач", "но", "напом" (as `velentor-db report --kinds` takes them).
QString reportSectionKey(ReportSection section);
// The key in any letter case; false for an unknown key.
bool reportSectionFromKey(const QString& key, ReportSection* section);
// The section's heading, e.g. «Биохимический анализ крови (БАК)».
QString reportSectionTitle(ReportSection section);

struct ReportRequest
{
    QString person; // matched exactly, letter case and blanks included
    QDate from;     // whole days, both included
    QDate to;
    QList<ReportSection> sections; // shown in the order of allReportSections()
    QStringList extraCharts;       // indicators charted even when never out of range
    QDateTime madeAt = QDateTime::currentDateTime();
};

// Told how far the report has come, from 0 to 1; called often, from the thread that writes the report.
using ReportProgress = std::function<void(double fraction)>;

// One measured value (neither empty nor 0) of an indicator.
struct ReportValue
{
    double date = 0; // day serial
    double value = 0;
    analysis::RangeJudgement judgement; // for that row's own sex
};

// A column of the dynamics table: one examination, or (for a long period) the earlier examinations of one calendar
// year, of which the cells show the year's last value.
struct ReportColumn
{
    double date = 0;  // the examination's date; for years, that of their last examination
    int year = 0;     // 0: one examination; else the (first) year
    int lastYear = 0; // the last year of a column of several years, else year
    int examinations = 1;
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
    analysis::ReferenceBounds bounds; // for the sex of the person's latest examination in the period
    bool tScore = false;              // a densitometry T-score column: classified, no reference range
    int count = 0;                    // values in the period
    int flaggedCount = 0;
    ReportValue first;    // the first value of the period
    ReportValue previous; // the one before the latest (when count > 1)
    ReportValue latest;
    bool charted = false;                // out of range at the latest value, asked for, or a T-score
    std::vector<ReportCell> cells;       // one per column of the analysis, newest first
    std::vector<ReportTrendPoint> trend; // in date order
    bool anyFlagged() const { return flaggedCount > 0; }
    bool outNow() const { return latest.judgement.isFlagged(); }
    // Out of range now but not at the period's first value, or back in range after starting out of it.
    bool movedOut() const { return count > 1 && outNow() && !first.judgement.isFlagged(); }
    bool movedBack() const { return count > 1 && !outNow() && first.judgement.isFlagged(); }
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
    int rowCount = 0; // the person's rows in the period
    QString sex;      // `Пол` of the latest of them, as written
    double latestDate = 0;
    std::vector<ReportColumn> columns;        // of the dynamics table, newest first
    bool yearsSummarised = false;             // the earlier examinations are shown one column per year
    std::vector<ReportIndicator> indicators;  // those with values in the period, in column order
    std::vector<ReportUnknownSex> unknownSex; // the first few, in date order
    int unknownSexCount = 0;
};

struct ReportJournal
{
    ReportSection section = ReportSection::Medications;
    QString title;
    QString note; // e.g. that the journal keeps no names, so every entry of the period is listed
    bool tableMissing = false;
    QStringList columns;           // headings of the listed fields
    std::vector<QStringList> rows; // texts, in date order
    std::vector<double> dates;     // the rows' dates
    int leftOut = 0;               // earlier entries of the period not listed (see the note)
};

// What page 1 lists of the journals: the person's upcoming reminders and the family's recent medications and
// doctor visits.
struct ReportRecent
{
    QDate since; // of the recent journal entries
    QDate until;
    std::vector<QStringList> reminders; // date, what, mark
    bool remindersAsked = false;
    std::vector<QStringList> medications; // date, name, description
    bool medicationsAsked = false;
    int medicationsLeftOut = 0;
    std::vector<QStringList> visits; // date, event
    bool visitsAsked = false;
    int visitsLeftOut = 0;
};

struct ReportData
{
    QString person;
    QDate from;
    QDate to;
    QDateTime madeAt;
    std::vector<ReportAnalysis> analyses;
    std::vector<ReportJournal> journals;
    ReportRecent recent;
    // True when sections of the person (analyses, reminders) were asked for and none has a row in the period.
    bool personHasNoRows() const;
};

// How many examinations the dynamics table shows one by one before the earlier ones are summed up by year.
inline constexpr int kReportExaminationColumns = 18;
// The recent examinations kept one by one when the earlier ones are summed up by year.
inline constexpr int kReportRecentColumns = 12;
// At most this many columns for the earlier years; more years share a column, a few consecutive years each.
inline constexpr int kReportYearColumns = 12;
// How many months back from the period's end page 1 lists medications and doctor visits.
inline constexpr int kReportRecentMonths = 6;
// The name-less journals list at most this many months back from the period's end (the family's whole life
// would bury the person's report).
inline constexpr int kReportJournalMonths = 24;

// The warning for a period whose to-date lies before its from-date, the same as the filters show.
QString reversedDatesMessage();

// Reads what the request asks for. Reversed dates throw ExportError with reversedDatesMessage(); an empty name
// or an invalid date throws ExportError too; a failure of the store throws store::StoreError.
// The data kept per analysis kind is bounded (the table's columns, a chart's points), whatever the rows read.
ReportData gatherReport(const store::Connection& connection, const ReportRequest& request,
                        const ReportProgress& progress = {});

// The earliest date among the person's rows of the chosen sections (every row of a journal without names);
// invalid when there is none. The default from-date of a report.
QDate earliestReportDate(const store::Connection& connection, const QString& person,
                         const QList<ReportSection>& sections);

// Dates and numbers as the report writes them: dd.MM.yyyy (with HH:mm when the time is not midnight) and the
// Russian decimal comma.
QString reportDateText(double serial);
QString reportRangeText(const ReportIndicator& indicator);
// An indicator's name as the reader sees it: underscores shown as blanks.
QString reportIndicatorText(const QString& name);
// A value with its out-of-range sign: «7,25 ↑», «3,5 ↓»; T-scores «−1,8 ↓» (osteopenia), «−2,7 ↓↓» (osteoporosis).
QString reportValueText(double value, analysis::RangeFlag flag);

} // namespace velentor::exports
