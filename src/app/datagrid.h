#pragma once

#include "querymodel.h"

#include <QPointer>
#include <QTableView>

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

signals:
    void editingDone(int row, int column);

private:
    void checkColumn(int column) const;
    void followQueryRow(int row);
    QueryTableModel* m_model;
    DialogService& m_dialogs;
    bool m_syncing = false;
    QPointer<QWidget> m_editor;
};

} // namespace velentor::app
