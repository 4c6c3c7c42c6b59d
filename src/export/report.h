#pragma once

#include "analysis/referencerange.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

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

// One measured value (neither empty nor 0) of an indicator.
struct ReportValue
{
    double date = 0; // day serial
    double value = 0;
    analysis::RangeJudgement judgement; // for that row's own sex
};

struct ReportIndicator
{
    QString name;
    analysis::ReferenceBounds bounds; // for the person's sex in the period (that of the latest row)
    bool tScore = false;              // a densitometry T-score column: classified, no reference range
    bool charted = false;             // out of range at least once, or asked for
    std::vector<ReportValue> values;  // in date order
    bool anyFlagged() const;
};

struct ReportAnalysis
{
    ReportSection section = ReportSection::Bak;
    QString title;
    QString table;
    bool tableMissing = false;
    int rowCount = 0;                        // the person's rows in the period
    QString sex;                             // `Пол` of the latest of them, as written
    std::vector<ReportIndicator> indicators; // those with values in the period, in column order
};

struct ReportJournal
{
    ReportSection section = ReportSection::Medications;
    QString title;
    QString note; // e.g. that the journal keeps no names, so every entry of the period is listed
    bool tableMissing = false;
    QStringList columns;           // headings of the listed fields
    std::vector<QStringList> rows; // texts, in date order
};

struct ReportData
{
    QString person;
    QDate from;
    QDate to;
    QDateTime madeAt;
    std::vector<ReportAnalysis> analyses;
    std::vector<ReportJournal> journals;
    // True when sections of the person (analyses, reminders) were asked for and none has a row in the period.
    bool personHasNoRows() const;
};

// The warning for a period whose to-date lies before its from-date, the same as the filters show.
QString reversedDatesMessage();

// Reads what the request asks for. Reversed dates throw ExportError with reversedDatesMessage(); an empty name
// or an invalid date throws ExportError too; a failure of the store throws store::StoreError.
ReportData gatherReport(const store::Connection& connection, const ReportRequest& request);

// The earliest date among the person's rows of the chosen sections (every row of a journal without names);
// invalid when there is none. The default from-date of a report.
QDate earliestReportDate(const store::Connection& connection, const QString& person,
                         const QList<ReportSection>& sections);

// Dates and numbers as the report writes them: dd.MM.yyyy (with HH:mm when the time is not midnight) and the
// Russian decimal comma.
QString reportDateText(double serial);
QString reportRangeText(const ReportIndicator& indicator);

} // namespace velentor::exports
