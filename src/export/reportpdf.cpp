/*
 * Turns gathered report data into an A4 PDF. writeReport() first has the rows read, then passes
 * the plain data to writeReportPdf(), which draws a summary page, the dynamics tables, the charts
 * and the journals in that order. The drawing functions place their pieces through one Layout,
 * whose cursor moves down the page and which breaks pages, so the order of calls is the order on
 * paper. The summary is first drawn on a throwaway unbounded Layout to find the scale that fits it
 * on page 1. The target is committed only after painter and file have finished without error; a
 * failure throws before that.
 */
#include "reportpdf.h"

#include "exporterror.h"
#include "pendingfile.h"
#include "reportchart.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "store/dayserial.h"

#include <algorithm>
#include <cerrno>
#include <functional>

namespace velentor::exports {

namespace {

const QColor kRuleColour(0xB0, 0xB0, 0xB0);
const QColor kHeadingFill(0xEE, 0xEE, 0xF2);

struct Cell
{
    // Implicit on purpose of use: rows are written as braced lists of plain texts, and each text
    // becomes a cell. A default cell is an empty text with an invalid colour, which keeps a
    // column's place without showing anything.
    Cell(QString t = {}, QColor c = {}) : text(std::move(t)), colour(c) {}
    QString text;
    QColor colour; // invalid: black
};
// One row of Layout::table(). It may hold fewer cells than the table has columns, since table()
// fills the rest with empty texts; cells beyond the last column are not drawn.
struct TableRow
{
    std::vector<Cell> cells;
    bool groupStart = true; // a rule above it; rows of one group stand together
    QStringList carried;    // what the first row of the group said, repeated atop a new page
};

// Lays the report out top to bottom in points; breaks pages where the next piece does not fit.
class Layout
{
public:
    // An unbounded layout never breaks pages: it measures how tall a piece is (see y()).
    Layout(QPdfWriter& writer, QPainter& painter, bool unbounded = false)
        : m_writer(writer), m_painter(painter), m_unbounded(unbounded)
    {
        // The order matters: pageStarted() writes the page number in m_small at m_bottom, so the
        // fonts and the scale must be set before it. The number of page 1 is therefore drawn here
        // at scale 1, whatever scale is chosen afterwards.
        m_body = font(9);
        m_small = font(7);
        setScale(1);
        pageStarted();
    }

    // Draws what follows on this page (and pages it breaks onto) at a scale, as on a page 1/scale as large.
    void setScale(double scale)
    {
        // At 72 units per inch the A4 sheet is about 595 × 842; the margins leave about 523 × 774.
        // At scale 1 the content ends at 774 − 18 = 756. At scale 0.7 the same paper offers a
        // width of 523 / 0.7 ≈ 747 and a bottom of 774 / 0.7 − 18 ≈ 1088 in layout units.
        const QRectF paint = m_writer.pageLayout().paintRectPixels(m_writer.resolution());
        // Scales do not multiply: each call starts again from the identity transform. The cursor
        // m_y is not converted, so the scale should change only at the top of a page or right
        // before newPage().
        m_painter.resetTransform();
        m_painter.scale(scale, scale);
        m_width = paint.width() / scale;
        m_bottom = m_unbounded ? 1e9 : paint.height() / scale - 18; // room for the page number
    }
    // The height a full page offers.
    double pageHeight() const { return m_writer.pageLayout().paintRectPixels(m_writer.resolution()).height() - 18; }

    // The writer works at 72 units per inch, so a unit is a point and font sizes are what they say.
    static QFont font(double points, bool bold = false)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    double width() const { return m_width; }
    // Callers may leave another font or pen behind, because each Layout method sets its own before
    // drawing text or lines. A changed transform or clip must be restored, as nothing here resets
    // them except setScale(), which resets the transform alone.
    QPainter& painter() { return m_painter; }

    void ensure(double height)
    {
        // With the bottom at 756 and the cursor at 740, a piece of 30 would end at 770 and moves
        // to a new page. The second condition keeps a piece taller than a page from leaving an
        // empty page behind it: at the top it is drawn where it stands.
        if (m_y + height > m_bottom && m_y > 0.5)
            newPage();
    }
    void newPage()
    {
        // The writer must have its new page before pageStarted() draws the page number, or the
        // number would land on the old page.
        m_writer.newPage();
        pageStarted();
    }
    void skip(double points) { m_y += points; }
    double y() const { return m_y; }

    // Wrapped text over the full width.
    void paragraph(const QString& text, const QFont& f, const QColor& colour = Qt::black, double after = 3)
    {
        // The text is measured first and moved as a whole; a paragraph is never split between two
        // pages.
        const QRectF box = measure(f, text, m_width);
        ensure(box.height());
        // Font and pen are set after ensure(), since a page break inside it leaves the small grey
        // font of the page number in the painter.
        m_painter.setFont(f);
        m_painter.setPen(colour);
        m_painter.drawText(QRectF(0, m_y, m_width, box.height()), Qt::TextWordWrap, text);
        m_y += box.height() + after;
    }

    void heading(const QString& text, double points, double before = 8)
    {
        // The 40 points kept free below cover the spacing and the start of what follows. Because
        // they are reserved here together with the heading itself, the ensure() inside paragraph()
        // does not break the page between the gap and the heading.
        const QFont f = font(points, true);
        // A heading is never left alone at the foot of a page.
        ensure(before + measure(f, text, m_width).height() + 40);
        m_y += before;
        paragraph(text, f, Qt::black, 4);
    }

