#pragma once

#include "querymodel.h"
#include "store/storeerror.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>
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
    // How an accepted cell edit is written (the page's post-on-edit handler); a grid without one keeps the edited
    // row until the row is left or posted. A failure of the write is said by the grid, in Russian, after the editor
    // has closed, and the typed text goes back into the cell.
    void setPostOnEdit(std::function<void()> post) { m_postOnEdit = std::move(post); }
    // A cell editor still open hands its text to the query, as pressing Enter would; nothing when none is open.
    // False when what it held was not kept: it was said, and the text is back in the cell's editor.
    bool commitOpenEditor();
    // Called by the grid's delegate with every cell editor it makes.
    void editorOpened(QWidget* editor, const QModelIndex& cell)
    {
        m_editor = editor;
        m_editorCell = cell;
    }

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
    // An accepted cell edit is in the query (and written, on a grid that posts on edit).
    void editingDone(int row, int column);

protected:
    // Typing never jumps to another record: the letters typed are a cell's value or nothing.
    void keyboardSearch(const QString& search) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // The one owner of a cell's edit cycle: the editor is closed first, then the row is written, and a refusal or a
    // failed write is said; the typed text then goes back into the cell's editor, to be mended or dropped with Esc.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    using EditOutcome = QueryTableModel::EditOutcome;
    // Says what became of a value and writes it; true when nothing typed is left over (written, or dropped by the
    // user's choice), false when the typed text is to go back into its cell.
    // taken: the value is in the row's edit buffer (only its write failed).
    bool finishEdit(EditOutcome outcome, bool taken);
    // Runs a write of the current row; a failure is said (a row deleted or changed elsewhere asks what to keep).
    // True when the row no longer holds anything unwritten.
    bool writeSaid(const std::function<void()>& write, const QString& typed);
    enum class Resolution { Overwrite, AsNewRow, TakeStored, Keep };
    Resolution sayConflict(const store::RowConflictError& conflict);
    void dropFailedChange();
    void sayFailure(const std::exception_ptr& failure, const QString& typed);
    void reopenEditor(const QPersistentModelIndex& cell, const QString& typed);
    // An outcome met where no box may open (the editor lost the focus, the current cell is changing) waits here for
    // the next turn of the event loop, or for the next key or click, whichever comes first.
    void finishPending();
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
    QPersistentModelIndex m_editorCell;
    QPointer<QWidget> m_committing; // the editor whose text the model took last
    std::function<void()> m_postOnEdit;
    std::optional<EditOutcome> m_pending;
    bool m_pendingTaken = false;
    // The cell whose write failed and whose typed text is back in its editor: Esc there drops the row's change.
    QPersistentModelIndex m_failedCell;
    bool m_changingCurrent = false;
    bool m_committingOpenEditor = false;
    QPersistentModelIndex m_refusedCell;
    bool m_forwarding = false;
    QString m_lastRefusal;
    // The widths the texts of each column need, measured once per reload.
    std::vector<int> m_needed;
    int m_shrinking = -1;
    int m_shrinkingDesigned = 0;
};

} // namespace velentor::app
