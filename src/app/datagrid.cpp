#include "datagrid.h"

#include "dialogservice.h"
#include "gridheader.h"
#include "guard.h"
#include "store/storeerror.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemEditorFactory>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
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
    setHorizontalHeader(new GridHeader(this));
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
    m_model->setInputReplies({[this](const QString& message) { m_dialogs.warning(message); },
                              [this](const QString& question) { return m_dialogs.confirm(question); },
                              [] { return QDate::currentDate(); }});
    // A posted row may hold a longer name or a date with a time: its columns widen to show it.
    connect(&query, &store::Query::rowPosted, this, [this](int row, bool) { growColumnsFor(row); });
    connect(m_model, &QueryTableModel::editingDone, this, &DataGrid::editingDone);
    connect(&query, &store::Query::currentRowChanged, this, &DataGrid::followQueryRow);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_needed.clear();
        followQueryRow(this->query().currentRow());
    });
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

int DataGrid::firstShownColumn() const
{
    for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical))
            return logical;
    }
    return 0;
}

void DataGrid::followQueryRow(int row)
{
    if (m_syncing)
        return;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        // The column the user was in, or the first shown one: a hidden column would leave the row out of sight.
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        if (column < 0 || isColumnHidden(column))
            column = firstShownColumn();
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void DataGrid::keyboardSearch(const QString&) {}

QString DataGrid::lockText(int column) const
{
    if (!query().isOpen() || !query().isUpdatable())
        return QStringLiteral("Эти строки только для просмотра: изменить их здесь нельзя. Напечатанное не сохранено.");
    return QStringLiteral("Столбец «%1» здесь не изменяется: напечатанное не сохранено, текущая запись осталась "
                          "прежней.")
        .arg(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // Keys that reach the grid while a cell is edited belong to that cell (Enter ends the edit there).
    if (state() == QAbstractItemView::EditingState && m_editor && m_editor != this && !m_forwarding) {
        // A key the editor leaves comes back up to the grid: it is then the grid's own.
        m_forwarding = true;
        QCoreApplication::sendEvent(m_editor, event);
        m_forwarding = false;
        return;
    }
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && !(m_model->flags(current) & Qt::ItemIsEditable)) {
            // Said once per cell: the keys after the first would only repeat it.
            if (m_refusedCell != QPersistentModelIndex(current)) {
                m_refusedCell = current;
                m_lastRefusal = lockText(current.column());
                m_dialogs.warning(m_lastRefusal);
            }
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current != m_refusedCell)
        m_refusedCell = QPersistentModelIndex();
}

namespace {

// Room a cell's text leaves at its sides, as Qt's item delegate draws it.
constexpr int kTextPadding = 12;

} // namespace

QString DataGrid::wholeText(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return {};
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return text;
    return fontMetrics().horizontalAdvance(text) + kTextPadding > columnWidth(index.column()) ? text : QString();
}

QString DataGrid::toolTipFor(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const QString own = index.data(Qt::ToolTipRole).toString();
    const QString whole = wholeText(index);
    if (whole.isEmpty())
        return own;
    QString tip = QStringLiteral("<p style='white-space:pre-wrap'>") + whole.toHtmlEscaped() + QStringLiteral("</p>");
    if (!own.isEmpty())
        tip += QStringLiteral("<p>") + own.toHtmlEscaped() + QStringLiteral("</p>");
    return tip;
}

bool DataGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = toolTipFor(index);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    return QTableView::viewportEvent(event);
}

int DataGrid::neededWidth(int column, const std::vector<int>& rows) const
{
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    store::Query& q = query();
    for (int row : rows) {
        const QString text = q.cellText(row, column);
        if (!text.isEmpty())
            widest = std::max(widest, metrics.horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0)));
    }
    return widest + kTextPadding;
}

void DataGrid::fitColumnsToContent()
{
    store::Query& q = query();
    if (!q.isOpen())
        return;
    // Measured once per reload: the layout runs again on every filter, and puts the designed widths back each time.
    if (m_needed.size() != static_cast<std::size_t>(m_model->columnCount())) {
        // A sample spread over the rows, the first and the last among them: a 40-year table is not measured whole.
        constexpr int kSample = 300;
        const int n = q.recordCount();
        std::vector<int> rows;
        if (n <= kSample) {
            for (int r = 0; r < n; ++r)
                rows.push_back(r);
        } else {
            for (int i = 0; i < kSample; ++i)
                rows.push_back(static_cast<int>(static_cast<qint64>(i) * (n - 1) / (kSample - 1)));
        }
        m_needed.assign(static_cast<std::size_t>(m_model->columnCount()), 0);
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_needed[static_cast<std::size_t>(c)] = std::min(neededWidth(c, rows), kWidestFit);
    }
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (isColumnHidden(c) || c == m_shrinking)
            continue;
        if (m_needed[static_cast<std::size_t>(c)] > columnWidth(c))
            setColumnWidth(c, m_needed[static_cast<std::size_t>(c)]);
    }
    shrinkToFit();
}

void DataGrid::growColumnsFor(int row)
{
    if (!query().isOpen() || row < 0 || row >= query().recordCount())
        return;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int needed = std::min(neededWidth(c, {row}), kWidestFit);
        if (static_cast<std::size_t>(c) < m_needed.size())
            m_needed[static_cast<std::size_t>(c)] = std::max(m_needed[static_cast<std::size_t>(c)], needed);
        if (isColumnHidden(c) || c == m_shrinking)
            continue;
        if (needed > columnWidth(c))
            setColumnWidth(c, needed);
    }
    shrinkToFit();
}

void DataGrid::setShrinkingColumn(int column, int designedWidth)
{
    m_shrinking = column;
    m_shrinkingDesigned = designedWidth;
    shrinkToFit();
}

void DataGrid::shrinkToFit()
{
    if (m_shrinking < 0 || m_shrinking >= m_model->columnCount() || isColumnHidden(m_shrinking))
        return;
    int others = 0;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (c != m_shrinking && !isColumnHidden(c))
            others += columnWidth(c);
    // Off screen the room is not known yet: the designed width until the grid is shown.
    const int designed = std::max(kNarrowest, m_shrinkingDesigned);
    const int room = viewport()->width() - others;
    setColumnWidth(m_shrinking, isVisible() ? std::clamp(room, kNarrowest, designed) : designed);
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    shrinkToFit();
}

void DataGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    shrinkToFit();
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

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool refused = m_model->takeRefusedEdit();
    // Leaving the cell (a click elsewhere, a navigator move, a page change) lets the refused text go: the message
    // already said it.
    if (!refused || !editor || hint == QAbstractItemDelegate::NoHint ||
        hint == QAbstractItemDelegate::RevertModelCache) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    const QModelIndex cell = indexAt(editor->geometry().center());
    const QMetaProperty typedProperty = editor->metaObject()->userProperty();
    const QVariant typed = typedProperty.isValid() ? typedProperty.read(editor) : QVariant();
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!cell.isValid() || !typed.isValid())
        return;
    setCurrentIndex(cell);
    edit(cell);
    if (state() != QAbstractItemView::EditingState || !m_editor)
        return;
    const QMetaProperty reopened = m_editor->metaObject()->userProperty();
    if (reopened.isValid())
        reopened.write(m_editor, typed);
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
