/*
 * Lays texts, tables and blocks down the page through a QPainter and breaks pages between them.
 * The cursor m_y is shared: what is drawn starts there and moves it on. Headings and leads are
 * only queued; the next paragraph, table, block or flush goes through place, which counts their
 * height when deciding on a page break and then draws them first. Texts become TextBoxes, whose
 * line bottoms let paragraphs and table rows be split between lines. An unbounded layout takes the
 * same path with its bottom set extremely far down, so that y() tells the height used.
 */
#include "pdflayout.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace velentor::report::detail {

namespace {

const QColor kRuleColour(0xB0, 0xB0, 0xB0);
const QColor kHeadingFill(0xEE, 0xEE, 0xF2);
// Taken off the page height in setScale. startPage fills it exactly: a gap of 6 and a box 12 high.
constexpr double kFooterRoom = 18; // the page number under the body

// Only size and weight tell fonts apart ("7b", "9r"), which is enough for fonts made by
// PdfLayout::font. Fonts differing in family or slant would share cached measures.
QString fontKey(const QFont& f)
{
    return QString::number(f.pointSizeF()) + (f.bold() ? QLatin1Char('b') : QLatin1Char('r'));
}

} // namespace

// The braces make a list of one line bottom, so the box counts one line. m_layout stays null,
// which is how draw recognises this form.
TextBox::TextBox(QString text, QFont font, double ascent, double height)
    : m_text(std::move(text)), m_font(std::move(font)), m_ascent(ascent), m_bottoms{height}
{
}

TextBox::TextBox(const QString& text, const QFont& font, double width, QPaintDevice* device) : m_font(font)
{
    // An empty text has no lines and height 0, and draw has nothing to do for it.
    if (text.isEmpty())
        return;
    QString lines = text;
    // QTextLayout starts a new line at a line separator, not at a plain line feed.
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = std::make_shared<QTextLayout>(lines, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    double y = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        // A narrow column less its padding may leave nothing or a negative width; at least 1 is
        // kept.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        m_bottoms.push_back(y);
    }
    m_layout->endLayout();
}

void TextBox::draw(QPainter& painter, double left, double top, int first, int last) const
{
    if (first >= last)
        return;
    painter.setFont(m_font);
    if (!m_layout) {
        // drawText takes the baseline, so the ascent is added to the top.
        painter.drawText(QPointF(left, top + m_ascent), m_text);
        return;
    }
    const QPointF shift(left, top - lineTop(first));
    for (int i = first; i < last; ++i)
        m_layout->lineAt(i).draw(&painter, shift);
}

PdfLayout::PdfLayout(QPagedPaintDevice& device, QPainter& painter, bool unbounded)
    : m_device(device), m_painter(painter), m_unbounded(unbounded)
{
    // The order matters: startPage writes the page number in m_small at a place worked out from
    // the m_bottom and m_width that setScale sets.
    m_body = font(9);
    m_small = font(7);
    setScale(1);
    startPage();
}

