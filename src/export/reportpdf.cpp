#include "reportpdf.h"

#include "exporterror.h"
#include "pendingfile.h"
#include "reportchart.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace velentor::exports {

namespace {

const QColor kFlagColour(0xC0, 0x00, 0x00);
const QColor kRuleColour(0xB0, 0xB0, 0xB0);
const QColor kHeadingFill(0xEE, 0xEE, 0xF2);

struct Cell
{
    QString text;
    bool flagged = false;
};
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
    Layout(QPdfWriter& writer, QPainter& painter) : m_writer(writer), m_painter(painter)
    {
        const QRectF paint = writer.pageLayout().paintRectPixels(writer.resolution());
        m_width = paint.width();
        m_bottom = paint.height() - 18; // room for the page number
        m_body = font(9);
        m_small = font(8);
        pageStarted();
    }

    // The writer works at 72 units per inch, so a unit is a point and font sizes are what they say.
    static QFont font(double points, bool bold = false)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        return f;
    }

    double width() const { return m_width; }
    QPainter& painter() { return m_painter; }

    void ensure(double height)
    {
        if (m_y + height > m_bottom && m_y > 0.5)
            newPage();
    }
    void newPage()
    {
        m_writer.newPage();
        pageStarted();
    }
    void skip(double points) { m_y += points; }
    double y() const { return m_y; }

    // Wrapped text over the full width.
    void paragraph(const QString& text, const QFont& f, const QColor& colour = Qt::black, double after = 3)
    {
        const QRectF box = measure(f, text, m_width);
        ensure(box.height());
        m_painter.setFont(f);
        m_painter.setPen(colour);
        m_painter.drawText(QRectF(0, m_y, m_width, box.height()), Qt::TextWordWrap, text);
        m_y += box.height() + after;
    }

    void heading(const QString& text, double points, double before = 8)
    {
        const QFont f = font(points, true);
        // A heading is never left alone at the foot of a page.
        ensure(before + measure(f, text, m_width).height() + 40);
        m_y += before;
        paragraph(text, f, Qt::black, 4);
    }

    // A table: widths in points, the heading row repeated at the top of each page it continues on.
    void table(const std::vector<double>& widths, const QStringList& headings, const std::vector<TableRow>& rows)
    {
        const double pad = 1.8;
        const QFont bold = font(8, true);
        const double capped = m_bottom - 40; // a row taller than a page is cut there
        const auto fullHeight = [&](const QStringList& texts, const QFont& f) {
            double h = 0;
            for (std::size_t c = 0; c < widths.size(); ++c)
                h = std::max(h, textHeight(f, texts.value(static_cast<int>(c)), widths[c] - 2 * pad));
            return h + 2 * pad;
        };
        const double headingHeight = std::min(fullHeight(headings, bold), capped);
        const auto drawRow = [&](const QStringList& texts, const std::vector<bool>& flags, const QFont& f, double h,
                                 bool isHeading, bool ruleAbove) {
            double x = 0;
            if (isHeading)
                m_painter.fillRect(QRectF(0, m_y, total(widths), h), kHeadingFill);
            if (ruleAbove) {
                m_painter.setPen(QPen(kRuleColour, 0.5));
                m_painter.drawLine(QPointF(0, m_y), QPointF(total(widths), m_y));
            }
            m_painter.setFont(f);
            const QFontMetricsF fm(f, &m_writer);
            for (std::size_t c = 0; c < widths.size(); ++c) {
                const QString& text = texts.at(static_cast<int>(c));
                if (!text.isEmpty()) {
                    m_painter.setPen(!flags.empty() && flags[c] ? kFlagColour : QColor(Qt::black));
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
        ensure(headingHeight + 14);
        drawRow(headings, {}, bold, headingHeight, true, false);
        QStringList texts;
        std::vector<bool> flags;
        for (const TableRow& row : rows) {
            texts.clear();
            flags.clear();
            for (const Cell& c : row.cells) {
                texts << c.text;
                flags.push_back(c.flagged);
            }
            while (texts.size() < static_cast<int>(widths.size()))
                texts << QString();
            double full = fullHeight(texts, m_small);
            bool ruleAbove = row.groupStart;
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
                ruleAbove = false;
            }
            if (full > capped) {
                m_painter.save();
                m_painter.setClipRect(QRectF(0, m_y, total(widths), capped));
                drawRow(texts, flags, m_small, capped, false, ruleAbove);
                m_painter.restore();
            } else {
                drawRow(texts, flags, m_small, full, false, ruleAbove);
            }
        }
        m_painter.setPen(QPen(kRuleColour, 0.5));
        m_painter.drawLine(QPointF(0, m_y), QPointF(total(widths), m_y));
        m_y += 6;
    }

    // Reserves a block of the given height and hands its rectangle to the caller to draw in.
    QRectF block(double height)
    {
        ensure(height);
        const QRectF r(0, m_y, m_width, height);
        m_y += height;
        return r;
    }

    const QFont& body() const { return m_body; }
    const QFont& small() const { return m_small; }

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
        const QFontMetricsF fm(f, &m_writer);
        return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text.isEmpty() ? QStringLiteral(" ") : text);
    }
    void pageStarted()
    {
        ++m_page;
        m_y = 0;
        m_painter.setFont(m_small);
        m_painter.setPen(Qt::darkGray);
        m_painter.drawText(QRectF(0, m_bottom + 6, m_width, 12), Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Стр. %1").arg(m_page));
    }

    QPdfWriter& m_writer;
    QPainter& m_painter;
    double m_width = 0;
    double m_bottom = 0;
    double m_y = 0;
    int m_page = 0;
    QFont m_body;
    QFont m_small;
    QHash<QString, double> m_heights;
};