    // A table: widths in points, the heading row repeated at the top of each page it continues on.
    void table(const std::vector<double>& widths, const QStringList& headings, const std::vector<TableRow>& rows)
    {
        // Blank space on each side of a cell's text. A column is thus 2 × 1.6 = 3.2 points wider
        // than the room its text wraps in, which callers computing column widths from text widths
        // must allow for.
        const double pad = 1.6;
        const QFont bold = font(7, true);
        const double capped = m_bottom - 40; // a row taller than a page is cut there
        // A row is as tall as its tallest wrapped cell plus the padding above and below. Missing
        // texts count as empty, and an empty text still has the height of one line, so a blank row
        // does not collapse.
        const auto fullHeight = [&](const QStringList& texts, const QFont& f) {
            double h = 0;
            for (std::size_t c = 0; c < widths.size(); ++c)
                h = std::max(h, textHeight(f, texts.value(static_cast<int>(c)), widths[c] - 2 * pad));
            return h + 2 * pad;
        };
        const double headingHeight = std::min(fullHeight(headings, bold), capped);
        // Draws one row at the cursor and moves the cursor down by h. It reads one text per width,
        // so the caller must supply at least as many texts as there are columns; this holds for
        // the headings too.
        const auto drawRow = [&](const QStringList& texts, const std::vector<QColor>& colours, const QFont& f, double h,
                                 bool isHeading, bool ruleAbove) {
            double x = 0;
            if (isHeading)
                m_painter.fillRect(QRectF(0, m_y, total(widths), h), kHeadingFill);
            if (ruleAbove) {
                m_painter.setPen(QPen(kRuleColour, 0.5));
                m_painter.drawLine(QPointF(0, m_y), QPointF(total(widths), m_y));
            }
            m_painter.setFont(f);
            // One line measures about one line spacing and two lines about two, so the limit of
            // 1.5 below tells them apart despite rounding. Drawing at a point needs the baseline,
            // hence the added ascent, whereas drawing in a rectangle starts from its top.
            const QFontMetricsF fm(f, &m_writer);
            for (std::size_t c = 0; c < widths.size(); ++c) {
                const QString& text = texts.at(static_cast<int>(c));
                if (!text.isEmpty()) {
                    const QColor colour = c < colours.size() ? colours[c] : QColor();
                    m_painter.setPen(colour.isValid() ? colour : QColor(Qt::black));
                    // Most cells hold one line: drawn at a point, without laying the text out in a rectangle.
                    if (textHeight(f, text, widths[c] - 2 * pad) <= fm.lineSpacing() * 1.5)
                        m_painter.drawText(QPointF(x + pad, m_y + pad + fm.ascent()), text);
                    else
                        m_painter.drawText(QRectF(x + pad, m_y + pad, widths[c] - 2 * pad, h - 2 * pad),
                                           Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
                }
                x += widths[c];
            }
            m_y += h;
        };
        // The 14 extra points leave room for a one-line row in the small font, so the heading row
        // does not end up alone at the foot of a page.
        ensure(headingHeight + 14);
        drawRow(headings, {}, bold, headingHeight, true, false);
        QStringList texts;
        std::vector<QColor> flags;
        for (const TableRow& row : rows) {
            texts.clear();
            flags.clear();
            for (const Cell& c : row.cells) {
                texts << c.text;
                flags.push_back(c.colour);
            }
            // drawRow() reads a text for every column, so short rows are filled up first. The
            // summary relies on this for its one-cell «… и ещё» row and for the last densitometry
            // row when the number of sites is odd.
            while (texts.size() < static_cast<int>(widths.size()))
                texts << QString();
            double full = fullHeight(texts, m_small);
            bool ruleAbove = row.groupStart;
            // The height is limited to what a cut row takes, so an oversized row causes one break
            // at most. With the bottom at 756 the limit is 716; a row of 60 points at cursor 700
            // would end at 760 and therefore moves on to the next page, below a repeated heading
            // row.
            if (m_y + std::min(full, capped) > m_bottom) {
                newPage();
                drawRow(headings, {}, bold, headingHeight, true, false);
                // A group continued on a new page says again whose values these are.
                if (!row.groupStart) {
                    for (int c = 0; c < row.carried.size() && c < texts.size(); ++c)
                        if (!row.carried.at(c).isEmpty())
                            texts[c] = row.carried.at(c);
                    full = fullHeight(texts, m_small);
                }
                // The row now stands directly under the repeated heading row, so the rule that
                // would set it off from a preceding row is dropped.
                ruleAbove = false;
            }
            if (full > capped) {
                // The clip hides what runs below the limit, and restore() lifts it again for the
                // rows that follow. The cursor belongs to the Layout and not to the painter, so it
                // keeps its advance of the limited height through restore().
                m_painter.save();
                m_painter.setClipRect(QRectF(0, m_y, total(widths), capped));
                drawRow(texts, flags, m_small, capped, false, ruleAbove);
                m_painter.restore();
            } else {
                drawRow(texts, flags, m_small, full, false, ruleAbove);
            }
        }
        // Rows draw a rule only above themselves, so the last one needs this closing line.
        m_painter.setPen(QPen(kRuleColour, 0.5));
        m_painter.drawLine(QPointF(0, m_y), QPointF(total(widths), m_y));
        m_y += 6;
    }

    // Reserves a block of the given height and hands its rectangle to the caller to draw in.
    QRectF block(double height)
    {
        // The whole block stays on one page, because any page break happens before the rectangle
        // is computed. The cursor is already below it on return, so the caller may draw inside it
        // in any order.
        ensure(height);
        const QRectF r(0, m_y, m_width, height);
        m_y += height;
        return r;
    }

    const QFont& body() const { return m_body; }
    const QFont& small() const { return m_small; }
    double bottom() const { return m_bottom; }
    // The width of a one-line text in the font.
    double textWidth(const QFont& f, const QString& text) const
    {
        // Measured line by line, as year headings hold a line break: the width of the widest line
        // is what a column needs. Nothing is wrapped here, unlike in measure().
        const QFontMetricsF fm(f, &m_writer);
        double w = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            w = std::max(w, fm.horizontalAdvance(line));
        return w;
    }

private:
    static double total(const std::vector<double>& widths)
    {
        double t = 0;
        for (double w : widths)
            t += w;
        return t;
    }
    // Table cells repeat (dates, flags, ranges): their wrapped heights are measured once.
    double textHeight(const QFont& f, const QString& text, double width)
    {
        // The table fonts differ only in size and weight; the key stays cheap to build.
        QString key = text;
        // The separator keeps digits at the end of a text apart from the font size after it. Size,
        // weight and width all belong in the key, since each changes how the text wraps. The scale
        // does not: heights are in layout units, before the painter's transform, so entries stay
        // valid after setScale().
        key += QLatin1Char('\x1f') + QString::number(f.pointSizeF()) +
               (f.bold() ? QLatin1Char('b') : QLatin1Char('r')) + QString::number(width);
        const auto found = m_heights.constFind(key);
        if (found != m_heights.constEnd())
            return *found;
        const double h = measure(f, text, width).height();
        m_heights.insert(key, h);
        return h;
    }
    QRectF measure(const QFont& f, const QString& text, double width) const
    {
        // The metrics come from the writer, not from the screen, so that measured and drawn text
        // agree. The rectangle is practically endless downwards, which lets the text wrap to its
        // full height, and a blank stands in for an empty text to give it one line's height.
        const QFontMetricsF fm(f, &m_writer);
        return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text.isEmpty() ? QStringLiteral(" ") : text);
    }
    void pageStarted()
    {
        // Counted for each page the Layout starts, including the first. An unbounded Layout stops
        // before drawing the number, as its bottom lies at 1e9.
        ++m_page;
        m_y = 0;
        if (m_unbounded)
            return;
        m_painter.setFont(m_small);
        m_painter.setPen(Qt::darkGray);
        // Starts 6 points below the content and is 12 tall, which together fill the 18 points that
        // setScale() keeps free.
        m_painter.drawText(QRectF(0, m_bottom + 6, m_width, 12), Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Стр. %1").arg(m_page));
    }

    // Writer and painter are borrowed: both must outlive the Layout, and the painter must be
    // active on that writer before the Layout is made, since the constructor already draws.
    QPdfWriter& m_writer;
    QPainter& m_painter;
    bool m_unbounded = false;
    double m_width = 0;
    double m_bottom = 0;
    // Distance from the top of the current page to where the next piece goes, in layout units,
    // that is, before the scale is applied.
    double m_y = 0;
    int m_page = 0;
    QFont m_body;
    QFont m_small;
    QHash<QString, double> m_heights;
};

// Shared by the measuring and the real writer. Their resolution and margins must be the same, or
// the height found by summaryScale() would not hold for the page that is printed. It is called
// before a painter begins on the writer.
void setUpWriter(QPdfWriter& writer)
{
    writer.setResolution(72);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 32), QPageLayout::Point));
}

