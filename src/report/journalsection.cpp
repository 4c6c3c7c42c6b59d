// The journals' sections: the person's entries listed whole.
#include "drawing.h"

#include "texts.h"

namespace velentor::report::detail {

// The heading and the note only wait in the layout until table() places them together with its
// first rows, so they have to be queued in this order and before the table.
void drawJournal(PdfLayout& layout, const ReportData& data, const ReportJournal& j)
{
    if (j.tableMissing || j.rows.empty())
        return; // page 1 says so
    layout.heading(j.title, 12, 10);
    QString note;
    const double w = layout.width();
    std::vector<double> widths;
    // Has to equal the number of widths chosen below, since the table takes its column count from
    // the widths.
    int shown = static_cast<int>(j.columns.size());
    switch (j.section) {
    case ReportSection::Medications:
    case ReportSection::DoctorVisits:
        note = QStringLiteral("Записи за период %1, где названо имя «%2» (целым словом, без учёта регистра букв); "
                              "записи без имени этого человека: %3 (не включены).")
                   .arg(periodText(data), data.person)
                   .arg(j.withoutName);
        // The shares add up to the full width: 0.16 + 0.24 + 0.60 = 1 for medications, 0.16 + 0.84
        // = 1 for visits.
        widths = j.section == ReportSection::Medications ? std::vector<double>{w * 0.16, w * 0.24, w * 0.60}
                                                         : std::vector<double>{w * 0.16, w * 0.84};
        break;
    case ReportSection::Neoplasms:
        // With nothing left out, the second wording also holds for a shortened span, because no
        // entry lay before its start.
        note = j.leftOut > 0 ? QStringLiteral("В этом журнале нет имени: перечислены записи всей семьи за последние "
                                              "два года периода, с %1; более ранних записей за период: %2 (не "
                                              "включены).")
                                   .arg(reportDayText(j.listedFrom))
                                   .arg(j.leftOut)
                             : QStringLiteral("В этом журнале нет имени: перечислены все записи семьи за период.");
        widths = {w * 0.16, w * 0.44, w * 0.25, w * 0.15};
        break;
    default:
        note = QStringLiteral("Не выполненные напоминания со сроком с %1 (месяц назад) и позже.")
                   .arg(reportDayText(j.listedFrom));
        shown = 2; // the mark is empty for every one of them
        widths = {w * 0.16, w * 0.84};
        break;
    }
    layout.lead(note, layout.small(), Qt::darkGray, 4);
    std::vector<TableRow> rows;
    for (const QStringList& r : j.rows) {
        TableRow row;
        // Cells past `shown` are dropped here, and the headings are cut to the same count below.
        // value() gives an empty text for a row that is too short.
        for (int c = 0; c < shown; ++c)
            row.push_back({r.value(c)});
        rows.push_back(std::move(row));
    }
    layout.table(widths, j.columns.mid(0, shown), rows);
}

} // namespace velentor::report::detail
