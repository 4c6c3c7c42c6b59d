// The dynamics tables: per kind, the indicators as rows and the examinations as columns, newest on the left, as
// many as fit the width; the rest continue below with the indicator and range columns repeated.
#include "drawing.h"

#include "texts.h"

#include <algorithm>

namespace velentor::report::detail {

namespace {

// Lays out one analysis as tables of indicators against examinations, cut into slices of columns
// that fit the page width. Column widths are measured once over the whole analysis and shared by
// the slices, so a continuation lines up with the table above it. Each slice then picks its own
// rows, and notes on the classes or on unknown sex follow the last one. The code relies on every
// indicator having one cell per column, in the same order.
QString columnHeading(const ReportColumn& c)
{
    // Tested first because columns before the period also have year 0 and would otherwise lose
    // their second line.
    if (c.beforePeriod)
        return reportDayText(c.date) + QStringLiteral("\nдо периода");
    if (c.year == 0)
        return reportDayText(c.date);
    // Years are merged going back in time, so year is the oldest and lastYear the newest: 2018 and
    // 2019 read as 2018–2019.
    if (c.lastYear != c.year)
        return QStringLiteral("%1–%2 гг.\n(обсл.: %3)").arg(c.year).arg(c.lastYear).arg(c.examinations);
    return QStringLiteral("%1 г.\n(обсл.: %2)").arg(c.year).arg(c.examinations);
}

QString aboutText(const ReportAnalysis& a)
{
    QString about = QStringLiteral("Обследований за период: %1.").arg(a.rowCount);
    // The reader drops the earlier examinations once the period holds enough of them, so a count
    // above 0 means the period really has fewer than the number named here.
    if (a.earlierShown > 0)
        about += QStringLiteral(" Их меньше %1, поэтому показаны и последние обследования перед ним: %2 (столбцы "
                                "«до периода»).")
                     .arg(kReportFewExaminations)
                     .arg(a.earlierShown);
    if (a.section != ReportSection::Densitometry)
        about +=
            QStringLiteral(" Пол последнего обследования: %1; столбец «Норма» — для него.").arg(reportSexText(a.sex));
    if (a.yearsSummarised)
        about += QStringLiteral(" Последние %1 обследований — по одному в столбце; более ранние сведены по годам: в "
                                "столбце года (или нескольких лет) — последнее значение за эти годы, в заголовке — "
                                "число обследований.")
                     .arg(kReportRecentColumns);
    about += QStringLiteral(" Строки без значений в столбцах таблицы опущены.");
    return about;
}

void drawUnknownSex(PdfLayout& layout, const ReportAnalysis& a)
{
    QStringList items;
    // Sex is free text from the record. The outer arg() fills both places in one pass, so a '%' in
    // that text stays as it is.
    for (const ReportUnknownSex& u : a.unknownSex)
        items << QStringLiteral("%1 (%2)").arg(
            reportDayText(u.date), u.sex.isEmpty() ? QStringLiteral("пусто") : QStringLiteral("«%1»").arg(u.sex));
    QString text = QStringLiteral("Пол не «м» и не «ж» — норма не применена, значения не отмечены — у обследований: ") +
                   items.join(QStringLiteral(", "));
    // The list is capped while the count is not: with 30 such examinations in the period and none
    // before it, 12 are listed and 18 are given as a number.
    if (a.unknownSexCount > static_cast<int>(a.unknownSex.size()))
        text += QStringLiteral(" и ещё %1").arg(a.unknownSexCount - static_cast<int>(a.unknownSex.size()));
    text += QStringLiteral(". Исправьте пол в этих записях («м» или «ж»), чтобы к ним применялась норма.");
    layout.paragraph(text, layout.small(), analysis::flagColour(analysis::RangeFlag::Above), 3);
}

} // namespace

void drawDynamics(PdfLayout& layout, const ReportAnalysis& a)
{
    layout.heading(a.title + QStringLiteral(": динамика"), 12, 10);
    layout.lead(aboutText(a), layout.small(), Qt::black, 3);
    // The reader leaves out indicators without a value in the shown examinations, so an empty list
    // means nothing was measured, even if there are columns.
    if (a.indicators.empty()) {
        layout.paragraph(QStringLiteral("Ни один показатель не измерен."), layout.body());
        return;
    }
    const QFont cellFont = layout.small();
    const QFont headFont = PdfLayout::font(7, true);
    const double pad = 3.6;
    double nameWidth = 0, rangeWidth = layout.textWidth(headFont, QStringLiteral("Норма"));
    for (const ReportIndicator& ind : a.indicators) {
        nameWidth = std::max(nameWidth, layout.textWidth(cellFont, reportIndicatorText(ind.name)));
        rangeWidth = std::max(rangeWidth, layout.textWidth(cellFont, reportRangeText(ind)));
    }
    // The upper limit keeps a long name from taking the room of the values. std::clamp needs its
    // limits in order, so the layout must be at least about 270 wide.
    nameWidth = std::clamp(nameWidth + pad, 70.0, layout.width() * 0.26);
    rangeWidth = std::min(rangeWidth + pad, layout.width() * 0.16);
    double columnWidth = 0;
    for (const ReportColumn& c : a.columns)
        columnWidth = std::max(columnWidth, layout.textWidth(headFont, columnHeading(c)));
    for (const ReportIndicator& ind : a.indicators)
        for (const ReportCell& c : ind.cells)
            if (c.present)
                columnWidth = std::max(columnWidth, layout.textWidth(cellFont, reportValueText(c.value, c.flag)));
    // A clear gap between the columns, so neighbouring dates and values never read as one.
    columnWidth += pad + 6;
    // With a width of 500, names 130, ranges 60 and columns 50, 310 / 50 gives 6 columns. At least
    // 1 is kept even when a column is wider than the room left, since a step of 0 would never end
    // the loop below.
    const int perSlice =
        std::max(1, static_cast<int>((layout.width() - nameWidth - rangeWidth) / std::max(columnWidth, 1.0)));
    const int total = static_cast<int>(a.columns.size());
    for (int start = 0; start < total; start += perSlice) {
        // The end is exclusive: 14 columns at 6 per slice give 0–6, 6–12 and 12–14.
        const int end = std::min(total, start + perSlice);
        std::vector<double> widths = {nameWidth, rangeWidth};
        QStringList headings = {QStringLiteral("Показатель"), QStringLiteral("Норма")};
        for (int c = start; c < end; ++c) {
            widths.push_back(columnWidth);
            headings << columnHeading(a.columns[static_cast<std::size_t>(c)]);
        }
        // A slice lists the indicators measured in its examinations; the rest have nothing to show there.
        std::vector<TableRow> rows;
        for (const ReportIndicator& ind : a.indicators) {
            bool any = false;
            TableRow row = {{reportIndicatorText(ind.name)}, {reportRangeText(ind)}};
            for (int c = start; c < end; ++c) {
                // Read without a range check: the reader fills the cells in the order of the
                // columns, recent examinations, then years, then those before the period.
                const ReportCell& cell = ind.cells[static_cast<std::size_t>(c)];
                row.push_back(cell.present ? valueCell(cell.value, cell.flag) : Cell());
                any = any || cell.present;
            }
            if (any)
                rows.push_back(std::move(row));
        }
        // Columns are counted from 1 for the reader, so the slice 6–12 of 14 is announced as
        // columns 7–12.
        if (start > 0)
            layout.heading(QStringLiteral("%1: динамика, продолжение — более ранние обследования (столбцы %2–%3 из %4)")
                               .arg(a.title)
                               .arg(start + 1)
                               .arg(end)
                               .arg(total),
                           7.5, 4);
        // Possible although the analysis has indicators: all examinations of this slice may be
        // without values. They are named in a sentence, and the loop goes on to the older slices.
        if (rows.empty()) {
            QStringList dates;
            for (int c = start; c < end; ++c)
                dates << columnHeading(a.columns[static_cast<std::size_t>(c)])
                             .replace(QLatin1Char('\n'), QLatin1Char(' '));
            layout.paragraph(QStringLiteral("В обследованиях %1 ни один показатель не измерен.")
                                 .arg(dates.join(QStringLiteral(", "))),
                             layout.small(), Qt::black, 3);
            continue;
        }
        layout.table(widths, headings, rows);
    }
    // Densitometry is judged by T-score whatever the sex, and the reader counts no unknown sex for
    // it, so one note at most applies.
    if (a.section == ReportSection::Densitometry)
        layout.paragraph(tScoreClassesText(), layout.small(), Qt::darkGray, 3);
    else if (a.unknownSexCount > 0)
        drawUnknownSex(layout, a);
}

} // namespace velentor::report::detail