QString dayText(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString periodText(const ReportData& data)
{
    return QStringLiteral("с %1 по %2").arg(dayText(data.from), dayText(data.to));
}

// Keeps the day only; a time of day held in the fraction of the serial is not shown, which saves
// width in tables and headings.
QString shortDate(double serial)
{
    return store::dayserial::toDate(serial).toString(QStringLiteral("dd.MM.yyyy"));
}

QString tScoreClass(double value)
{
    // Tested from the lowest class upwards, with the borders as tScoreClassesText() words them:
    // −2.5 is already «остеопороз», −1.8 is «остеопения», and exactly −1 is still «норма». A
    // change of a border must be made in both functions.
    if (value <= -2.5)
        return QStringLiteral("остеопороз");
    if (value < -1)
        return QStringLiteral("остеопения");
    return QStringLiteral("норма");
}

// What the report says of the densitometry classes and lines, in the window's words.
QString tScoreClassesText()
{
    return QStringLiteral("Классы по T-критерию: норма — T ≥ −1; остеопения — −2,5 < T < −1 (↓); остеопороз — "
                          "T ≤ −2,5 (↓↓). На графиках линии, как в окне программы: «Норма» на +2,5, «Остеопения» на "
                          "−1, «Остеопороз» на −2,5; линия «Норма» отмечает верх шкалы, к норме относится всякое "
                          "значение не ниже −1.");
}

QString sexText(const QString& sex)
{
    // A recognised sex is tested first, then an empty one; any other text is quoted as written, so
    // that the reader can see what the record holds.
    if (analysis::sexOf(sex) == analysis::Sex::Man)
        return QStringLiteral("мужской («м»)");
    if (analysis::sexOf(sex) == analysis::Sex::Woman)
        return QStringLiteral("женский («ж»)");
    if (sex.isEmpty())
        return QStringLiteral("не указан");
    return QStringLiteral("«%1» — не «м» и не «ж», норма не применяется").arg(sex);
}

// The sex of the person's latest examination among the analyses (the last kind that has one wins a tie).
QString personSex(const ReportData& data)
{
    // Densitometry is passed over at first and consulted only when no other kind gives an answer.
    // The found flag separates an examination with an empty sex, shown as «не указан», from having
    // no examination at all.
    double latest = -1;
    QString sex;
    bool found = false;
    for (const ReportAnalysis& a : data.analyses) {
        if (a.rowCount == 0 || a.section == ReportSection::Densitometry)
            continue;
        if (a.latestDate >= latest) {
            latest = a.latestDate;
            sex = a.sex;
            found = true;
        }
    }
    if (!found)
        for (const ReportAnalysis& a : data.analyses)
            if (a.rowCount > 0) {
                sex = a.sex;
                found = true;
            }
    return found ? sexText(sex) : QStringLiteral("нет обследований за период");
}

QString changeText(const ReportIndicator& ind)
{
    // With a single value the previous one holds only defaults and must not be compared. The
    // comparison is exact and tells the direction alone, not whether it is good or bad: 5.2 after
    // 5.1 is «↑ рост» even when both are in range.
    if (ind.count < 2)
        return QStringLiteral("—");
    if (ind.latest.value > ind.previous.value)
        return QStringLiteral("↑ рост");
    if (ind.latest.value < ind.previous.value)
        return QStringLiteral("↓ снижение");
    return QStringLiteral("= без изменений");
}

// Sign and colour come from the same flag, so a cell cannot show an arrow that contradicts its
// colour.
Cell valueCell(double value, analysis::RangeFlag flag)
{
    return {reportValueText(value, flag), analysis::flagColour(flag)};
}

void drawHeader(Layout& layout, const ReportData& data)
{
    layout.paragraph(QStringLiteral("Отчёт для врача"), Layout::font(16, true), Qt::black, 4);
    layout.paragraph(QStringLiteral("Пациент: ") + data.person, Layout::font(12, true), Qt::black, 2);
    layout.paragraph(QStringLiteral("Пол: ") + personSex(data), layout.body(), Qt::black, 1);
    layout.paragraph(QStringLiteral("Период: ") + periodText(data), layout.body(), Qt::black, 1);
    layout.paragraph(QStringLiteral("Отчёт составлен: ") + data.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                     layout.body(), Qt::black, 3);
    layout.paragraph(QStringLiteral("Значения вне нормы выделены цветом и знаком: ↑ выше нормы, ↓ ниже нормы (для "
                                    "T-критерия ↓ остеопения, ↓↓ остеопороз). Норма — по таблице референсных значений "
                                    "базы для пола обследования («м» или «ж»)."),
                     layout.small(), Qt::darkGray, 4);
    if (data.personHasNoRows())
        layout.paragraph(QStringLiteral("За период %1 для «%2» нет ни одной записи анализов и напоминаний.")
                             .arg(periodText(data), data.person),
                         Layout::font(11, true), Qt::black, 4);
}

void drawLabSummary(Layout& layout, const ReportAnalysis& a)
{
    const double w = layout.width();
    std::vector<TableRow> rows;
    QStringList movedOut, movedBack;
    for (const ReportIndicator& ind : a.indicators) {
        const QString name = reportIndicatorText(ind.name);
        // Tested before the continue below: an indicator that is back in range is no longer out of
        // it and would otherwise never be listed.
        if (ind.movedBack())
            movedBack << QStringLiteral("%1 (%2 от %3; в начале периода %4)")
                             .arg(name, reportValueText(ind.latest.value, ind.latest.judgement.flag),
                                  shortDate(ind.latest.date),
                                  reportValueText(ind.first.value, ind.first.judgement.flag));
        if (!ind.outNow())
            continue;
        if (ind.movedOut())
            movedOut << QStringLiteral("%1 (в начале периода %2 от %3)")
                            .arg(name, reportValueText(ind.first.value, ind.first.judgement.flag),
                                 shortDate(ind.first.date));
        TableRow row;
        // Seven cells, matching the seven widths and headings given to table() below. The previous
        // value and its date are filled in only when count exceeds 1, as they mean nothing before
        // that.
        row.cells = {{name},
                     valueCell(ind.latest.value, ind.latest.judgement.flag),
                     {shortDate(ind.latest.date)},
                     ind.count > 1 ? valueCell(ind.previous.value, ind.previous.judgement.flag)
                                   : Cell{QStringLiteral("—")},
                     {ind.count > 1 ? shortDate(ind.previous.date) : QString()},
                     {changeText(ind)},
                     {reportRangeText(ind)}};
        rows.push_back(row);
    }
    if (rows.empty()) {
        layout.paragraph(QStringLiteral("Последние значения всех показателей в норме (или норма для них не задана)."),
                         layout.small(), Qt::black, 2);
    } else {
        layout.paragraph(QStringLiteral("Вне нормы при последнем измерении:"), Layout::font(7.5, true), Qt::black, 1);
        // Keeps the table to ten rows, the last one used for the remainder. Of 12 indicators the
        // first 9 stay and the tenth row says «… и ещё 3»; with exactly 10 nothing is cut. The
        // rest is counted before resize() changes the size.
        constexpr std::size_t kRows = 10;
        if (rows.size() > kRows) {
            const std::size_t rest = rows.size() - (kRows - 1);
            rows.resize(kRows - 1);
            TableRow more;
            more.cells = {{QStringLiteral("… и ещё %1 — см. таблицу").arg(rest)}};
            rows.push_back(std::move(more));
        }
        layout.table({w * 0.27, w * 0.11, w * 0.11, w * 0.11, w * 0.11, w * 0.13, w * 0.16},
                     {QStringLiteral("Показатель"), QStringLiteral("Последнее"), QStringLiteral("Дата"),
                      QStringLiteral("Предыдущее"), QStringLiteral("Дата"), QStringLiteral("Изменение"),
                      QStringLiteral("Норма")},
                     rows);
    }
    // Page 1 stays one page: long lists name the first ones and send the reader to the tables for the rest.
    const auto capped = [](QStringList items) {
        // Seven items become the first five followed by «и ещё 2 — см. таблицу»; five or fewer are
        // listed in full.
        constexpr int kNamed = 5;
        if (items.size() > kNamed) {
            const qsizetype rest = items.size() - kNamed;
            items = items.mid(0, kNamed);
            items << QStringLiteral("и ещё %1 — см. таблицу").arg(rest);
        }
        return items.join(QStringLiteral("; ")) + QLatin1Char('.');
    };
    if (!movedOut.isEmpty())
        layout.paragraph(QStringLiteral("Вышли за пределы нормы за период: ") + capped(movedOut), layout.small(),
                         Qt::black, 2);
    if (!movedBack.isEmpty())
        layout.paragraph(QStringLiteral("Вернулись в норму за период: ") + capped(movedBack), layout.small(), Qt::black,
                         2);
    if (a.unknownSexCount > 0)
        layout.paragraph(QStringLiteral("Обследований с полом не «м» и не «ж» (норма к ним не применена): %1 — "
                                        "см. под таблицей.")
                             .arg(a.unknownSexCount),
                         layout.small(), analysis::flagColour(analysis::RangeFlag::Above), 2);
}

void drawDensitometrySummary(Layout& layout, const ReportAnalysis& a)
{
    const double w = layout.width();
    // Two sites to a row, so thirteen T-score columns take seven lines.
    std::vector<const ReportIndicator*> sites;
    // Only T-score columns have a class; other densitometry indicators appear in the dynamics
    // table alone. The pointers refer into the analysis, which outlives this function.
    for (const ReportIndicator& ind : a.indicators)
        if (ind.tScore)
            sites.push_back(&ind);
    if (sites.empty()) {
        layout.paragraph(QStringLiteral("T-критерий за период не измерен."), layout.small(), Qt::black, 2);
        return;
    }
    std::vector<TableRow> rows;
    // Each site fills four of the eight columns. With 13 sites the loop makes 7 rows, the last
    // with one site, whose right half table() leaves blank.
    for (std::size_t i = 0; i < sites.size(); i += 2) {
        TableRow row;
        for (std::size_t k = i; k < std::min(i + 2, sites.size()); ++k) {
            const ReportIndicator& ind = *sites[k];
            QString site = ind.name;
            site.remove(QStringLiteral("_Тпоказатель"));
            row.cells.push_back({reportIndicatorText(site)});
            row.cells.push_back({shortDate(ind.latest.date)});
            row.cells.push_back(valueCell(ind.latest.value, ind.latest.judgement.flag));
            row.cells.push_back({tScoreClass(ind.latest.value), analysis::flagColour(ind.latest.judgement.flag)});
        }
        rows.push_back(std::move(row));
    }
    layout.paragraph(QStringLiteral("Класс по последнему обследованию каждого участка (T-критерий):"),
                     Layout::font(7.5, true), Qt::black, 1);
    const QStringList half = {QStringLiteral("Участок"), QStringLiteral("Дата"), QStringLiteral("T"),
                              QStringLiteral("Класс")};
    layout.table({w * 0.23, w * 0.1, w * 0.07, w * 0.1, w * 0.23, w * 0.1, w * 0.07, w * 0.1}, half + half, rows);
    layout.paragraph(tScoreClassesText(), layout.small(), Qt::darkGray, 2);
}

void drawRecentList(Layout& layout, const QString& title, const std::vector<QStringList>& rows, int leftOut,
                    const QString& none)
{
    layout.paragraph(title, Layout::font(7.5, true), Qt::black, 1);
    if (rows.empty()) {
        layout.paragraph(none, layout.small(), Qt::black, 2);
        return;
    }
    QStringList lines;
    for (const QStringList& r : rows) {
        QStringList parts;
        // Line breaks inside a field become blanks, because here one line stands for one entry.
        // Blank fields are dropped together with their dash, so an entry without a description
        // does not end in « — ».
        for (const QString& p : r)
            if (!p.trimmed().isEmpty())
                parts << QString(p).replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << parts.join(QStringLiteral(" — "));
    }
    if (leftOut > 0)
        lines << QStringLiteral("… и ещё %1 (в разделе журнала)").arg(leftOut);
    // The list is a single paragraph, so it moves to the next page as a whole if it does not fit.
    layout.paragraph(lines.join(QLatin1Char('\n')), layout.small(), Qt::black, 3);
}

// Page 1: what the doctor reads first.
void drawSummary(Layout& layout, const ReportData& data)
{
    // Runs twice per report, once unseen in summaryScale() and once on the page. It must place the
    // same pieces both times, so everything has to go through the Layout and depend on the data
    // alone.
    drawHeader(layout, data);
    for (const ReportAnalysis& a : data.analyses) {
        QString heading = a.title;
        if (!a.tableMissing && a.rowCount > 0)
            heading += QStringLiteral(" — обследований: %1, последнее %2").arg(a.rowCount).arg(shortDate(a.latestDate));
        layout.heading(heading, 9.5, 5);
        if (a.tableMissing) {
            layout.paragraph(QStringLiteral("Таблицы «%1» нет в базе данных.").arg(a.table), layout.small());
            continue;
        }
        if (a.rowCount == 0 || a.indicators.empty()) {
            layout.paragraph(QStringLiteral("Нет измерений за период."), layout.small());
            continue;
        }
        if (a.section == ReportSection::Densitometry)
            drawDensitometrySummary(layout, a);
        else
            drawLabSummary(layout, a);
    }
    const ReportRecent& r = data.recent;
    if (r.remindersAsked || r.medicationsAsked || r.visitsAsked)
        layout.heading(QStringLiteral("Журналы"), 9.5, 5);
    if (r.remindersAsked)
        drawRecentList(layout, QStringLiteral("Предстоящие напоминания (без отметки выполнения):"), r.reminders, 0,
                       QStringLiteral("Нет."));
    // The dates are those of the recent window that was gathered, not of the whole report period,
    // and both journals share this wording.
    const QString months =
        QStringLiteral("с %1 по %2; в журнале нет имени — записи всей семьи").arg(dayText(r.since), dayText(r.until));
    if (r.medicationsAsked)
        drawRecentList(layout, QStringLiteral("Приём лекарств за последние месяцы (%1):").arg(months), r.medications,
                       r.medicationsLeftOut, QStringLiteral("Нет записей."));
    if (r.visitsAsked)
        drawRecentList(layout, QStringLiteral("Походы к врачам за последние месяцы (%1):").arg(months), r.visits,
                       r.visitsLeftOut, QStringLiteral("Нет записей."));
}

QString columnHeading(const ReportColumn& c)
{
    // Gives «15.03.2021» for one examination, «2018 г.» for one year and «2015–2017 гг.» for
    // several, the last two with the number of examinations on a second line. That second line is
    // why column widths are measured with textWidth(), line by line.
    if (c.year == 0)
        return shortDate(c.date);
    if (c.lastYear != c.year)
        return QStringLiteral("%1–%2 гг.\n(обсл.: %3)").arg(c.year).arg(c.lastYear).arg(c.examinations);
    return QStringLiteral("%1 г.\n(обсл.: %2)").arg(c.year).arg(c.examinations);
}

// The dynamics table of one kind: indicators as rows, examinations as columns (newest on the left), as many as fit
// the width; the rest continue below with the indicator and range columns repeated.
void drawDynamics(Layout& layout, const ReportAnalysis& a)
{
    layout.heading(a.title + QStringLiteral(": динамика"), 12, 10);
    if (a.tableMissing) {
        layout.paragraph(QStringLiteral("Таблицы «%1» нет в базе данных.").arg(a.table), layout.body());
        return;
    }
    if (a.rowCount == 0) {
        layout.paragraph(QStringLiteral("Нет записей за период."), layout.body());
        return;
    }
    QString about = QStringLiteral("Обследований за период: %1.").arg(a.rowCount);
    if (a.section != ReportSection::Densitometry)
        about += QStringLiteral(" Пол последнего обследования: %1; столбец «Норма» — для него.").arg(sexText(a.sex));
    if (a.yearsSummarised)
        about += QStringLiteral(" Последние %1 обследований — по одному в столбце; более ранние сведены по годам: в "
                                "столбце года (или нескольких лет) — последнее значение за эти годы, в заголовке — "
                                "число обследований.")
                     .arg(kReportRecentColumns);
    layout.paragraph(about, layout.small(), Qt::black, 3);
    if (a.indicators.empty()) {
        layout.paragraph(QStringLiteral("Ни один показатель не измерен за период."), layout.body());
        return;
    }
    const QFont cellFont = layout.small();
    const QFont headFont = Layout::font(7, true);
    // Slightly more than the 3.2 points of padding that table() takes from a column, so a text
    // measured on one line does not wrap through rounding.
    const double pad = 3.6;
    double nameWidth = 0, rangeWidth = layout.textWidth(headFont, QStringLiteral("Норма"));
    for (const ReportIndicator& ind : a.indicators) {
        nameWidth = std::max(nameWidth, layout.textWidth(cellFont, reportIndicatorText(ind.name)));
        rangeWidth = std::max(rangeWidth, layout.textWidth(cellFont, reportRangeText(ind)));
    }
    // On a width of about 523 the names get between 70 and 136 points and the ranges at most about
    // 84; longer texts wrap. Without these limits one long name could take the room of the value
    // columns.
    nameWidth = std::clamp(nameWidth + pad, 70.0, layout.width() * 0.26);
    rangeWidth = std::min(rangeWidth + pad, layout.width() * 0.16);
    double columnWidth = 0;
    // All value columns share one width, the widest heading or value among all columns and not
    // only those of one slice, so the slices line up below each other.
    for (const ReportColumn& c : a.columns)
        columnWidth = std::max(columnWidth, layout.textWidth(headFont, columnHeading(c)));
    for (const ReportIndicator& ind : a.indicators)
        for (const ReportCell& c : ind.cells)
            if (c.present)
                columnWidth = std::max(columnWidth, layout.textWidth(cellFont, reportValueText(c.value, c.flag)));
    // A clear gap between the columns, so neighbouring dates and values never read as one.
    columnWidth += pad + 6;
    // With 523 points, names of 136, ranges of 70 and columns of 50, there is room for 317 / 50,
    // so 6 columns. At least one is used even if it does not fit, since a step of 0 would keep the
    // loop below from ending.
    const int perSlice =
        std::max(1, static_cast<int>((layout.width() - nameWidth - rangeWidth) / std::max(columnWidth, 1.0)));
    const int total = static_cast<int>(a.columns.size());
    // With 20 columns and 8 to a slice the slices are 1–8, 9–16 and 17–20; the caption counts from
    // 1 and names the columns it covers. As columns run from newest to oldest, later slices go
    // back in time.
    for (int start = 0; start < total; start += perSlice) {
        const int end = std::min(total, start + perSlice);
        if (start > 0)
            layout.paragraph(
                QStringLiteral("%1: динамика, продолжение — более ранние обследования (столбцы %2–%3 из %4)")
                    .arg(a.title)
                    .arg(start + 1)
                    .arg(end)
                    .arg(total),
                Layout::font(7.5, true), Qt::black, 2);
        std::vector<double> widths = {nameWidth, rangeWidth};
        QStringList headings = {QStringLiteral("Показатель"), QStringLiteral("Норма")};
        for (int c = start; c < end; ++c) {
            widths.push_back(columnWidth);
            headings << columnHeading(a.columns[static_cast<std::size_t>(c)]);
        }
        std::vector<TableRow> rows;
        for (const ReportIndicator& ind : a.indicators) {
            bool any = false;
            TableRow row;
            row.cells = {{reportIndicatorText(ind.name)}, {reportRangeText(ind)}};
            for (int c = start; c < end; ++c) {
                // Relies on each indicator having exactly one cell per column of the analysis, in
                // the same order; the index is not checked.
                const ReportCell& cell = ind.cells[static_cast<std::size_t>(c)];
                if (cell.present) {
                    row.cells.push_back(valueCell(cell.value, cell.flag));
                    any = true;
                } else {
                    // An empty cell holds the place of a missing value, or the later values of the
                    // row would slide under the wrong examination.
                    row.cells.push_back({});
                }
            }
            // A slice lists the indicators measured in its examinations; the rest have nothing to show there.
            if (any)
                rows.push_back(std::move(row));
        }
        layout.table(widths, headings, rows);
    }
    if (a.section == ReportSection::Densitometry) {
        layout.paragraph(tScoreClassesText(), layout.small(), Qt::darkGray, 3);
    } else if (a.unknownSexCount > 0) {
        QStringList items;
        for (const ReportUnknownSex& u : a.unknownSex)
            items << QStringLiteral("%1 (%2)").arg(
                shortDate(u.date), u.sex.isEmpty() ? QStringLiteral("пусто") : QStringLiteral("«%1»").arg(u.sex));
        QString text =
            QStringLiteral("Пол не «м» и не «ж» — норма не применена, значения не отмечены — у обследований: ") +
            items.join(QStringLiteral(", "));
        // Only the first few examinations are kept by name while the count covers all of them: 12
        // counted and 5 kept gives «и ещё 7».
        if (a.unknownSexCount > static_cast<int>(a.unknownSex.size()))
            text += QStringLiteral(" и ещё %1").arg(a.unknownSexCount - static_cast<int>(a.unknownSex.size()));
        text += QStringLiteral(". Исправьте пол в этих записях («м» или «ж»), чтобы к ним применялась норма.");
        layout.paragraph(text, layout.small(), analysis::flagColour(analysis::RangeFlag::Above), 3);
    }
}

std::vector<ChartLine> chartLines(const ReportIndicator& ind)
{
    std::vector<ChartLine> lines;
    // Either bound may be absent, so an indicator can have two lines, one or none.
    if (ind.bounds.max)
        lines.push_back(
            {*ind.bounds.max, chartBandColour(), QStringLiteral("макс. ") + analysis::russianNumber(*ind.bounds.max)});
    if (ind.bounds.min)
        lines.push_back(
            {*ind.bounds.min, chartBandColour(), QStringLiteral("мин. ") + analysis::russianNumber(*ind.bounds.min)});
    return lines;
}

// The classification lines of the densitometry chart, as the window draws them.
std::vector<ChartLine> tScoreLines()
{
    // The positions must agree with tScoreClassesText(), which explains these lines to the reader.
    // Of the three, only −1 and −2.5 are borders in tScoreClass(); the line at +2.5 divides no
    // classes.
    return {{2.5, QColor(0x7F, 0xFF, 0x00), QStringLiteral("Норма")},
            {-1.0, QColor(0x00, 0xFF, 0xFF), QStringLiteral("Остеопения")},
            {-2.5, QColor(0xDC, 0x14, 0x3C), QStringLiteral("Остеопороз")}};
}

std::vector<ChartPoint> chartPoints(const ReportIndicator& ind)
{
    std::vector<ChartPoint> points;
    points.reserve(ind.trend.size());
    for (const ReportTrendPoint& p : ind.trend)
        points.push_back({p.date, p.value, p.flagged});
    return points;
}

// The site group of a T-score column: the spine, the left or the right hip.
QString siteGroup(const QString& column)
{
    // Matching is by the column's spelling, including letter case. A column that fits no group
    // forms one of its own under its readable name, so it still gets a chart.
    if (column.startsWith(QStringLiteral("Позв")))
        return QStringLiteral("Позвоночник");
    if (column.contains(QStringLiteral("левая")))
        return QStringLiteral("Левое бедро");
    if (column.contains(QStringLiteral("правая")))
        return QStringLiteral("Правое бедро");
    return reportIndicatorText(column);
}

// A T-score column's name within its group's legend: «L1 YA», «Шейка бедра левая YA».
QString siteLabel(const QString& column)
{
    QString label = column;
    label.remove(QStringLiteral("_Тпоказатель"));
    // The prefix has five characters, hence mid(5): «Позв_L1_YA_Тпоказатель» loses its ending,
    // then its prefix, and becomes «L1 YA». The group's title already names the spine.
    if (label.startsWith(QStringLiteral("Позв_")))
        label = label.mid(5);
    return reportIndicatorText(label);
}

// Everything one chart needs, prepared before drawing so that the number of charts, and with it
// the progress, is known from the start.
struct ChartJob
{
    QString title;
    std::vector<ChartSeries> series;
    std::vector<ChartLine> lines;
};

std::vector<ChartJob> chartJobs(const ReportData& data)
{
    static const QColor palette[] = {QColor(0x00, 0x00, 0xFF), QColor(0x00, 0x80, 0x00), QColor(0x80, 0x00, 0x80),
                                     QColor(0xE0, 0x70, 0x00), QColor(0x00, 0x80, 0x80), QColor(0x50, 0x50, 0x50)};
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
    std::vector<ChartJob> jobs;
    for (const ReportAnalysis& a : data.analyses) {
        // T-score columns are collected by site group, in the order the groups first appear, and
        // are moved to the jobs only after all indicators have been seen, since a later column may
        // still join an earlier group. Other indicators get a chart each.
        std::vector<std::pair<QString, ChartJob>> groups;
        for (const ReportIndicator& ind : a.indicators) {
            if (!ind.charted || ind.trend.empty())
                continue;
            if (!ind.tScore) {
                jobs.push_back(
                    {QStringLiteral("%1: %2").arg(reportSectionKey(a.section).toUpper(), reportIndicatorText(ind.name)),
                     {{chartPoints(ind), chartValueColour(), Qt::SolidLine, {}}},
                     chartLines(ind)});
                continue;
            }
            const QString group = siteGroup(ind.name);
            auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == group; });
            if (found == groups.end()) {
                groups.push_back({group, {QStringLiteral("Денситометрия, T-критерий: ") + group, {}, tScoreLines()}});
                // Looked up again because push_back() may move the elements and invalidate the
                // iterator.
                found = groups.end() - 1;
            }
            // The colour changes with each series and the line style after each full round of
            // colours. With six colours the eighth series (n = 7) takes the second colour, dashed;
            // 6 × 4 = 24 series can be told apart before a pair repeats.
            const std::size_t n = found->second.series.size();
            found->second.series.push_back({chartPoints(ind), palette[n % std::size(palette)],
                                            styles[(n / std::size(palette)) % std::size(styles)], siteLabel(ind.name)});
        }
        for (auto& g : groups)
            jobs.push_back(std::move(g.second));
    }
    return jobs;
}

