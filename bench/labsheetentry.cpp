/*
 * Times the filling of a blood count form from laboratory text, once through the clipboard and
 * once through a PDF, and turns the timings into report rows. The work is split between two
 * processes: the parent copies the database and starts a child per run, and the child builds its
 * own input, drives the real form and reports named results. The parent reads those results back
 * by name, so the names must agree on both sides. The child's median over its repeats becomes one
 * sample, and the parent takes the median of those samples. A run counts only when the child also
 * reports that enough fields were filled and the PDF had the expected pages.
 */
#include "labsheetentry.h"

#include "children.h"
#include "runner.h"

#include "app/examinationform.h"
#include "app/pages/labkindpages.h"
#include "app/tform_glavn.h"
#include "labsheet/pdftext.h"
#include "labsheet/sheetreader.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace velentor::bench {

namespace {

// Reads the timer in nanoseconds, so spans well under a millisecond don't round to zero.
double secondsOf(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Sorts its own copy, so the caller's samples keep their order. With an even count it takes the
// upper of the two middle values: 1, 2, 3, 4 gives 3. No samples give -1, which can't be mistaken
// for a measured time.
double medianOf(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A blood count as a laboratory's PDF gives it: a heading, the patient and dates, the columns' captions, 40 result
// lines in runs of blanks with flags and units, comments and a few lines of another kind: 60 lines.
QString sheetOf60Lines(int page)
{
    static const char16_t* const names[] = {u"Гемоглобин (HGB)",
                                            u"Эритроциты (RBC)",
                                            u"Гематокрит (HCT)",
                                            u"MCV",
                                            u"MCH",
                                            u"MCHC",
                                            u"RDW-CV",
                                            u"RDW-SD",
                                            u"Тромбоциты (PLT)",
                                            u"MPV",
                                            u"PDW",
                                            u"Тромбокрит (PCT)",
                                            u"P-LCR",
                                            u"Лейкоциты (WBC)",
                                            u"Нейтрофилы, %",
                                            u"Лимфоциты, %",
                                            u"Моноциты, %",
                                            u"Эозинофилы, %",
                                            u"Базофилы, %",
                                            u"Нейтрофилы, абс.",
                                            u"Лимфоциты, абс.",
                                            u"Моноциты, абс.",
                                            u"Эозинофилы, абс.",
                                            u"Базофилы, абс.",
                                            u"СОЭ",
                                            u"Нейтрофилы палочкоядерные",
                                            u"Нейтрофилы сегментоядерные",
                                            u"Ретикулоциты",
                                            u"Цветовой показатель",
                                            u"Незрелые гранулоциты, %",
                                            u"Незрелые гранулоциты, абс.",
                                            u"Метамиелоциты",
                                            u"Миелоциты",
                                            u"Плазматические клетки",
                                            u"Атипичные лимфоциты",
                                            u"Нормобласты",
                                            u"Ретикулоциты абс",
                                            u"Гемоглобин в ретикулоцитах",
                                            u"Лейкоцитарный индекс интоксикации",
                                            u"WBC"};
    QStringList lines = {QStringLiteral("ЛАБОРАТОРИЯ «ПРИМЕР»                 страница %1").arg(page),
                         QStringLiteral("Пациент: Тестова Анна Ивановна        Пол: Ж"),
                         QStringLiteral("Дата взятия образца: 14.04.2025 08:10"),
                         QStringLiteral("Клинический анализ крови"),
                         QStringLiteral("Исследование                 Результат    Единицы     Референсные значения")};
    // The units a laboratory prints for them, in the same order.
    static const char16_t* const units[] = {
        u"г/л",    u"10^12/л", u"%",      u"фл",     u"пг",   u"г/л", u"%",       u"фл", u"10^9/л", u"фл",
        u"%",      u"%",       u"%",      u"10^9/л", u"%",    u"%",   u"%",       u"%",  u"%",      u"10^9/л",
        u"10^9/л", u"10^9/л",  u"10^9/л", u"10^9/л", u"мм/ч", u"%",   u"%",       u"%",  u"",       u"%",
        u"10^9/л", u"%",       u"%",      u"%",      u"%",    u"%",   u"10^12/л", u"пг", u"",       u"10^9/л"};
    // Walks the units in step with the names. Both arrays hold 40 entries, and a name added
    // without a unit would make the loop read past the end of the units.
    int k = 0;
    for (const char16_t* name : names) {
        // Spreads the values from 1.0 to 9.9, inside the printed reference range, and makes them
        // differ by line and page but stay the same from run to run. On page 1 the first line gets
        // 11 % 90 / 10 + 1 = 2.1, printed as "2,1", and the fourth gets 122 % 90 / 10 + 1 = 4.2.
        const double value = 1.0 + (k * 37 + page * 11) % 90 / 10.0;
        // The arrow follows the line's position (every seventh), not its value. The padding does
        // not cut longer names, so those push their columns to the right. It also keeps a blank
        // after a name or unit ending in a percent sign, since a digit there would be taken for a
        // place marker by the next arg().
        lines << QStringLiteral("%1        %2%3     %4        %5 - %6")
                     .arg(QString::fromUtf16(name).leftJustified(28))
                     .arg(QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')))
                     .arg(k % 7 == 0 ? QStringLiteral(" ↑") : QString())
                     .arg(QString::fromUtf16(units[k]).leftJustified(8))
                     .arg(QStringLiteral("1,0"), QStringLiteral("9,9"));
        ++k;
    }
    // Five heading lines and 40 results make 45, so this adds 12 comments, numbered 45 to 56, and
    // the three closing lines bring the sheet to 60. Beyond 52 results the padding would stop and
    // the sheet would outgrow 60 lines.
    while (lines.size() < 57)
        lines << QStringLiteral("Комментарий к исследованию, строка %1.").arg(lines.size());
    lines << QStringLiteral("АЛТ   25   Ед/л   0 - 41") << QStringLiteral("Глюкоза   5,1   ммоль/л   3,9 - 6,1")
          << QStringLiteral("Страница %1 из 3").arg(page);
    return lines.join(QLatin1Char('\n'));
}

// Prints three sheets, 180 lines, as one running text. No page breaks are inserted, so the page
// count follows from the paper and font size, and the child accepts only 3 pages: a change to
// either must keep that count. The fixed-width font keeps the runs of blanks that separate the
// columns.
void writePdf(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    document.setPlainText(sheetOf60Lines(1) + QLatin1Char('\n') + sheetOf60Lines(2) + QLatin1Char('\n') +
                          sheetOf60Lines(3));
    document.print(&writer);
}

// Empties only the fields whose object name marks them as values; the form's other line edits keep
// their text. Without this, fields left from the previous round would be counted as filled by the
// next one.
void clearValues(app::ExaminationForm& form)
{
    for (QLineEdit* field : form.findChildren<QLineEdit*>())
        if (field->objectName().startsWith(QStringLiteral("Значение_")))
            field->clear();
}

} // namespace

// Returns 1 when the form did not open, after reporting only a zero "ok"; otherwise returns 0 even
// if the checks failed, so the caller has to look at "ok" and not just the exit code.
int labSheetChild(app::TForm_Glavn& window, int repeat, const QString& folder, const std::function<void()>& settle)
{
    // The form is looked for right after the click, with no event processing between, so it must
    // already be visible when click() returns.
    window.ОАК->newExaminationButton()->click();
    app::ExaminationForm* form = nullptr;
    for (app::ExaminationForm* f : window.findChildren<app::ExaminationForm*>())
        if (f->isVisible())
            form = f;
    if (!form) {
        note(QStringLiteral("the ОАК form did not open"));
        result("ok", 0);
        return 1;
    }
    settle();
    const QString pdf = QDir(folder).filePath(QStringLiteral("бланк-3-страницы.pdf"));
    writePdf(pdf);
    const QString sheet = sheetOf60Lines(1);
    std::vector<double> sheets, pdfs, recognised;
    int filled = 0, pages = 0;
    {
        // The reader is built once, outside the timed span, so this figure leaves out its
        // construction and shows recognition apart from filling and painting the form.
        const labsheet::KindSheetReader reader(window.Connection, QStringLiteral("ОАК"));
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer t;
            t.start();
            const labsheet::SheetRecognition sheetRead = reader.read(sheetOf60Lines(1));
            recognised.push_back(secondsOf(t));
        }
    }
    for (int r = 0; r < repeat; ++r) {
        // Clearing, settling and setting the clipboard come before the timer starts, so the
        // repaint caused by the clearing is not charged to the paste.
        clearValues(*form);
        settle();
        QGuiApplication::clipboard()->setText(sheet);
        QElapsedTimer t;
        t.start();
        form->pasteSheet();
        // repaint() paints before it returns, unlike update(), so the painting falls inside the
        // measured time.
        form->repaint();
        sheets.push_back(secondsOf(t));
        // Starts again each round, so the reported count is that of the last paste. It is taken
        // before the PDF step, which clears the fields and fills them anew.
        filled = 0;
        for (QLineEdit* field : form->findChildren<QLineEdit*>())
            filled += field->objectName().startsWith(QStringLiteral("Значение_")) && !field->text().isEmpty() ? 1 : 0;

        clearValues(*form);
        settle();
        t.restart();
        // Reading the file is part of the measured time here, whereas the pasted text was ready
        // beforehand.
        const labsheet::PdfText text = labsheet::readPdfFile(pdf);
        form->applySheet(text.text);
        form->repaint();
        pdfs.push_back(secondsOf(t));
        pages = text.pages;
    }
    result("sheet_s", medianOf(sheets));
    result("pdf_s", medianOf(pdfs));
    result("recognise_s", medianOf(recognised));
    result("filled", filled);
    result("pdf_pages", pages);
    // Guards against a fast time for work not done: at least 30 filled fields and exactly 3 pages
    // read. With no repeats both stay 0, and the medians of -1 are reported together with a failed
    // "ok".
    result("ok", filled >= 30 && pages == 3);
    std::fflush(stdout);
    return 0;
}

// One copy of the database serves all runs, since the child fills the form without pressing its
// save button. Each failure path adds a failed row for both measurements, so neither goes missing
// from the report.
void itemLabSheet(const Settings& s, const QString& lifetime)
{
    const QString sheetItem = QStringLiteral("13 laboratory sheet of 60 lines pasted into the ОАК form");
    const QString pdfItem = QStringLiteral("13 laboratory PDF of 3 pages opened into the ОАК form");
    const QString folder = QDir(s.data).filePath(QStringLiteral("work/labsheet"));
    if (!copyFresh(QDir(lifetime).filePath(QStringLiteral("DB_Velentor.mdb")),
                   QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb")))) {
        failedRow(sheetItem, QStringLiteral("< 50 ms"));
        return failedRow(pdfItem, QStringLiteral("< 300 ms"));
    }
    std::vector<double> sheets, pdfs;
    double filled = 0;
    for (int r = 0; r < s.runs; ++r) {
        const auto f = child(s, QStringLiteral("labsheet"),
                             {QStringLiteral("labsheet"), QStringLiteral("--dir"), folder, QStringLiteral("--repeat"),
                              QStringLiteral("5")});
        // The presence of "sheet_s" is tested first because a child whose form did not open
        // reports "ok" without any timings.
        if (f && f->count("sheet_s") && f->at("ok") != 0) {
            sheets.push_back(f->at("sheet_s"));
            pdfs.push_back(f->at("pdf_s"));
            filled = f->at("filled");
        }
    }
    if (sheets.empty()) {
        failedRow(sheetItem, QStringLiteral("< 50 ms"));
        return failedRow(pdfItem, QStringLiteral("< 300 ms"));
    }
    const double sheet = medianOf(sheets);
    const double pdf = medianOf(pdfs);
    // The third number is the share of the limit used: 0.04 s against 0.05 s gives 0.8. The
    // comparison is strict, so a time equal to the limit does not pass.
    addRow(
        {sheetItem, timeText(sheet), QStringLiteral("50 ms"), sheet / 0.05, QStringLiteral("< 50 ms"), sheet < 0.05});
    addRow({pdfItem, timeText(pdf), QStringLiteral("300 ms"), pdf / 0.3, QStringLiteral("< 300 ms"), pdf < 0.3});
    g_notes << QStringLiteral("13 laboratory sheet: recognised, %1 fields filled and marked, the lines left listed and "
                              "the form repainted; the PDF read with poppler (3 pages, 180 lines) the same way")
                   .arg(filled);
}

} // namespace velentor::bench
