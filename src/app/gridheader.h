#pragma once

#include <QHeaderView>

namespace velentor::app {

// The column header of a grid: a name too long for its column is wrapped onto more lines (at blanks and at the
// underscores of indicator names), never cut, and the header grows to the lines its longest name needs.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(QWidget* parent = nullptr);

    // The most lines a name is wrapped onto; a longer one is elided on its last line.
    static constexpr int kMostLines = 4;
    // The name as it is drawn: underscores give a place to break.
    static QString breakable(const QString& name);
    // Sets the header's height to what the shown names need at the columns' present widths.
    void fitHeight();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int linesNeeded(int logicalIndex) const;
    bool m_fitPending = false;
};

} // namespace velentor::app