// The charts, small, two to a row.
void drawCharts(Layout& layout, const ReportData& data, const std::function<void(double)>& progress)
{
    const std::vector<ChartJob> jobs = chartJobs(data);
    if (jobs.empty())
        return;
    layout.heading(QStringLiteral("Графики"), 12, 10);
    layout.paragraph(QStringLiteral("Показатели вне нормы при последнем измерении и отмеченные для отчёта; кольцом "
                                    "отмечены значения вне нормы, пунктиром — границы нормы."),
                     layout.small(), Qt::darkGray, 3);
    constexpr int kPerRow = 2;
    const double gap = 12;
    // Two charts and the gap share the width: (523 − 12) / 2 ≈ 255 points each.
    const double width = (layout.width() - gap * (kPerRow - 1)) / kPerRow;
    const double height = 178;
    for (std::size_t i = 0; i < jobs.size(); i += kPerRow) {
        // One block per pair, so the two charts of a row stay on the same page. Each area leaves 4
        // points above and 8 below, which separates the rows.
        const QRectF row = layout.block(height);
        for (std::size_t k = 0; k < kPerRow && i + k < jobs.size(); ++k) {
            const ChartJob& job = jobs[i + k];
            const QRectF area(row.left() + static_cast<double>(k) * (width + gap), row.top() + 4, width, height - 12);
            drawReportChart(layout.painter(), area, job.title, job.series, job.lines);
        }
        if (progress)
            progress(static_cast<double>(i + kPerRow) / static_cast<double>(jobs.size()));
    }
}