QString periodText(const ReportData& data)
{
    return QStringLiteral("с %1 по %2")
        .arg(data.from.toString(QStringLiteral("dd.MM.yyyy")), data.to.toString(QStringLiteral("dd.MM.yyyy")));
}

void drawHeader(Layout& layout, const ReportData& data)
{
    layout.paragraph(QStringLiteral("Отчёт для врача"), Layout::font(18, true), Qt::black, 6);
    layout.paragraph(QStringLiteral("Пациент: ") + data.person, Layout::font(12, true), Qt::black, 2);
    layout.paragraph(QStringLiteral("Период: ") + periodText(data), layout.body(), Qt::black, 2);
    layout.paragraph(QStringLiteral("Отчёт составлен: ") + data.madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                     layout.body(), Qt::black, 2);
    layout.paragraph(QStringLiteral("Значения вне нормы выделены красным; норма — для пола пациента по таблице "
                                    "референсных значений базы данных."),
                     layout.small(), Qt::darkGray, 4);
    if (data.personHasNoRows())
        layout.paragraph(QStringLiteral("За период %1 для «%2» нет ни одной записи анализов и напоминаний.")
                             .arg(periodText(data), data.person),
                         Layout::font(11, true), Qt::black, 4);
}

std::vector<ChartLine> chartLines(const ReportIndicator& ind)
{
    if (ind.tScore) // the classification lines of the densitometry chart
        return {{2.5, QColor(0x7F, 0xFF, 0x00), QStringLiteral("Норма")},
                {-1.0, QColor(0x00, 0xFF, 0xFF), QStringLiteral("Остеопения")},
                {-2.5, QColor(0xDC, 0x14, 0x3C), QStringLiteral("Остеопороз")}};
    std::vector<ChartLine> lines;
    if (ind.bounds.max)
        lines.push_back(
            {*ind.bounds.max, chartBandColour(), QStringLiteral("макс. ") + analysis::russianNumber(*ind.bounds.max)});
    if (ind.bounds.min)
        lines.push_back(
            {*ind.bounds.min, chartBandColour(), QStringLiteral("мин. ") + analysis::russianNumber(*ind.bounds.min)});
    return lines;
}

void drawAnalysis(Layout& layout, const ReportData& data, const ReportAnalysis& a)
{
    layout.heading(a.title, 14, 12);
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
        about += a.sex.trimmed().isEmpty() ? QStringLiteral(" Пол не указан: норма не применяется.")
                                           : QStringLiteral(" Пол: %1.").arg(a.sex.trimmed());
    layout.paragraph(about, layout.small(), Qt::black, 4);
    if (a.indicators.empty()) {
        layout.paragraph(QStringLiteral("Ни один показатель не измерен за период."), layout.body());
        return;
    }
    const double w = layout.width();
    const std::vector<double> widths = {w * 0.30, w * 0.14, w * 0.12, w * 0.16, w * 0.28};
    std::vector<TableRow> rows;
    for (const ReportIndicator& ind : a.indicators) {
        bool first = true;
        const QStringList carried = {ind.name + QStringLiteral(" (продолжение)"), QString(), QString(),
                                     reportRangeText(ind)};
        for (const ReportValue& v : ind.values) {
            rows.push_back({{{first ? ind.name : QString()},
                             {reportDateText(v.date)},
                             {analysis::russianNumber(v.value), v.judgement.isFlagged()},
                             {first ? reportRangeText(ind) : QString()},
                             {v.judgement.toolTip, true}},
                            first,
                            carried});
            first = false;
        }
    }
    layout.table(widths,
                 {QStringLiteral("Показатель"), QStringLiteral("Дата"), QStringLiteral("Значение"),
                  QStringLiteral("Норма"), QStringLiteral("Отметка")},
                 rows);
    for (const ReportIndicator& ind : a.indicators) {
        if (!ind.charted)
            continue;
        std::vector<ChartPoint> points;
        for (const ReportValue& v : ind.values)
            points.push_back({v.date, v.value, v.judgement.isFlagged()});
        const QRectF area = layout.block(200);
        drawReportChart(layout.painter(), area.adjusted(0, 4, 0, -6),
                        QStringLiteral("%1: %2 от %3").arg(a.title, ind.name, data.person), points, chartLines(ind));
    }
}

void drawJournal(Layout& layout, const ReportJournal& j)
{
    layout.heading(j.title, 14, 12);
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

} // namespace

void writeReportPdf(const QString& path, const ReportData& data)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw ExportError(QStringLiteral("Для отчёта нужен графический модуль программы (QGuiApplication)."));
    PendingFile out(path);
    QFile file;
    if (!file.open(out.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw ExportError(QStringLiteral("Не удалось записать файл «%1»: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(40, 40, 40, 36),
                                         QPageLayout::Point));
        writer.setTitle(QStringLiteral("Отчёт для врача: ") + data.person);
        writer.setCreator(QStringLiteral("Velentor"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ExportError(QStringLiteral("Не удалось начать запись PDF «%1».").arg(QDir::toNativeSeparators(path)));
        Layout layout(writer, painter);
        drawHeader(layout, data);
        for (const ReportAnalysis& a : data.analyses)
            drawAnalysis(layout, data, a);
        for (const ReportJournal& j : data.journals)
            drawJournal(layout, j);
        if (!painter.end())
            throw ExportError(QStringLiteral("Не удалось записать PDF «%1».").arg(QDir::toNativeSeparators(path)));
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw ExportError(QStringLiteral("Не удалось записать файл «%1»: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    file.close();
    out.commit();
}

void writeReport(const store::Connection& connection, const ReportRequest& request, const QString& path)
{
    writeReportPdf(path, gatherReport(connection, request));
}

} // namespace velentor::exports