QFont PdfLayout::font(double points, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Sizes are kept in scaled units: a paint height of 800 at scale 0.5 gives 1600 - 18 = 1582 units.
// The transform is reset first so that scales do not multiply. m_y is not converted, so a change
// in mid-page moves the cursor's place on paper.
void PdfLayout::setScale(double scale)
{
    const QRectF paint = m_device.pageLayout().paintRectPixels(m_device.logicalDpiY());
    m_scale = scale;
    m_painter.resetTransform();
    m_painter.scale(scale, scale);
    m_width = paint.width() / scale;
    m_bottom = m_unbounded ? 1e9 : paint.height() / scale - kFooterRoom;
}

double PdfLayout::pageHeight() const
{
    return m_device.pageLayout().paintRectPixels(m_device.logicalDpiY()).height() - kFooterRoom;
}

void PdfLayout::newPage()
{
    // Only a request: the next place() carries it out, before drawing headings still queued, so
    // those move to the new page too. A cursor within 0.5 of the top counts as an empty page.
    if (m_y > 0.5)
        m_breakPending = true;
}

void PdfLayout::breakPage()
{
    // Cleared for every break, so one made for lack of room also fulfils a waiting request and no
    // empty page comes between.
    m_breakPending = false;
    if (m_unbounded) {
        m_y += 1; // measuring: pages run on
        return;
    }
    m_device.newPage();
    ++m_page;
    startPage();
}

void PdfLayout::startPage()
{
    m_y = 0;
    if (m_unbounded)
        return;
    // This leaves the painter with the footer's font and pen, so drawing after a break has to set
    // its own.
    m_painter.setFont(m_small);
    m_painter.setPen(Qt::darkGray);
    m_painter.drawText(QRectF(0, m_bottom + 6, m_width, 12), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("Стр. %1").arg(m_page));
}

PdfLayout::Metrics PdfLayout::metrics(const QFont& f)
{
    const QString key = fontKey(f);
    const auto found = m_metrics.constFind(key);
    if (found != m_metrics.constEnd())
        return *found;
    // Measured against the output device, so that the sizes agree with what is drawn there.
    const QFontMetricsF fm(f, &m_device);
    const Metrics m{fm.ascent(), fm.height()};
    m_metrics.insert(key, m);
    return m;
}

double PdfLayout::advance(const QFont& f, const QString& line)
{
    // Table cells repeat (dates, flags, ranges): each is measured once.
    const QString key = line + QLatin1Char('\x1f') + fontKey(f);
    // The separator in the key keeps text and font apart: without it, "1" at size 7 and an empty
    // text at size 17 would both be "17r".
    const auto found = m_advances.constFind(key);
    if (found != m_advances.constEnd())
        return *found;
    const double a = QFontMetricsF(f, &m_device).horizontalAdvance(line);
    m_advances.insert(key, a);
    return a;
}

double PdfLayout::textWidth(const QFont& f, const QString& text)
{
    double w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, advance(f, line));
    return w;
}

TextBox PdfLayout::box(const QString& text, const QFont& f, double width)
{
    if (text.isEmpty())
        return {};
    // The quick form is for a text that fits on one line; drawText would not break at a line feed,
    // so a text with one goes through the layout even when it is short.
    if (!text.contains(QLatin1Char('\n')) && advance(f, text) <= width) {
        const Metrics m = metrics(f);
        return TextBox(text, f, m.ascent, m.height);
    }
    return TextBox(text, f, width, &m_device);
}

double PdfLayout::headingsHeight()
{
    double h = 0;
    // Counts the space before the first heading too. place() uses the sum only below the top of a
    // page, where that space is really added.
    for (const PendingHeading& p : m_headings)
        h += p.before + box(p.text, p.font, m_width).height() + p.after;
    return h;
}

void PdfLayout::place(double height)
{
    // With m_y 700, headings of 30, content of 60 and a bottom of 780, 790 is too much and the
    // page breaks before the headings. At the top of a page there is no break for room, since a
    // new page would offer no more.
    if (m_breakPending || (m_y > 0.5 && m_y + headingsHeight() + height > m_bottom))
        breakPage();
    for (const PendingHeading& h : m_headings) {
        if (m_y > 0.5)
            m_y += h.before;
        const TextBox b = box(h.text, h.font, m_width);
        m_painter.setPen(h.colour);
        b.draw(m_painter, 0, m_y, 0, b.lineCount());
        m_y += b.height() + h.after;
    }
    m_headings.clear();
}

void PdfLayout::heading(const QString& text, double points, double before, double after)
{
    m_headings.push_back({text, font(points, true), before, after, Qt::black});
}

void PdfLayout::lead(const QString& text, const QFont& f, const QColor& colour, double after)
{
    m_headings.push_back({text, f, 0, after, colour});
}

