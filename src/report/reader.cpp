/*
 * Turns a report request into plain data. The request is checked first, its dates become a range
 * of day serials, and the sections are then walked in report order, analyses going to
 * gatherAnalysis and the others to gatherJournal. The queries here run only on tables that pass
 * tableUsable, so an absent table or column is skipped instead of failing in SQL. Journals also
 * receive the list of known names, which is read from the database when the first of them needs
 * it.
 */
#include "reader.h"

#include "readers.h"

#include "export/exporterror.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"
#include "store/statement.h"

#include <algorithm>

namespace velentor::report {

namespace dayserial = store::dayserial;

namespace detail {

// The match is exact, letter case included; -1 means the result has no such column, so check it
// before using it as an index.
int columnOf(const store::Statement& st, const QString& name)
{
    for (int c = 0; c < st.columnCount(); ++c)
        if (st.columnName(c) == name)
            return c;
    return -1;
}

bool tableUsable(const store::Connection& connection, const QString& table, bool byPerson)
{
    if (!connection.hasTable(table))
        return false;
    bool hasDate = false, hasName = false;
    for (const store::ColumnInfo& c : connection.columns(table)) {
        hasDate = hasDate || c.name == QStringLiteral("Дата");
        hasName = hasName || c.name == QStringLiteral("Имя");
    }
    return hasDate && (hasName || !byPerson);
}

} // namespace detail

bool ReportData::personHasNoExaminations() const
{
    // none_of is true for an empty list, so without this test a report of journals alone would
    // claim the person has no examinations.
    if (analyses.empty())
        return false;
    return std::none_of(analyses.begin(), analyses.end(), [](const ReportAnalysis& a) { return a.rowsEver > 0; });
}

QStringList personNames(const store::Connection& connection)
{
    QStringList names;
    const QStringList tables = store::standardschema::analysisTables() << QStringLiteral("Таб_Напоминания");
    for (const QString& table : tables) {
        if (!detail::tableUsable(connection, table, true))
            continue;
        // A table name cannot be a bound parameter, so it is quoted into the text. DISTINCT works
        // within one table; repeats across tables are dropped by the contains test below.
        store::Statement st(
            connection,
            QStringLiteral("SELECT DISTINCT Имя FROM %1 WHERE Имя IS NOT NULL").arg(store::quoteIdentifier(table)));
        while (st.step()) {
            const QString name = st.columnText(0);
            // Trimming serves only the blank test: the name is kept as stored, because requests
            // match it exactly.
            if (!name.trimmed().isEmpty() && !names.contains(name))
                names << name;
        }
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    return names;
}

QDate earliestReportDate(const store::Connection& connection, const QString& person,
                         const QList<ReportSection>& sections)
{
    std::optional<double> earliest;
    for (ReportSection s : sections) {
        const QString table = reportSectionTable(s);
        // Medications, doctor visits and neoplasms are not filtered by person: their earliest row
        // counts whoever it concerns.
        const bool byPerson = isAnalysisSection(s) || s == ReportSection::Reminders;
        if (!detail::tableUsable(connection, table, byPerson))
            continue;
        // A missing date reads 0 and is no date: it would put the period's start in 1899.
        store::Statement st(connection, QStringLiteral("SELECT min(Дата) FROM %1 WHERE Дата > 0%2")
                                            .arg(store::quoteIdentifier(table),
                                                 byPerson ? QStringLiteral(" AND Имя = :name") : QString()));
        if (byPerson)
            st.bind(QStringLiteral(":name"), person);
        // min() over no rows still yields one row, holding NULL, so a successful step does not yet
        // mean a date was found.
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
    if (request.person.isEmpty())
        throw exports::ExportError(QStringLiteral("Не указано имя."));
    if (!request.from.isValid() || !request.to.isValid())
        throw exports::ExportError(QStringLiteral("Не указаны даты периода."));
    if (request.to < request.from)
        throw exports::ExportError(reversedDatesMessage());
    ReportData data;
    data.person = request.person;
    data.from = request.from;
    data.to = request.to;
    data.madeAt = request.madeAt;
    data.extraCharts = request.extraCharts;
    // With a to-date of 15 July, six months back is 15 January and the next day, 16 January, is
    // the first recent one; a later from-date wins.
    data.recentSince = std::max(request.from, request.to.addMonths(-kReportRecentMonths).addDays(1));
    const detail::Period period{dayserial::fromDate(request.from), dayserial::fromDate(request.to.addDays(1))};
    int analyses = 0;
    for (ReportSection s : request.sections)
        analyses += isAnalysisSection(s) ? 1 : 0;
    int done = 0;
    QStringList family;
    // Walking the full list instead of the request's gives the report its order and takes a
    // section once even if it was asked for twice.
    for (ReportSection s : allReportSections()) {
        if (!request.sections.contains(s))
            continue;
        if (isAnalysisSection(s)) {
            // Only analyses move the bar. It reads done by reference: with four analyses, two
            // finished and the third half read, it reports (2 + 0.5) / 4 = 0.625.
            const auto part = [&](double f) {
                if (progress)
                    progress((done + std::clamp(f, 0.0, 1.0)) / std::max(1, analyses));
            };
            data.analyses.push_back(detail::gatherAnalysis(connection, request, period, s, part));
            ++done;
            part(0);
            continue;
        }
        if (family.isEmpty())
            family = personNames(connection);
        data.journals.push_back(detail::gatherJournal(connection, request, period, s, family));
    }
    // A request without analyses never calls part, so this is its only progress call here.
    if (progress)
        progress(1);
    return data;
}

} // namespace velentor::report
