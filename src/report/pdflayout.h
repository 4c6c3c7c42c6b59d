#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextLayout;

namespace velentor::report::detail {

// A text laid out at a width in lines, which may be drawn a few at a time (a long text continues on the next page).
// A text of one short line is drawn at a point, without a text layout.
class TextBox
{
public:
    TextBox() = default;
    // One line, drawn at a point.
    TextBox(QString text, QFont font, double ascent, double height);
    // Wrapped at the width: at word boundaries, or anywhere in a word longer than the width.
    TextBox(const QString& text, const QFont& font, double width, QPaintDevice* device);
    int lineCount() const { return static_cast<int>(m_bottoms.size()); }
    // The bottom of line i, from the box's top.
    double lineBottom(int i) const { return m_bottoms[static_cast<std::size_t>(i)]; }
    double lineTop(int i) const { return i == 0 ? 0 : lineBottom(i - 1); }
    double height() const { return m_bottoms.empty() ? 0 : m_bottoms.back(); }
    // Draws lines [first, last) with line `first` at top.
    void draw(QPainter& painter, double left, double top, int first, int last) const;

private:
    QString m_text;
    QFont m_font;
    double m_ascent = 0;
    std::shared_ptr<QTextLayout> m_layout;
    std::vector<double> m_bottoms;
};

struct Cell
{
    Cell(QString t = {}, QColor c = {}) : text(std::move(t)), colour(c) {}
    QString text;
    QColor colour; // invalid: black
};
using TableRow = std::vector<Cell>;

// Lays the report out top to bottom in points, page after page. Nothing is left alone at a page's foot: a heading
// waits for what follows it and goes with its first part; a table starts with at least two rows and does not leave
// its last row alone on a page; a text or a row taller than what is left continues on the next page line by line,
// never cut. A page is begun only when something is drawn on it, so the report ends without an empty page.
class PdfLayout
{
public:
    // An unbounded layout never breaks pages: it measures how tall a piece is (see y()).
    PdfLayout(QPagedPaintDevice& device, QPainter& painter, bool unbounded = false);

    // Draws what follows at a scale, as on a page 1/scale as large.
    void setScale(double scale);
    // The height a full page offers at scale 1.
    double pageHeight() const;
    // The writer works at 72 units per inch, so a unit is a point and font sizes are what they say.
    static QFont font(double points, bool bold = false);
    const QFont& body() const { return m_body; }
    const QFont& small() const { return m_small; }
    double width() const { return m_width; }
    QPainter& painter() { return m_painter; }
    double y() const { return m_y; }
    int page() const { return m_page; }

    // What follows begins on a new page (when anything was drawn on this one).
    void newPage();
    void heading(const QString& text, double points, double before = 8, double after = 4);
    // A short text that, like a heading, goes on the page of what follows it (a table's note).
    void lead(const QString& text, const QFont& f, const QColor& colour, double after = 3);
    // Draws the headings and leads still waiting, when nothing follows them.
    void flush() { place(0); }
    // Wrapped text over the full width; up to three lines stay together.
    void paragraph(const QString& text, const QFont& f, const QColor& colour = Qt::black, double after = 3);
    // A table: widths in points, the heading row repeated at the top of each page it continues on.
    void table(const std::vector<double>& widths, const QStringList& headings, const std::vector<TableRow>& rows);
    // Column widths for a table over the full width: each column as wide as its widest text, the flexible one
    // taking what is left over or giving up what is missing (wrapping its texts then).
    std::vector<double> fitColumns(const QStringList& headings, const std::vector<TableRow>& rows,
                                   std::size_t flexible);
    // Reserves a block of the given height on one page and hands its rectangle to the caller to draw in.
    QRectF block(double height);
    // The width of the text's longest line in the font.
    double textWidth(const QFont& f, const QString& text);

    // Where the last table's rows began: a page number per row (for checking the page breaks).
    const std::vector<int>& lastTableRowPages() const { return m_rowPages; }

private:
    struct PendingHeading
    {
        QString text;
        QFont font;
        double before;
        double after;
        QColor colour;
    };
    // Makes room for content of the given height (its first part), with the headings waiting for it above.
    void place(double height);
    void startPage();
    double headingsHeight();
    void breakPage();
    TextBox box(const QString& text, const QFont& f, double width);
    double advance(const QFont& f, const QString& line);
    struct Metrics
    {
        double ascent;
        double height;
    };
    Metrics metrics(const QFont& f);

    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    bool m_unbounded = false;
    double m_scale = 1;
    double m_width = 0;
    double m_bottom = 0;
    double m_y = 0;
    int m_page = 1;
    bool m_breakPending = false;
    std::vector<PendingHeading> m_headings;
    QFont m_body;
    QFont m_small;
    QHash<QString, double> m_advances;
    QHash<QString, Metrics> m_metrics;
    std::vector<int> m_rowPages;
};

} // namespace velentor::report::detail
