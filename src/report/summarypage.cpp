// Page 1 of the report: the person, the period, and per kind what is out of range now, what moved out of range or
// back into it, and the latest examination; the reminders still to do and the person's recent journal entries.
#include "drawing.h"

#include "rules.h"
#include "texts.h"

#include "store/dayserial.h"

#include <algorithm>
#include <numeric>

namespace velentor::report::detail {

namespace dayserial = store::dayserial;

namespace {

// Page 1 stays one page: long lists name the first ones and send the reader to the tables for the rest.
constexpr int kOutOfRangeRows = 8;
// Applies to each of the two movement lists separately, so a kind can name up to ten indicators on
// this page.
constexpr int kNamedMoves = 5;
// Counted per journal; the line that tells how many more there are comes on top of these.
constexpr int kJournalLines = 5;
// A journal entry on page 1 is shortened past this many characters; its section prints it whole.
constexpr int kJournalLineLength = 120;

// Reduces a value to the two facts movement() compares, whether it was judged and whether it was
// flagged; the number itself plays no part there.
Judged judgedOf(const ReportValue& v)
{
    return {v.judged, v.flagged()};
}

// A missing measurement stays missing here instead of turning into an unflagged one, which would
// look like a value in range.
std::optional<Judged> judgedOf(const std::optional<ReportValue>& v)
{
    return v ? std::optional<Judged>(judgedOf(*v)) : std::nullopt;
}

// The sex of the person's latest laboratory examination shown (densitometry as a last resort).
QString personSex(const ReportData& data)
{
    // Stays null until an examination kind with something shown turns up, so the first such kind
    // is taken whatever its section.
    const ReportAnalysis* latest = nullptr;
    for (const ReportAnalysis& a : data.analyses) {
        if (!a.anyShown())
            continue;
        const bool lab = a.section != ReportSection::Densitometry;
        const bool latestLab = latest && latest->section != ReportSection::Densitometry;
        // A laboratory kind replaces densitometry whatever the dates: with densitometry of 2024
        // and blood tests of 2020 the sex comes from the blood tests. Between two kinds of the
        // same sort the later day wins, and on the same day the one further down the list.
        if (!latest || (lab && !latestLab) || (lab == latestLab && a.latestShown >= latest->latestShown))
            latest = &a;
    }
    return latest ? reportSexText(latest->sex) : QStringLiteral("нет обследований");
}

// Compares the bare numbers and ignores the range, so a rise may be a return to normal as well as
// a move away from it.
QString changeText(const ReportIndicator& ind)
{
    if (!ind.previous)
        return QStringLiteral("—");
    if (ind.latest.value > ind.previous->value)
        return QStringLiteral("↑ рост");
    if (ind.latest.value < ind.previous->value)
        return QStringLiteral("↓ снижение");
    return QStringLiteral("= без изменений");
}

// Picks the Russian plural form from the last two digits: 1 and 21 take the first form, 2 to 4 and
// 22 to 24 the second, the rest the third, 0 included.
QString examinationsText(int n)
{
    const int lastTwo = n % 100, last = n % 10;
    // 11 ends in 1 but takes the third form, as do 12 to 14, which the next condition keeps out.
    if (last == 1 && lastTwo != 11)
        return QStringLiteral("%1 обследование").arg(n);
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QStringLiteral("%1 обследования").arg(n);
    return QStringLiteral("%1 обследований").arg(n);
}

// The heading's line of a kind: how many examinations the period holds, what else is shown, and the person's
// latest examination of the kind.
QString kindStatus(const ReportData& data, const ReportAnalysis& a)
{
    // The order of these two exits matters: the counts mean something only when the table exists,
    // and the latest day used further down only when there has been an examination at all.
    if (a.tableMissing)
        return QStringLiteral("таблицы «%1» нет в базе данных").arg(a.table);
    if (a.rowsEver == 0)
        return QStringLiteral("обследований нет");
    QString status = a.rowCount > 0 ? QStringLiteral("за период ") + examinationsText(a.rowCount)
                                    : QStringLiteral("за период обследований нет");
    // With no earlier examinations shown neither branch applies and the status says nothing about
    // them.
    if (a.earlierShown == 1)
        status += QStringLiteral(", показано последнее до периода");
    else if (a.earlierShown > 1)
        status += QStringLiteral(", показаны %1 последних до периода").arg(a.earlierShown);
    status += QStringLiteral("; последнее обследование: ") + reportDayWithAge(a.latestEver, data.madeAt.date());
    // Compared with the start of the day after the period, so an examination at 15:00 on the last
    // day still belongs to the period and is not marked as later.
    if (a.latestEver >= dayserial::fromDate(data.to.addDays(1)))
        status += QStringLiteral(" (после периода)");
    return status;
}

// The sign comes from the flag the value carries itself, so an old value keeps the judgement made
// for its own examination.
QString valueWithDay(const ReportValue& v, const QDate& today)
{
    return QStringLiteral("%1 от %2").arg(reportValueText(v.value, v.flag), reportDayWithAge(v.date, today));
}

// «Глюкоза: 7,5 ↑ от 01.08.2024; перед этим 6,5 от 01.05.2024; годом раньше 5,5 от 01.02.2023».
QString movementText(const ReportIndicator& ind, const QDate& today)
{
    // Works on a copy of the name. The T-score suffix has to go before reportIndicatorText() runs,
    // because that turns the underscore the suffix starts with into a blank.
    QString name = ind.name;
    if (ind.tScore)
        name.remove(QStringLiteral("_Тпоказатель"));
    QString text = reportIndicatorText(name) + QStringLiteral(": ") + valueWithDay(ind.latest, today);
    if (ind.previous)
        text += QStringLiteral("; перед этим ") + valueWithDay(*ind.previous, today);
    // The measurement of a year earlier can be the same one as the previous; equal dates leave it
    // out so that it is not printed twice.
    if (ind.yearAgo && (!ind.previous || ind.yearAgo->date != ind.previous->date))
        text += QStringLiteral("; годом раньше ") + valueWithDay(*ind.yearAgo, today);
    return text;
}

// Takes the list by value because it cuts it. An empty list gives a full answer of its own, so the
// sentence built around it stays complete.
QString namedList(QStringList items, const QString& more)
{
    if (items.isEmpty())
        return QStringLiteral("нет.");
    if (items.size() > kNamedMoves) {
        // Counted before the list is cut: of 8 items the first 5 are named and the last entry
        // speaks of 3 more.
        const qsizetype rest = items.size() - kNamedMoves;
        items = items.mid(0, kNamedMoves);
        items << QStringLiteral("и ещё %1 — %2").arg(rest).arg(more);
    }
    return items.join(QStringLiteral("; ")) + QLatin1Char('.');
}

// Both lists, the indicators back in range included.
void drawMovements(PdfLayout& layout, const ReportData& data, const ReportAnalysis& a)
{
    QStringList out, back;
    for (const ReportIndicator& ind : a.indicators) {
        // Only two of the possible results are listed; an indicator with another result appears in
        // neither list.
        const Movement m = movement(judgedOf(ind.latest), judgedOf(ind.previous), judgedOf(ind.yearAgo));
        if (m == Movement::MovedOut)
            out << movementText(ind, data.madeAt.date());
        else if (m == Movement::BackInRange)
            back << movementText(ind, data.madeAt.date());
    }
    const QString more = QStringLiteral("см. таблицу динамики");
    // Printed even when both lists are empty, each then reading «нет.», so the reader sees that
    // the comparison was made.
    layout.paragraph(QStringLiteral("Вышли за пределы нормы: ") + namedList(out, more) +
                         QStringLiteral(" Вернулись в норму: ") + namedList(back, more),
                     layout.small(), Qt::black, 2);
}

// Builds the table of indicators whose latest value is out of range, cuts it to the page's limit,
// then adds the movements and the note on examinations without a usable sex.
void drawLabSummary(PdfLayout& layout, const ReportData& data, const ReportAnalysis& a)
{
    const QDate today = data.madeAt.date();
    std::vector<TableRow> rows;
    for (const ReportIndicator& ind : a.indicators) {
        if (!ind.outNow())
            continue;
        // The cells follow the order of the headings below. Without a previous measurement its
        // value becomes a dash and its date an empty cell, so the later columns keep their places.
        rows.push_back({{reportIndicatorText(ind.name)},
                        valueCell(ind.latest.value, ind.latest.flag),
                        {reportDayWithAge(ind.latest.date, today)},
                        ind.previous ? valueCell(ind.previous->value, ind.previous->flag) : Cell{QStringLiteral("—")},
                        {ind.previous ? reportDayWithAge(ind.previous->date, today) : QString()},
                        {changeText(ind)},
                        {reportRangeText(ind)}});
    }
    // An indicator without a reference range also leaves no row here, which is why the sentence
    // mentions that case.
    if (rows.empty()) {
        layout.paragraph(QStringLiteral("Последние значения всех показателей в норме (или норма для них не задана)."),
                         layout.small(), Qt::black, 2);
    } else {
        layout.heading(QStringLiteral("Вне нормы при последнем измерении:"), 7.5, 0, 1);
        if (rows.size() > static_cast<std::size_t>(kOutOfRangeRows)) {
            // One row is given up for the closing line. With 8 rows the table is printed whole;
            // with 9 it keeps 7 and the last line says 2 more, so the table never exceeds 8 rows.
            // The rest must be computed before resize() changes the size.
            const std::size_t rest = rows.size() - (kOutOfRangeRows - 1);
            rows.resize(kOutOfRangeRows - 1);
            rows.push_back({{QStringLiteral("… и ещё %1 — см. таблицу").arg(rest)}});
        }
        // Each column as wide as its texts (a date with its age, «05.05.2014, 10 лет назад», on one line); the
        // indicator's name takes the rest.
        const QStringList headings = {QStringLiteral("Показатель"), QStringLiteral("Последнее"),
                                      QStringLiteral("Дата"),       QStringLiteral("Предыдущее"),
                                      QStringLiteral("Дата"),       QStringLiteral("Изменение"),
                                      QStringLiteral("Норма")};
        layout.table(layout.fitColumns(headings, rows, 0), headings, rows);
    }
    // Drawn whether or not there was a table: indicators that have come back into range have no
    // row above and are mentioned only here.
    drawMovements(layout, data, a);
    if (a.unknownSexCount > 0)
        layout.paragraph(QStringLiteral("Обследований с полом не «м» и не «ж» (норма к ним не применена): %1 — "
                                        "см. под таблицей.")
                             .arg(a.unknownSexCount),
                         layout.small(), analysis::flagColour(analysis::RangeFlag::Above), 2);
}

// Prints the latest T-score of each site with its class, two sites side by side if the page is
// wide enough, then the movements and the explanation of the classes.
void drawDensitometrySummary(PdfLayout& layout, const ReportData& data, const ReportAnalysis& a)
{
    const double w = layout.width();
    // Points into a.indicators, which stays unchanged while this function runs.
    std::vector<const ReportIndicator*> sites;
    for (const ReportIndicator& ind : a.indicators)
        if (ind.tScore)
            sites.push_back(&ind);
    // Leaves before the movements and the explanation of the classes, so a kind without T-scores
    // gets just this sentence.
    if (sites.empty()) {
        layout.paragraph(QStringLiteral("T-критерий не измерен."), layout.small(), Qt::black, 2);
        return;
    }
    std::vector<TableRow> single;
    for (const ReportIndicator* ind : sites) {
        QString site = ind->name;
        site.remove(QStringLiteral("_Тпоказатель"));
        // The class text is worked out from the number while its colour comes from the flag, so
        // the limits in tScoreClassText() and those behind the flag have to agree.
        single.push_back({{reportIndicatorText(site)},
                          {reportDayWithAge(ind->latest.date, data.madeAt.date())},
                          valueCell(ind->latest.value, ind->latest.flag),
                          {tScoreClassText(ind->latest.value), analysis::flagColour(ind->latest.flag)}});
    }
    const QStringList half = {QStringLiteral("Участок"), QStringLiteral("Дата"), QStringLiteral("T"),
                              QStringLiteral("Класс")};
    // Two sites to a row, so thirteen T-score columns take seven lines, when both halves fit the width.
    std::vector<double> widths = layout.fitColumns(half, single, static_cast<std::size_t>(half.size()));
    // The column index passed above is 4, one past the last column, where drawLabSummary() passes
    // 0 for its name column. This sum needs the widths the texts take, not widths stretched to the
    // page.
    const double halfWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
    layout.heading(QStringLiteral("Класс по последнему обследованию каждого участка (T-критерий):"), 7.5, 0, 1);
    // Two halves wider than the page fall back to one site per row with the same four columns.
    if (2 * halfWidth > w) {
        layout.table(widths, half, single);
    } else {
        std::vector<TableRow> rows;
        // Joins neighbouring sites into rows of eight cells. Five sites give three rows, and the
        // last has just its first four cells.
        for (std::size_t i = 0; i < single.size(); i += 2) {
            TableRow row = single[i];
            if (i + 1 < single.size())
                row.insert(row.end(), single[i + 1].begin(), single[i + 1].end());
            rows.push_back(std::move(row));
        }
        widths.insert(widths.end(), widths.begin(), widths.end());
        // Index 3 is the class column of the left half. On a page 500 wide with halves of 200 it
        // grows by 100, which pushes the right half to the page's edge; the check above keeps this
        // amount from being negative.
        widths[3] += w - 2 * halfWidth; // the gap between the halves
        layout.table(widths, half + half, rows);
    }
    // Goes through all indicators of the kind, not just the T-scores gathered above.
    drawMovements(layout, data, a);
    layout.paragraph(tScoreClassesText(), layout.small(), Qt::darkGray, 2);
}

// A journal entry in one line: its texts joined, shortened at a word past kJournalLineLength characters.
QString journalLine(const QStringList& row, bool* shortened)
{
    QStringList parts;
    // Blank texts are skipped so that no separator stands without text beside it, and simplified()
    // turns line breaks inside a text into blanks, which keeps the entry on one line.
    for (const QString& p : row)
        if (!p.trimmed().isEmpty())
            parts << p.simplified();
    QString line = parts.join(QStringLiteral(" — "));
    if (line.size() > kJournalLineLength) {
        // Looks backwards from position 120 for a blank. A last blank at 114 gives 114 characters
        // and the ellipsis.
        qsizetype cut = line.lastIndexOf(QLatin1Char(' '), kJournalLineLength);
        // Covers both no blank at all (-1) and one in the first half: with the last blank at 40,
        // cutting there would lose too much, so the text is cut inside a word at 120.
        if (cut < kJournalLineLength / 2)
            cut = kJournalLineLength;
        line = line.left(cut) + QStringLiteral(" …");
        *shortened = true;
    }
    return line;
}

// Prints the entries of one journal dated on or after the given day, up to kJournalLines of them.
// The text in none is used when the journal has no rows at all.
void drawJournalLines(PdfLayout& layout, const QString& title, const ReportJournal& j, const QDate& since,
                      bool newestFirst, const QString& none)
{
    layout.heading(title, 7.5, 0, 1);
    if (j.tableMissing) {
        layout.paragraph(QStringLiteral("Журнала нет в базе данных."), layout.small(), Qt::black, 2);
        return;
    }
    // Holds indexes rather than rows, as a row and its date sit at the same index in two separate
    // lists; rows and dates must have equal length.
    std::vector<std::size_t> listed;
    for (std::size_t i = 0; i < j.rows.size(); ++i)
        if (dayserial::toDate(j.dates[i]) >= since)
            listed.push_back(i);
    // Reversing puts the newest on top only because the rows are expected oldest first; nothing is
    // sorted here.
    if (newestFirst)
        std::reverse(listed.begin(), listed.end());
    // Two cases end here: no rows at all, or rows that all lie before the given day. The second
    // one states how many the period holds, so the reader does not take the journal for empty.
    if (listed.empty()) {
        layout.paragraph(j.rows.empty() ? none
                                        : QStringLiteral("С %1 записей нет; за период: %2 — в разделе «%3».")
                                              .arg(reportDayText(since))
                                              .arg(j.rows.size())
                                              .arg(j.title),
                         layout.small(), Qt::black, 2);
        return;
    }
    QStringList lines;
    // journalLine() sets this to true and leaves it alone otherwise, so one flag serves all lines
    // and must start as false.
    bool shortened = false;
    for (std::size_t k = 0; k < listed.size() && k < static_cast<std::size_t>(kJournalLines); ++k)
        lines << journalLine(j.rows[listed[k]], &shortened);
    // Seven entries give five lines and a note of 2 more. That note already names the section, so
    // the hint about shortened entries is added only when no entries were left out.
    if (listed.size() > static_cast<std::size_t>(kJournalLines))
        lines << QStringLiteral("… и ещё %1 — в разделе «%2»").arg(listed.size() - kJournalLines).arg(j.title);
    else if (shortened)
        lines << QStringLiteral("Длинные записи сокращены (…); целиком — в разделе «%1».").arg(j.title);
    layout.paragraph(lines.join(QLatin1Char('\n')), layout.small(), Qt::black, 3);
}

// Chooses per journal the heading, the first day to list, the order and the wording for an empty
// journal, and leaves the printing to drawJournalLines().
void drawJournalSummaries(PdfLayout& layout, const ReportData& data)
{
    if (data.journals.empty())
        return;
    layout.heading(QStringLiteral("Журналы"), 9.5, 5);
    const QString months = QStringLiteral("с %1 по %2").arg(reportDayText(data.recentSince), reportDayText(data.to));
    for (const ReportJournal& j : data.journals) {
        switch (j.section) {
        // Reminders use the journal's own starting day instead of the recent months, and keep the
        // order of the rows.
        case ReportSection::Reminders:
            drawJournalLines(layout,
                             QStringLiteral("Напоминания — не выполненные, со сроком с %1 и позже:")
                                 .arg(reportDayText(j.listedFrom)),
                             j, j.listedFrom, false, QStringLiteral("Нет."));
            break;
        case ReportSection::Medications:
        case ReportSection::DoctorVisits: {
            // When entries without a name exist, the empty answer gives their number, since they
            // may concern this person and would otherwise go unnoticed.
            const QString none = j.withoutName > 0
                                     ? QStringLiteral("Нет записей с этим именем за период (записи без имени этого "
                                                      "человека: %1).")
                                           .arg(j.withoutName)
                                     : QStringLiteral("Нет записей за период.");
            // The three texts go into a single arg() call, so a percent sign with a digit in a
            // title or name is not taken for a placeholder.
            drawJournalLines(
                layout,
                QStringLiteral("%1 %2 — записи, где названо имя «%3», новые сверху:").arg(j.title, months, data.person),
                j, data.recentSince, true, none);
            break;
        }
        default:
            break; // the neoplasm journal keeps no names: its section lists the family's entries
        }
    }
}

} // namespace

// The limits are written out as text here, so a change to those in tScoreClassText() has to be
// repeated in this paragraph.
QString tScoreClassesText()
{
    return QStringLiteral("Классы по T-критерию: норма — T ≥ −1; остеопения — −2,5 < T < −1 (↓); остеопороз — "
                          "T ≤ −2,5 (↓↓). На графиках линии, как в окне программы: «Норма» на +2,5, «Остеопения» на "
                          "−1, «Остеопороз» на −2,5; линия «Норма» отмечает верх шкалы, к норме относится всякое "
                          "значение не ниже −1.");
}

// Sign and colour come from the same flag and so cannot contradict each other; the sign still
// tells the reader on a black and white print.
Cell valueCell(double value, analysis::RangeFlag flag)
{
    return {reportValueText(value, flag), analysis::flagColour(flag)};
}

QString periodText(const ReportData& data)
{
    return QStringLiteral("с %1 по %2").arg(reportDayText(data.from), reportDayText(data.to));
}

// Draws the page from top to bottom: person and period, the legend, each kind of examination, then
// the journals. The layout receives the parts in reading order, so moving a call moves its part on
// the page.
void drawSummary(PdfLayout& layout, const ReportData& data)
{
    layout.paragraph(QStringLiteral("Отчёт для врача"), PdfLayout::font(16, true), Qt::black, 4);
    layout.paragraph(QStringLiteral("Пациент: ") + data.person, PdfLayout::font(12, true), Qt::black, 2);
    // With no kinds chosen for the report the line is left out, as personSex() would otherwise say
    // that there are no examinations.
    if (!data.analyses.empty())
        layout.paragraph(QStringLiteral("Пол: ") + personSex(data), layout.body(), Qt::black, 1);
    layout.paragraph(QStringLiteral("Период: ") + periodText(data), layout.body(), Qt::black, 1);
    layout.paragraph(QStringLiteral("Отчёт составлен: ") + data.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                     layout.body(), Qt::black, 3);
    layout.paragraph(QStringLiteral("Значения вне нормы выделены цветом и знаком: ↑ выше нормы, ↓ ниже нормы (для "
                                    "T-критерия ↓ остеопения, ↓↓ остеопороз). Норма — по таблице референсных значений "
                                    "базы для пола обследования («м» или «ж»). «Вышли за пределы нормы» и "
                                    "«вернулись в норму» — последнее измерение против предыдущего и против измерения "
                                    "годом раньше. У значений старше года указано, сколько лет назад они измерены."),
                     layout.small(), Qt::darkGray, 4);
    if (data.personHasNoExaminations())
        layout.paragraph(QStringLiteral("У «%1» нет ни одного обследования (%2) в базе данных.")
                             .arg(data.person,
                                  [&] {
                                      // Names the kinds this report covers, because the sentence
                                      // speaks for those alone.
                                      QStringList kinds;
                                      for (const ReportAnalysis& a : data.analyses)
                                          kinds << reportSectionKey(a.section).toUpper();
                                      return kinds.join(QStringLiteral(", "));
                                  }()),
                         PdfLayout::font(11, true), Qt::black, 4);
    for (const ReportAnalysis& a : data.analyses) {
        layout.heading(a.title, 9.5, 5);
        QString status = kindStatus(data, a);
        // kindStatus() starts in lower case and returns some text on each of its paths, so the
        // first character exists.
        status[0] = status[0].toUpper();
        layout.paragraph(status + QLatin1Char('.'), layout.small(), Qt::black, 2);
        // The status line is then all that the kind gets.
        if (!a.anyShown())
            continue;
        // Examinations can be shown and still hold no measured value; without this exit the
        // laboratory summary would report everything as in range.
        if (a.indicators.empty()) {
            layout.paragraph(QStringLiteral("Ни один показатель не измерен."), layout.small());
            continue;
        }
        if (a.section == ReportSection::Densitometry)
            drawDensitometrySummary(layout, data, a);
        else
            drawLabSummary(layout, data, a);
    }
    drawJournalSummaries(layout, data);
}

} // namespace velentor::report::detail
