#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The report for the doctor: one person's records gathered into an A4 PDF. This library has no widgets; the
// window's dialog and `velentor-db report` are its callers.
namespace velentor::report {

enum class ReportSection { Bak, Oak, Oam, Densitometry, Medications, DoctorVisits, Neoplasms, Reminders };

// Every section, in the order the report shows them.
const QList<ReportSection>& allReportSections();
// "бак", "оак", "оам", "ден", "лек", "врач", "но", "напом" (as `velentor-db report --kinds` takes them).
QString reportSectionKey(ReportSection section);
// The key in any letter case; false for an unknown key.
bool reportSectionFromKey(const QString& key, ReportSection* section);
// The section's heading, e.g. «Биохимический анализ крови (БАК)».
QString reportSectionTitle(ReportSection section);
// The table the section reads, e.g. «Таб_БАК».
QString reportSectionTable(ReportSection section);
bool isAnalysisSection(ReportSection section);

struct ReportRequest
{
    QString person; // matched exactly, letter case and blanks included
    QDate from;     // whole days, both included
    QDate to;
    QList<ReportSection> sections; // shown in the order of allReportSections()
    // Indicators charted even when in range (a densitometry T-score column asks for its site's chart).
    QStringList extraCharts;
    QDateTime madeAt = QDateTime::currentDateTime();
};

// Told how far the report has come, from 0 to 1; called often, from the thread that writes the report.
using ReportProgress = std::function<void(double fraction)>;

// The warning for a period whose to-date lies before its from-date, the same as the filters show.
QString reversedDatesMessage();

} // namespace velentor::report