void drawJournal(Layout& layout, const ReportJournal& j)
{
    layout.heading(j.title, 12, 10);
    if (j.tableMissing) {
        layout.paragraph(QStringLiteral("Журнала нет в базе данных."), layout.body());
        return;
    }
    if (!j.note.isEmpty())
        layout.paragraph(j.note, layout.small(), Qt::darkGray, 4);
    if (j.rows.empty()) {
        layout.paragraph(QStringLiteral("Нет записей за период."), layout.body());
        return;
    }
    const double w = layout.width();
    // Each set of shares adds up to the full width, with the first column the same in all. The
    // last set has four columns, so a journal that reaches it needs four headings, as table()
    // reads one heading per width.
    std::vector<double> widths;
    if (j.columns.size() == 2)
        widths = {w * 0.18, w * 0.82};
    else if (j.columns.size() == 3)
        widths = {w * 0.18, w * 0.32, w * 0.50};
    else
        widths = {w * 0.18, w * 0.42, w * 0.25, w * 0.15};
    std::vector<TableRow> rows;
    for (const QStringList& r : j.rows) {
        TableRow row;
        for (const QString& text : r)
            row.cells.push_back({text});
        rows.push_back(row);
    }
    layout.table(widths, j.columns, rows);
}

// The scale at which the summary fits page 1: it is drawn once, unseen, to measure it. Not below 0.7, so the text
// stays legible; a summary longer than that runs on.
double summaryScale(const ReportData& data, double pageHeight)
{
    // The PDF written here stays in memory and is thrown away; only the height reached by the
    // cursor is used.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    setUpWriter(writer);
    QPainter painter(&writer);
    Layout measure(writer, painter, true);
    drawSummary(measure, data);
    const double height = measure.y();
    painter.end();
    // With a page height of 756, a summary of 900 gives 0.84, and one of 1200 would need 0.63 but
    // gets 0.7 and continues on page 2. Measured at scale 1, the height is on the cautious side,
    // since a smaller scale offers wider lines that wrap no sooner.
    return height <= pageHeight ? 1.0 : std::max(0.7, pageHeight / height);
}

