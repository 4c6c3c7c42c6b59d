/*
 * Sizes a grid's column header to its wrapped names and paints them. A section resize starts a
 * zero-delay timer whose callback runs fitHeight; that asks linesNeeded about the shown columns
 * and sets the minimum height. paintSection draws with the same breakable text, font, side margin
 * and wrap mode that linesNeeded measures with, so a change to one of these has to be made in both
 * or the drawn lines no longer fit the height.
 */
#include "gridheader.h"

#include <QPainter>
#include <QStyleOptionHeader>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace velentor::app {

namespace {

constexpr int kMargin = 4;

} // namespace

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
    // Widths change one column at a time while a grid is laid out: the height is worked out once afterwards.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        // If 20 columns are resized in one go, the first starts the timer and the other 19 return
        // here.
        if (m_fitPending)
            return;
        m_fitPending = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before fitHeight, so a resize that the fitting itself brings about can queue
            // another pass.
            m_fitPending = false;
            fitHeight();
        });
    });
}

QString GridHeader::breakable(const QString& name)
{
    QString text = name;
    // The zero-width space allows a line break after the underscore and takes no room when no
    // break falls there.
    text.replace(QLatin1Char('_'), QStringLiteral("_\u200B"));
    return text;
}

int GridHeader::linesNeeded(int logicalIndex) const
{
    const QString text = breakable(model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
    // A column 6 pixels wide would give 6 - 8 = -2, so the width is held at 1 or more.
    const int width = std::max(1, sectionSize(logicalIndex) - 2 * kMargin);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::clamp(lines, 1, kMostLines);
}

void GridHeader::fitHeight()
{
    if (!model())
        return;
    int lines = 1;
    // Stops at the first column that needs kMostLines, since linesNeeded returns no more than
    // that.
    for (int c = 0; c < count() && lines < kMostLines; ++c)
        if (!isSectionHidden(c))
            lines = std::max(lines, linesNeeded(c));
    // Three lines at a spacing of 16 give 48 + 8 + 2 = 58 pixels.
    const int height = lines * fontMetrics().lineSpacing() + 2 * kMargin + 2;
    if (minimumHeight() != height) {
        setMinimumHeight(height);
        // The grid places its rows below the header's new height.
        updateGeometry();
        // updateGeometries is a protected slot of Qt's item views, so it is invoked by name.
        if (QWidget* grid = parentWidget())
            QMetaObject::invokeMethod(grid, "updateGeometries");
    }
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // Qt's style draws the section; the name is drawn over it, wrapped.
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const QString text = option.text;
    // Emptied so that the style does not draw the name a second time, unwrapped, under the one
    // drawn below.
    option.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
    painter->save();
    painter->setFont(font());
    painter->setPen(option.palette.color(QPalette::ButtonText));
    const QRect room = rect.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
    QString shown = breakable(text);
    // The clamp in linesNeeded hides whether the name takes four lines or more, so both cases go
    // through elidedText, which returns a text that fits unchanged. A section 100 wide leaves 92,
    // a budget of 368 pixels.
    if (linesNeeded(logicalIndex) >= kMostLines) {
        const QFontMetrics metrics(font());
        shown = metrics.elidedText(shown, Qt::ElideRight, room.width() * kMostLines);
    }
    QTextOption wrapping(Qt::AlignCenter);
    // A word longer than the column breaks inside rather than being cut.
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter->drawText(QRectF(room), shown, wrapping);
    painter->restore();
}

} // namespace velentor::app
