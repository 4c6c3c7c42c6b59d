#include "chartdrawing.h"

#include "analysis/referencerange.h"

#include "store/dayserial.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velentor::report::detail {

namespace {

QFont chartFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A round step (1, 2 or 5 times a power of ten) giving about `count` steps over span.
double niceStep(double span, int count)
{
    if (span <= 0 || !std::isfinite(span))
        return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / power;
    return (r <= 1 ? 1 : r <= 2 ? 2 : r <= 5 ? 5 : 10) * power;
}

} // namespace

QColor chartValueColour()
{
    return QColor(0x00, 0x00, 0xFF); // the program's indicator series colour
}
QColor chartBandColour()
{
    return QColor(0xA3, 0x44, 0x44); // the program's band colour
}

void drawReportChart(QPainter& painter, const QRectF& area, const QString& title, const std::vector<ChartPoint>& points,
                     const std::vector<ChartLine>& lines)
{
    drawReportChart(painter, area, title, std::vector<ChartSeries>{{points, chartValueColour(), Qt::SolidLine, {}}},
                    lines);
}

void drawReportChart(QPainter& painter, const QRectF& area, const QString& title,
                     const std::vector<ChartSeries>& series, const std::vector<ChartLine>& lines)
{
    const ChartPoint* firstPoint = nullptr;
    for (const ChartSeries& s : series)
        if (!s.points.empty() && !firstPoint)
            firstPoint = &s.points.front();
    if (!firstPoint)
        return;
    painter.save();
    const QFont titleFont = chartFont(8, true);
    const QFont labelFont = chartFont(7);
    const QFontMetricsF labels(labelFont, painter.device());
    const double titleHeight = QFontMetricsF(titleFont, painter.device()).height() + 4;
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), titleHeight), Qt::AlignLeft | Qt::AlignTop, title);

    // Ranges: every value and every line in view, with a margin.
    double x0 = firstPoint->date, x1 = x0, y0 = firstPoint->value, y1 = y0;
    for (const ChartSeries& s : series)
        for (const ChartPoint& p : s.points) {
            x0 = std::min(x0, p.date);
            x1 = std::max(x1, p.date);
            y0 = std::min(y0, p.value);
            y1 = std::max(y1, p.value);
        }
    for (const ChartLine& l : lines) {
        y0 = std::min(y0, l.value);
        y1 = std::max(y1, l.value);
    }
    if (x1 - x0 < 1) {
        x0 -= 15;
        x1 += 15;
    }
    const double yPad = (y1 - y0) > 0 ? (y1 - y0) * 0.08 : std::max(std::fabs(y0) * 0.1, 1.0);
    y0 -= yPad;
    y1 += yPad;
    const double step = niceStep(y1 - y0, 5);
    y0 = std::floor(y0 / step) * step;
    y1 = std::ceil(y1 / step) * step;

    const double leftAxis = labels.horizontalAdvance(QStringLiteral("-00000,00")) + 6;
    double rightRoom = 8; // room for the lines' labels
    for (const ChartLine& l : lines)
        rightRoom = std::max(rightRoom, labels.horizontalAdvance(l.label) + 8);
    // A legend row under the date labels when several lines share the chart.
    const bool legend = series.size() > 1;
    const double legendHeight = legend ? labels.height() * 2 + 4 : 0;
    const QRectF plot(area.left() + leftAxis, area.top() + titleHeight + 4, area.width() - leftAxis - rightRoom,
                      area.height() - titleHeight - 4 - labels.height() - 8 - legendHeight);
    const auto px = [&](double date) { return plot.left() + (date - x0) / (x1 - x0) * plot.width(); };
    const auto py = [&](double v) { return plot.bottom() - (v - y0) / (y1 - y0) * plot.height(); };

    painter.setFont(labelFont);
    // Value axis with its grid; each label k * step, written with as many decimals as the step has.
    QLocale russian(QLocale::Russian, QLocale::Russia);
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    const long long firstStep = std::llround(y0 / step), lastStep = std::llround(y1 / step);
    for (long long k = firstStep; k <= lastStep; ++k) {
        const double v = static_cast<double>(k) * step;
        const double y = py(v);
        painter.setPen(QPen(QColor(0xE4, 0xE4, 0xE4), 0.4));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), y - labels.height() / 2, leftAxis - 4, labels.height()),
                         Qt::AlignRight | Qt::AlignVCenter, russian.toString(k == 0 ? 0.0 : v, 'f', decimals));
    }
    // Date axis: four evenly spread dates.
    const int ticks = 4;
    for (int i = 0; i < ticks; ++i) {
        const double date = x0 + (x1 - x0) * i / (ticks - 1);
        const double x = px(date);
        painter.setPen(QPen(QColor(0xE4, 0xE4, 0xE4), 0.4));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(Qt::black);
        const QString text = store::dayserial::toDate(date).toString(QStringLiteral("dd.MM.yyyy"));
        const double w = labels.horizontalAdvance(text);
        const double left = std::clamp(x - w / 2, area.left(), area.right() - w);
        painter.drawText(QRectF(left, plot.bottom() + 3, w + 1, labels.height()), Qt::AlignLeft, text);
    }
    painter.setPen(QPen(Qt::black, 0.6));
    painter.drawRect(plot);

    // Horizontal lines with their labels at the right.
    for (const ChartLine& l : lines) {
        QPen pen(l.colour, 1.2, Qt::DashLine);
        painter.setPen(pen);
        const double y = py(l.value);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(l.colour.darker(130));
        painter.drawText(QRectF(plot.right() + 3, y - labels.height() / 2, rightRoom - 3, labels.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, l.label);
    }

    // The values: a line through them in date order, each point in its colour.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outOfRange;
    double legendX = area.left();
    double legendY = plot.bottom() + labels.height() + 6;
    for (const ChartSeries& s : series) {
        if (s.points.empty())
            continue;
        QPainterPath path;
        path.moveTo(px(s.points.front().date), py(s.points.front().value));
        for (std::size_t i = 1; i < s.points.size(); ++i)
            path.lineTo(px(s.points[i].date), py(s.points[i].value));
        painter.setPen(QPen(s.colour, 1.0, s.style));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        // Out-of-range points are always marked; the others only while they are few enough to tell apart (a dense
        // series reads as its line, and hundreds of marks would only swell the file). One path per colour.
        const bool markAll = s.points.size() <= 60;
        QPainterPath inRange;
        for (const ChartPoint& p : s.points) {
            if (p.flagged)
                outOfRange.addEllipse(QPointF(px(p.date), py(p.value)), 2.8, 2.8);
            else if (markAll)
                inRange.addEllipse(QPointF(px(p.date), py(p.value)), 1.6, 1.6);
        }
        painter.setPen(Qt::NoPen);
        painter.fillPath(inRange, s.colour);
        if (legend) {
            const double w = labels.horizontalAdvance(s.label) + 22;
            if (legendX + w > area.right()) {
                legendX = area.left();
                legendY += labels.height() + 1;
            }
            const double y = legendY + labels.height() / 2;
            painter.setPen(QPen(s.colour, 1.4, s.style));
            painter.drawLine(QPointF(legendX, y), QPointF(legendX + 14, y));
            painter.setPen(Qt::black);
            painter.drawText(QRectF(legendX + 17, legendY, w - 17, labels.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             s.label);
            legendX += w + 6;
        }
    }
    // Out-of-range points as rings: told apart from the filled points in a black-and-white print too.
    painter.setPen(QPen(analysis::flagMarkerColour(), 1.3));
    painter.setBrush(Qt::white);
    painter.drawPath(outOfRange);
    painter.restore();
}

} // namespace velentor::report::detail