void PdfLayout::paragraph(const QString& text, const QFont& f, const QColor& colour, double after)
{
    const TextBox b = box(text, f, m_width);
    // An empty text has no lines, but place(0) still draws the waiting headings and the space
    // after it is still added.
    const int n = b.lineCount();
    // Up to three lines stay together; a longer text begins with at least two on the page.
    place(n == 0 ? 0 : n <= 3 ? b.height() : b.lineBottom(1));
    int line = 0;
    // Each round draws the lines that fit and breaks if some remain. Of ten lines with room for
    // nine, `last` reaches 9 and is set back to 8, so two go on together.
    while (line < n) {
        int last = line;
        while (last < n && m_y + b.lineBottom(last) - b.lineTop(line) <= m_bottom)
            ++last;
        if (last == line) {
            // Below the top, a fresh page is tried first. At the top one line is taken regardless,
            // or the loop would not end.
            if (m_y > 0.5) {
                breakPage();
                continue;
            }
            last = line + 1; // a line taller than a page
        }
        // The text's last line does not go on alone.
        if (last + 1 == n && last - line >= 3)
            --last;
        m_painter.setPen(colour);
        b.draw(m_painter, 0, m_y, line, last);
        m_y += b.lineBottom(last - 1) - b.lineTop(line);
        line = last;
        if (line < n)
            breakPage();
    }
    m_y += after;
}

void PdfLayout::table(const std::vector<double>& widths, const QStringList& headings, const std::vector<TableRow>& rows)
{
    // Every cell is measured before anything is drawn, because a break may depend on the next
    // row's height. The widths set the column count: missing cells and headings are empty, surplus
    // ones are dropped.
    m_rowPages.clear();
    const double pad = 1.6;
    const QFont bold = font(7, true);
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    const double lineHeight = metrics(m_small).height;
    const std::size_t columns = widths.size();

    std::vector<TextBox> head;
    double headHeight = lineHeight;
    for (std::size_t c = 0; c < columns; ++c) {
        head.push_back(box(headings.value(static_cast<int>(c)), bold, widths[c] - 2 * pad));
        headHeight = std::max(headHeight, head.back().height());
    }
    headHeight += 2 * pad;
    std::vector<std::vector<TextBox>> cells(rows.size());
    std::vector<double> heights(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double h = lineHeight;
        for (std::size_t c = 0; c < columns; ++c) {
            cells[r].push_back(c < rows[r].size() ? box(rows[r][c].text, m_small, widths[c] - 2 * pad) : TextBox());
            h = std::max(h, cells[r].back().height());
        }
        heights[r] = h + 2 * pad;
    }
    const double capacity = m_bottom - headHeight; // a page's room for rows under the heading row

    const auto drawHeadingRow = [&] {
        m_painter.fillRect(QRectF(0, m_y, total, headHeight), kHeadingFill);
        m_painter.setPen(Qt::black);
        double x = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            head[c].draw(m_painter, x + pad, m_y + pad, 0, head[c].lineCount());
            x += widths[c];
        }
        m_y += headHeight;
    };
    // Draws a row, continuing it on the next pages line by line when it is taller than the room left.
    const auto drawRow = [&](std::size_t r, bool ruleAbove) {
        // The first undrawn line of each column. Columns run on separately: a date of one line is
        // finished on the first page while a long text beside it continues.
        std::vector<int> next(columns, 0);
        for (;;) {
            const double room = m_bottom - m_y - 2 * pad;
            std::vector<int> upto(columns);
            double part = 0;
            bool rest = false, any = false;
            for (std::size_t c = 0; c < columns; ++c) {
                const TextBox& b = cells[r][c];
                int l = next[c];
                while (l < b.lineCount() && b.lineBottom(l) - b.lineTop(next[c]) <= room)
                    ++l;
                // Here only the heading row is above, so another break would gain nothing; taking
                // one line keeps the loop moving.
                if (l == next[c] && l < b.lineCount() && m_y <= headHeight + 0.5)
                    l = next[c] + 1; // a line taller than a page
                upto[c] = l;
                if (l > next[c]) {
                    part = std::max(part, b.lineBottom(l - 1) - b.lineTop(next[c]));
                    any = true;
                }
                rest = rest || l < b.lineCount();
            }
            // Nothing has been drawn or advanced yet, so the same lines are tried again on the new
            // page. A row of empty cells has no rest and is drawn as a blank row.
            if (rest && !any) {
                breakPage();
                drawHeadingRow();
                ruleAbove = false;
                continue;
            }
            if (ruleAbove) {
                m_painter.setPen(QPen(kRuleColour, 0.5));
                m_painter.drawLine(QPointF(0, m_y), QPointF(total, m_y));
            }
            double x = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                const QColor colour = c < rows[r].size() ? rows[r][c].colour : QColor();
                m_painter.setPen(colour.isValid() ? colour : QColor(Qt::black));
                cells[r][c].draw(m_painter, x + pad, m_y + pad, next[c], upto[c]);
                x += widths[c];
            }
            // At least one line high, as in the measured heights, so an empty row takes the room
            // reserved for it.
            m_y += std::max(part, lineHeight) + 2 * pad;
            next = upto;
            if (!rest)
                return;
            breakPage();
            drawHeadingRow();
            ruleAbove = false;
        }
    };

    // The heading row comes with the first two rows (three when there are three, so the last is not left alone), or
    // with the first part of a tall one.
    const std::size_t n = rows.size();
    double opening = 0;
    for (std::size_t r = 0; r < std::min<std::size_t>(n, n == 3 ? 3 : 2); ++r)
        opening += heights[r];
    opening = std::min(opening, capacity);
    place(headHeight + opening);
    drawHeadingRow();
    int onPage = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const double room = m_bottom - m_y;
        // For the last row but one, with both heights 40 and a room of 60, the row fits but the
        // pair needs 80, so both move on. This asks for two rows already on the page, so that no
        // single row is left behind there.
        bool breakHere = heights[r] > room;
        // The last row never stands alone on a page: the one before it goes along.
        if (!breakHere && r + 2 == n && onPage >= 2 && heights[r] + heights[r + 1] > room &&
            heights[r] + heights[r + 1] <= capacity)
            breakHere = true;
        // A row taller than a page starts where it is, unless hardly anything of it would fit.
        if (breakHere && heights[r] > capacity && room >= 4 * lineHeight)
            breakHere = false;
        // The first row under a heading row does not break here, which would leave that heading
        // row without rows; drawRow splits it if needed.
        if (breakHere && onPage > 0) {
            breakPage();
            drawHeadingRow();
            onPage = 0;
        }
        // Noted before drawing, since drawRow may end on a later page.
        m_rowPages.push_back(m_page);
        drawRow(r, onPage > 0);
        ++onPage;
    }
    m_painter.setPen(QPen(kRuleColour, 0.5));
    m_painter.drawLine(QPointF(0, m_y), QPointF(total, m_y));
    m_y += 6;
}

