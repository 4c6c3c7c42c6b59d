#include "datagrid.h"

#include "dialogservice.h"
#include "guard.h"
#include "store/storeerror.h"

#include <QHeaderView>
#include <QItemEditorFactory>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <climits>

namespace velentor::app {

namespace {

// Qt's own editors, except that a one-line cell editor takes a text of any length: a plain QLineEdit cuts it at
// 32,767 characters, and the cut text would be written back over the whole one.
class LongTextEditors : public QItemEditorFactory
{
public:
    explicit LongTextEditors(const QItemEditorFactory* builtIn) : m_builtIn(builtIn) {}
    QWidget* createEditor(int userType, QWidget* parent) const override
    {
        QWidget* editor = m_builtIn->createEditor(userType, parent);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(INT_MAX);
        return editor;
    }
    QByteArray valuePropertyName(int userType) const override { return m_builtIn->valuePropertyName(userType); }

private:
    const QItemEditorFactory* m_builtIn;
};

void useLongTextEditors()
{
    static const bool installed = [] {
        // The built-in factory lives as long as the program; the new default is owned by Qt.
        QItemEditorFactory::setDefaultFactory(new LongTextEditors(QItemEditorFactory::defaultFactory()));
        return true;
    }();
    Q_UNUSED(installed);
}

// Qt's own cell editors, told to the grid so that an edit still open can be saved before the window goes.
class EditorTellingDelegate : public QStyledItemDelegate
{
public:
    explicit EditorTellingDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_grid->editorOpened(editor);
        return editor;
    }

private:
    DataGrid* m_grid;
};

} // namespace

DataGrid::DataGrid(store::Query& query, DialogService& dialogs, const QString& name, QWidget* parent)
    : QTableView(parent), m_model(new QueryTableModel(query, this)), m_dialogs(dialogs)
{
    useLongTextEditors();
    setObjectName(name);
    setModel(m_model);
    setItemDelegate(new EditorTellingDelegate(this));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setAlternatingRowColors(true);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Wide enough for a date with its time of day.
    horizontalHeader()->setDefaultSectionSize(160);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_model->setFailureHandler([this](const QString& message) { m_dialogs.errorReport(message); });
    connect(m_model, &QueryTableModel::editingDone, this, &DataGrid::editingDone);
    connect(&query, &store::Query::currentRowChanged, this, &DataGrid::followQueryRow);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followQueryRow(this->query().currentRow()); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (m_syncing || !current.isValid())
                    return;
                runGuarded(m_dialogs, [&] {
                    store::Query& q = this->query();
                    if (q.isOpen() && q.currentRow() != current.row())
                        q.setRecNo(current.row() + 1);
                });
            });
}

void DataGrid::followQueryRow(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void DataGrid::checkColumn(int column) const
{
    if (column < 0 || column >= m_model->columnCount())
        throw store::StoreError(QStringLiteral("%1: нет столбца с номером %2 (столбцов: %3).")
                                    .arg(objectName())
                                    .arg(column)
                                    .arg(m_model->columnCount()));
}

void DataGrid::setColumnWidthChecked(int column, int width)
{
    checkColumn(column);
    setColumnWidth(column, width);
}

void DataGrid::setColumnHiddenChecked(int column, bool hidden)
{
    checkColumn(column);
    setColumnHidden(column, hidden);
}

void DataGrid::setColumnReadOnlyChecked(int column)
{
    checkColumn(column);
    m_model->setReadOnlyColumn(column, true);
}

void DataGrid::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState || !m_editor)
        return;
    QWidget* editor = m_editor;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::widenAllColumns()
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnWidth(c, columnWidth(c) + 20);
}

} // namespace velentor::app