// QFile keeps only the system's text of a failed write; the error number is found back from it, so that the
// reason is said in Russian rather than in the system locale's words.
QString writeFailure(const QFile& file)
{
    // Compares the texts of the usual causes of a failed write, such as a full disk or missing
    // rights. An error outside this list keeps the system's own wording.
    for (const int error : {ENOSPC, EDQUOT, EFBIG, EIO, EROFS, EACCES, EPERM})
        if (file.errorString() == qt_error_string(error))
            return systemErrorText(error);
    return file.errorString();
}

} // namespace

void writeReportPdf(const QString& path, const ReportData& data, const ReportProgress& progress)
{
    // Checked before the pending file is created, so a program without the graphical module fails
    // without touching the target. Fonts and their metrics in Qt need a QGuiApplication.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw ExportError(QStringLiteral("Для отчёта нужен графический модуль программы (QGuiApplication)."));
    PendingFile out(path);
    QFile file;
    // The descriptor stays the property of the pending file; without DontCloseHandle, closing the
    // QFile would close it before commit().
    if (!file.open(out.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw ExportError(QStringLiteral("Не удалось записать файл «%1»: %2.")
                              .arg(QDir::toNativeSeparators(path), writeFailure(file)));
    {
        // The block ends the lives of painter and writer before the file is flushed and closed
        // below. The painter is declared after the writer and so goes first, also when an
        // exception leaves the block.
        QPdfWriter writer(&file);
        setUpWriter(writer);
        writer.setTitle(QStringLiteral("Отчёт для врача: ") + data.person);
        writer.setCreator(QStringLiteral("Velentor"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ExportError(QStringLiteral("Не удалось начать запись PDF «%1».").arg(QDir::toNativeSeparators(path)));
        Layout layout(writer, painter);
        // Drawing takes the analyses, the charts and the journals in turn; each has its share of the bar.
        const double parts = static_cast<double>(data.analyses.size()) + 2;
        double done = 0;
        const auto step = [&](double within) {
            if (progress)
                progress(std::clamp((done + within) / parts, 0.0, 1.0));
        };
        // The summary stands alone on page 1, drawn smaller when it is long; the tables begin on the next.
        layout.setScale(summaryScale(data, layout.pageHeight()));
        drawSummary(layout, data);
        // The scale goes back to 1 before the new page, so that its number is drawn at normal size
        // and its bottom is that of an unscaled page.
        layout.setScale(1);
        layout.newPage();
        for (const ReportAnalysis& a : data.analyses) {
            drawDynamics(layout, a);
            done += 1;
            step(0);
        }
        drawCharts(layout, data, step);
        done += 1;
        step(0);
        for (const ReportJournal& j : data.journals)
            drawJournal(layout, j);
        // Ending the painter completes the PDF, so a failure to write its last part shows up here
        // and not during the drawing.
        if (!painter.end())
            throw ExportError(QStringLiteral("Не удалось записать PDF «%1».").arg(QDir::toNativeSeparators(path)));
    }
    // Data may still wait in the QFile's buffer, and a full disk may be noticed only when it is
    // written out. Both this and any earlier write error must be ruled out before the commit.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw ExportError(QStringLiteral("Не удалось записать файл «%1»: %2.")
                              .arg(QDir::toNativeSeparators(path), writeFailure(file)));
    file.close();
    // Reached only when drawing, flushing and closing are done; each error above throws before it.
    // Completion is reported after it, so 1 means that the commit has returned.
    out.commit();
    if (progress)
        progress(1);
}

void writeReport(const store::Connection& connection, const ReportRequest& request, const QString& path,
                 const ReportProgress& progress)
{
    // Reading the rows is most of the work; drawing the rest.
    const ReportData data = gatherReport(connection, request, [&](double f) {
        if (progress)
            progress(f * 0.6);
    });
    writeReportPdf(path, data, [&](double f) {
        if (progress)
            progress(0.6 + f * 0.4);
    });
}

} // namespace velentor::exports
