#include "report.h"

#include "exporterror.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/schema.h"
#include "store/statement.h"
#include "store/textformat.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace velentor::exports {

namespace dayserial = store::dayserial;

namespace {

const QString kName = QStringLiteral("Имя");
const QString kDate = QStringLiteral("Дата");
const QString kSex = QStringLiteral("Пол");

struct SectionInfo
{
    ReportSection section;
    const char* key;
    const char* title;
    const char* table;
};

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

ReportAnalysis gatherAnalysis(const store::Connection& connection, const ReportRequest& request, const Period& period,
                              const SectionInfo& info)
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
    std::vector<ReportIndicator> indicators;
    for (int c = firstIndicator; c < st.columnCount(); ++c) {
        ReportIndicator ind;
        ind.name = st.columnName(c);
        ind.tScore = densitometry && store::schema::isTScoreColumn(ind.name);
        indicators.push_back(ind);
    }
    while (st.step()) {
        ++result.rowCount;
        const double date = analysis::cellNumber(st.columnValue(dateColumn)).value_or(0);
        const QString sex = hasSex ? st.columnText(sexColumn) : QString();
        result.sex = sex;
        for (int c = firstIndicator; c < st.columnCount(); ++c) {
            const auto v = analysis::cellNumber(st.columnValue(c));
            if (!v || *v == 0) // 0 means not measured
                continue;
            ReportIndicator& ind = indicators[static_cast<std::size_t>(c - firstIndicator)];
            ind.values.push_back({date, *v, analysis::judgeAnalysisValue(ranges, result.table, ind.name, sex, *v)});
        }
    }
    for (ReportIndicator& ind : indicators) {
        if (ind.values.empty())
            continue;
        ind.bounds = ranges.bounds(ind.name, result.sex);
        ind.charted = ind.anyFlagged() || request.extraCharts.contains(ind.name) || ind.tScore;
        result.indicators.push_back(std::move(ind));
    }
    return result;
}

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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

ReportJournal gatherJournal(const store::Connection& connection, const ReportRequest& request, const Period& period,
                            const SectionInfo& info)
{
    ReportJournal result;
    result.section = info.section;
    result.title = QString::fromUtf8(info.title);
    const QString table = QString::fromUtf8(info.table);
    struct Field
    {
        QString column;
        QString heading;
    };
    std::vector<Field> fields;
    bool byPerson = false;
    switch (info.section) {
    case ReportSection::Medications:
        fields = {{kDate, QStringLiteral("Дата")},
                  {QStringLiteral("Название"), QStringLiteral("Название")},
                  {QStringLiteral("Описание"), QStringLiteral("Описание")}};
        break;
    case ReportSection::DoctorVisits:
        fields = {{kDate, QStringLiteral("Дата")}, {QStringLiteral("Событие"), QStringLiteral("Событие")}};
        break;
    case ReportSection::Neoplasms:
        fields = {{kDate, QStringLiteral("Дата")},
                  {QStringLiteral("Где"), QStringLiteral("Где")},
                  {QStringLiteral("Размеры"), QStringLiteral("Размеры")},
                  {QStringLiteral("Объём"), QStringLiteral("Объём")}};
        break;
    default:
        byPerson = true;
        fields = {{kDate, QStringLiteral("Срок")},
                  {QStringLiteral("Что_сделать"), QStringLiteral("Что сделать")},
                  {QStringLiteral("Отметка_выполнения"), QStringLiteral("Отметка выполнения")}};
        break;
    }
    for (const Field& f : fields)
        result.columns << f.heading;
    if (!connection.hasTable(table)) {
        result.tableMissing = true;
        return result;
    }
    bool hasDate = false, hasName = false;
    for (const store::ColumnInfo& c : connection.columns(table)) {
        hasDate = hasDate || c.name == kDate;
        hasName = hasName || c.name == kName;
    }
    if (!hasDate || (byPerson && !hasName)) {
        result.tableMissing = true;
        return result;
    }
    if (!byPerson)
        result.note = QStringLiteral("В этом журнале нет имени: перечислены все записи семьи за период.");
    QString sql =
        QStringLiteral("SELECT * FROM %1 WHERE Дата >= :from AND Дата < :until").arg(store::quoteIdentifier(table));
    if (byPerson)
        sql += QStringLiteral(" AND Имя = :name");
    store::Statement st(connection, sql + QStringLiteral(" ORDER BY Дата"));
    bindPeriod(st, period);
    if (byPerson)
        st.bind(QStringLiteral(":name"), request.person);
    std::vector<int> positions;
    for (const Field& f : fields)
        positions.push_back(columnOf(st, f.column));
    while (st.step()) {
        QStringList row;
        for (std::size_t i = 0; i < fields.size(); ++i)
            row << cellText(st, positions[i], fields[i].column == kDate);
        result.rows.push_back(row);
    }
    return result;
}

bool isAnalysis(ReportSection s)
{
    return s == ReportSection::Bak || s == ReportSection::Oak || s == ReportSection::Oam ||
           s == ReportSection::Densitometry;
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

bool ReportIndicator::anyFlagged() const
{
    for (const ReportValue& v : values)
        if (v.judgement.isFlagged())
            return true;
    return false;
}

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
    if (!std::isfinite(serial))
        return {};
    const QDateTime dt = dayserial::toDateTime(serial);
    if (dt.time().msecsSinceStartOfDay() == 0)
        return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
    return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString reportRangeText(const ReportIndicator& indicator)
{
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
        if (!hasDate || (byPerson && !hasName))
            continue;
        // A missing date reads 0 and is no date: it would put the period's start in 1899.
        store::Statement st(connection, QStringLiteral("SELECT min(Дата) FROM %1 WHERE Дата > 0%2")
                                            .arg(store::quoteIdentifier(table),
                                                 byPerson ? QStringLiteral(" AND Имя = :name") : QString()));
        if (byPerson)
            st.bind(QStringLiteral(":name"), person);
        if (st.step()) {
            if (const auto v = analysis::cellNumber(st.columnValue(0)))
                earliest = earliest ? std::min(*earliest, *v) : *v;
        }
    }
    return earliest ? dayserial::toDate(*earliest) : QDate();
}

ReportData gatherReport(const store::Connection& connection, const ReportRequest& request)
{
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
    const Period period{dayserial::fromDate(request.from), dayserial::fromDate(request.to.addDays(1))};
    for (ReportSection s : allReportSections()) {
        if (!request.sections.contains(s))
            continue;
        if (isAnalysis(s))
            data.analyses.push_back(gatherAnalysis(connection, request, period, infoOf(s)));
        else
            data.journals.push_back(gatherJournal(connection, request, period, infoOf(s)));
    }
    return data;
}

} // namespace velentor::exports