std::vector<double> PdfLayout::fitColumns(const QStringList& headings, const std::vector<TableRow>& rows,
                                          std::size_t flexible)
{
    // The 1.6 has to match `pad` in table(), or texts measured to fit on one line could wrap
    // there.
    const double room = 2 * 1.6 + 4; // the cell's padding and a gap
    const QFont bold = font(7, true);
    std::vector<double> widths;
    for (const QString& h : headings)
        widths.push_back(textWidth(bold, h) + room);
    for (const TableRow& row : rows)
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], textWidth(m_small, row[c].text) + room);
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    // With m_width 500 and widths 100, 300 and 200, the total is 600 and a flexible middle column
    // shrinks to 200. It keeps at least 0.12 of the width (60 here), so the columns may then
    // exceed the page. An index past the last column leaves the widths as measured.
    if (flexible < widths.size())
        widths[flexible] = std::max(widths[flexible] + m_width - total, m_width * 0.12);
    return widths;
}

QRectF PdfLayout::block(double height)
{
    // The page break and the waiting headings come first, so the rectangle starts below them. The
    // cursor moves past it before the caller draws. A block is not split, even when it is taller
    // than a page.
    place(height);
    const QRectF r(0, m_y, m_width, height);
    m_y += height;
    return r;
}

} // namespace velentor::report::detail
