// Reading the journals for the report: the person's medications and doctor visits (the entries that name them),
// their reminders still to do, and the family's neoplasm records.
#include "readers.h"

#include "rules.h"
#include "texts.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/statement.h"

#include <algorithm>

namespace velentor::report::detail {

namespace dayserial = store::dayserial;

namespace {

// Compared with a field's column to decide what is shown as a date. The SQL texts below spell the
// same column out by hand, so a renaming has to reach both.
const QString kDate = QStringLiteral("Дата");

QString cellText(const store::Statement& st, int column, bool isDate)
{
    // A negative position gives an empty text instead of skipping the field, so a row keeps its
    // length and the fields after it keep their places.
    if (column < 0)
        return {};
    const QVariant v = st.columnValue(column);
    // A date value that gives no number becomes an empty text.
    if (isDate) {
        const auto serial = analysis::cellNumber(v);
        return serial ? reportDateText(*serial) : QString();
    }
    // Only a value held as a double takes the Russian number form; an integer goes on to toString
    // like a text.
    if (v.typeId() == QMetaType::Double)
        return analysis::russianNumber(v.toDouble());
    // Texts of several lines are stored with CR LF between their lines; the page wants plain line feeds.
    QString text = v.isNull() ? QString() : v.toString();
    // The pair has to go first: "a\r\nb" becomes "a\nb", while replacing the single CR first would
    // leave an empty line between a and b.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

struct JournalField
{
    QString column;
    QString heading;
};

// The order of the fields is relied on elsewhere: gatherJournal drops the first one (the date)
// when it looks for a name and takes the last reminder field as the mark, and drawJournal shows
// the first two reminder fields.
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
    // Reached by any section without a case of its own. The mark has to stay last in this list.
    default:
        return {{kDate, QStringLiteral("Срок")},
                {QStringLiteral("Что_сделать"), QStringLiteral("Что сделать")},
                {QStringLiteral("Отметка_выполнения"), QStringLiteral("Отметка выполнения")}};
    }
}

// Reads a journal's rows under a condition, in date order: the listed fields as texts, the date and the raw mark.
template <typename Take>
void readRows(const store::Connection& connection, const QString& table, const std::vector<JournalField>& fields,
              const QString& condition, const std::vector<std::pair<QString, QVariant>>& values, Take take)
{
    // The condition goes into the SQL as it stands, so it has to hold placeholders for its values,
    // which are bound below. A table name cannot be bound, hence the quoting.
    store::Statement st(
        connection,
        QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY Дата").arg(store::quoteIdentifier(table), condition));
    for (const auto& [name, value] : values)
        st.bind(name, value);
    // Positions are looked up by name once, before the first step, because SELECT * gives the
    // columns in the table's own order.
    std::vector<int> positions;
    for (const JournalField& f : fields)
        positions.push_back(columnOf(st, f.column));
    const int dateColumn = columnOf(st, kDate);
    while (st.step()) {
        QStringList row;
        for (std::size_t i = 0; i < fields.size(); ++i)
            row << cellText(st, positions[i], fields[i].column == kDate);
        // The row's texts are for showing; the number beside them is for comparing. A date without
        // a number arrives as 0.
        take(row, analysis::cellNumber(st.columnValue(dateColumn)).value_or(0));
    }
}

int countRows(const store::Connection& connection, const QString& table, const QString& condition,
              const std::vector<std::pair<QString, QVariant>>& values)
{
    store::Statement st(
        connection, QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(store::quoteIdentifier(table), condition));
    for (const auto& [name, value] : values)
        st.bind(name, value);
    // A missing row or a count that gives no number ends as 0.
    return st.step() ? static_cast<int>(analysis::cellNumber(st.columnValue(0)).value_or(0)) : 0;
}

} // namespace

// Title and headings are filled before the table is looked at, so a journal whose table cannot be
// used still comes back named, with tableMissing set and no rows. After that each kind of section
// has its own condition and returns on its own.
ReportJournal gatherJournal(const store::Connection& connection, const ReportRequest& request, const Period& period,
                            ReportSection section, const QStringList& family)
{
    ReportJournal result;
    result.section = section;
    result.title = reportSectionTitle(section);
    const QString table = reportSectionTable(section);
    const std::vector<JournalField> fields = journalFields(section);
    for (const JournalField& f : fields)
        result.columns << f.heading;
    const bool reminders = section == ReportSection::Reminders;
    if (!tableUsable(connection, table, reminders)) {
        result.tableMissing = true;
        return result;
    }
    // Both lists grow together, so dates[i] belongs to rows[i].
    const auto keep = [&](const QStringList& row, double date) {
        result.rows.push_back(row);
        result.dates.push_back(date);
    };
    // The period is half-open: an entry at period.from belongs to it, one at period.until does
    // not.
    const std::pair<QString, QVariant> from{QStringLiteral(":from"), period.from};
    const std::pair<QString, QVariant> until{QStringLiteral(":until"), period.until};

    if (reminders) {
        // What is still to do: not done, dated from a month ago on, whatever the period.
        const QDate today = request.madeAt.date();
        // addMonths stops at the end of a shorter month: a report made on 31 March 2025 lists from
        // 28 February.
        result.listedFrom = today.addMonths(-1);
        // The mark is the last field: with three fields, index 2.
        const int mark = static_cast<int>(fields.size()) - 1;
        readRows(connection, table, fields, QStringLiteral("Имя = :name AND Дата >= :since"),
                 {{QStringLiteral(":name"), request.person},
                  {QStringLiteral(":since"), dayserial::fromDate(result.listedFrom)}},
                 [&](const QStringList& row, double date) {
                     // The query narrows by name and date; this test then looks at the mark and
                     // the date against today. Rows it refuses are not counted.
                     if (reminderListed(date, row.at(mark), today))
                         keep(row, date);
                 });
        return result;
    }
    if (section == ReportSection::Neoplasms) {
        // The journal keeps no names: the family's entries of the period, at most the last two years of it.
        const double listFrom =
            std::max(period.from, dayserial::fromDate(request.to.addMonths(-kReportJournalMonths).addDays(1)));
        // The later of two starts wins. With request.to on 31 December 2025 and 24 months, going
        // back gives 31 December 2023, and the added day makes it 1 January 2024, so the span does
        // not hold 31 December three times. A period starting later keeps its own start.
        result.listedFrom = dayserial::toDate(listFrom);
        if (listFrom > period.from)
            result.leftOut = countRows(connection, table, QStringLiteral("Дата >= :from AND Дата < :listFrom"),
                                       {from, {QStringLiteral(":listFrom"), listFrom}});
        // This range begins exactly where the counted one ends, so an entry dated within the
        // period is either listed or counted in leftOut, not both.
        readRows(connection, table, fields, QStringLiteral("Дата >= :listFrom AND Дата < :until"),
                 {{QStringLiteral(":listFrom"), listFrom}, until}, keep);
        return result;
    }
    // Medications and doctor visits: the family writes the person's name in the text.
    result.listedFrom = request.from;
    readRows(connection, table, fields, QStringLiteral("Дата >= :from AND Дата < :until"), {from, until},
             [&](const QStringList& row, double date) {
                 // The date is left out of the search. The line feed between the fields keeps the
                 // last word of one from running into the first of the next. Entries that do not
                 // name the person are counted for the section's note.
                 if (namesPerson(row.mid(1).join(QLatin1Char('\n')), request.person, family))
                     keep(row, date);
                 else
                     ++result.withoutName;
             });
    return result;
}

} // namespace velentor::report::detail
