#pragma once

#include "querymodel.h"

#include <QPointer>
#include <QTableView>

#include <vector>

namespace velentor::app {

class DialogService;

// A grid bound live to one query: the selection and the query's current row follow each other.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    DataGrid(store::Query& query, DialogService& dialogs, const QString& name, QWidget* parent = nullptr);

    store::Query& query() const { return m_model->query(); }
    QueryTableModel* queryModel() const { return m_model; }
    // Width by position; fails with the store's out-of-range error for a position the grid lacks.
    void setColumnWidthChecked(int column, int width);
    void setColumnHiddenChecked(int column, bool hidden);
    void setColumnReadOnlyChecked(int column);
    // Adds 20 to the width of every column, hidden ones included.
    void widenAllColumns();
    // A cell editor still open hands its text to the query, as pressing Enter would; nothing when none is open.
    void commitOpenEditor();
    // Called by the grid's delegate with every cell editor it makes.
    void editorOpened(QWidget* editor) { m_editor = editor; }

    // Widens each shown column whose texts it cuts, up to kWidestFit; a column already wide enough keeps its width.
    // Worked out from a sample of the rows; the header wraps its names instead.
    static constexpr int kWidestFit = 360;
    void fitColumnsToContent();
    // The column that gives up width so that every other shown column stays on screen (a journal's long text, so
    // that its date is seen): it is never wider than designed, nor narrower than kNarrowest. -1 for none.
    static constexpr int kNarrowest = 200;
    void setShrinkingColumn(int column, int designedWidth);
    // The whole text of a cell its column cuts, or that holds more lines than a row shows; empty for any other. The
    // cell's tooltip shows it.
    QString wholeText(const QModelIndex& index) const;
    // What the tooltip of a cell says: the whole text of a cut cell and the cell's own tooltip (an out-of-range
    // flag), as rich text; empty when there is neither.
    QString toolTipFor(const QModelIndex& index) const;
    // The last refusal of typed keys the grid said (a cell that cannot be changed); empty until one.
    QString lastRefusal() const { return m_lastRefusal; }

signals:
    void editingDone(int row, int column);

protected:
    // Typing never jumps to another record: the letters typed are a cell's value or nothing.
    void keyboardSearch(const QString& search) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // A value refused on Enter or Tab stays in its cell's editor as typed, to be mended or dropped with Esc.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void checkColumn(int column) const;
    void followQueryRow(int row);
    int firstShownColumn() const;
    int neededWidth(int column, const std::vector<int>& rows) const;
    void growColumnsFor(int row);
    void shrinkToFit();
    QString lockText(int column) const;
    QueryTableModel* m_model;
    DialogService& m_dialogs;
    bool m_syncing = false;
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_refusedCell;
    bool m_forwarding = false;
    QString m_lastRefusal;
    // The widths the texts of each column need, measured once per reload.
    std::vector<int> m_needed;
    int m_shrinking = -1;
    int m_shrinkingDesigned = 0;
};

} // namespace velentor::app
