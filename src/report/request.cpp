/*
 * Maps each report section to its key, heading and table through one constant array searched in
 * order. Lookups by section go through infoOf, which throws when no row matches, while the lookup
 * by key reports an unknown key by returning false.
 */
#include "request.h"

#include "export/exporterror.h"

namespace velentor::report {

namespace {

struct SectionInfo
{
    ReportSection section;
    const char* key;
    const char* title;
    const char* table;
};

// A new section needs a row here and an entry in allReportSections(); without the row infoOf
// throws, and without the entry gatherReport never visits it. The strings are UTF-8 and are
// decoded on each call.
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
    throw exports::ExportError(QStringLiteral("Неизвестный раздел отчёта."));
}

} // namespace

const QList<ReportSection>& allReportSections()
{
    static const QList<ReportSection> all = {
        ReportSection::Bak,         ReportSection::Oak,          ReportSection::Oam,       ReportSection::Densitometry,
        ReportSection::Medications, ReportSection::DoctorVisits, ReportSection::Neoplasms, ReportSection::Reminders};
    return all;
}

QString reportSectionKey(ReportSection section)
{
    return QString::fromUtf8(infoOf(section).key);
}

bool reportSectionFromKey(const QString& key, ReportSection* section)
{
    // Only the input is folded, so the keys in the array must stay in lower case: « БАК » becomes
    // «бак» and matches.
    const QString k = key.trimmed().toLower();
    for (const SectionInfo& i : kSections) {
        // The output is written on a match alone; after a false result the caller's value is
        // unchanged.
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

QString reportSectionTable(ReportSection section)
{
    return QString::fromUtf8(infoOf(section).table);
}

// gatherReport treats a section not named here as a journal, so a new analysis kind has to be
// added to this test.
bool isAnalysisSection(ReportSection section)
{
    return section == ReportSection::Bak || section == ReportSection::Oak || section == ReportSection::Oam ||
           section == ReportSection::Densitometry;
}

QString reversedDatesMessage()
{
    return QStringLiteral("Не бывает чтобы \"с\" было меньше \"до\" !");
}

} // namespace velentor::report
