#include "datagrid.h"

#include "dialogservice.h"
#include "gridheader.h"
#include "guard.h"
#include "store/storeerror.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemEditorFactory>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <utility>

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
        m_grid->editorOpened(editor, index);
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
    m_model->setToday([] { return QDate::currentDate(); });
    // A posted row may hold a longer name or a date with a time: its columns widen to show it.
    connect(&query, &store::Query::rowPosted, this, [this](int row, bool) { growColumnsFor(row); });
    connect(&query, &store::Query::currentRowChanged, this, &DataGrid::followQueryRow);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_needed.clear();
        followQueryRow(this->query().currentRow());
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // While a refusal or a failed write waits to be said, the query stays on the row it is about.
                if (m_syncing || !current.isValid() || m_pending)
                    return;
                store::Query& q = this->query();
                if (!q.isOpen() || q.currentRow() == current.row())
                    return;
                try {
                    // Leaving a row writes what was typed into it.
                    q.setRecNo(current.row() + 1);
                } catch (...) {
                    // Said once the selection has settled, on the row that was not written.
                    EditOutcome failed;
                    failed.kind = EditOutcome::Kind::Failed;
                    failed.failure = std::current_exception();
                    const int row = q.currentRow();
                    failed.cell = m_model->index(row, previous.isValid() ? previous.column() : firstShownColumn());
                    m_pending = std::move(failed);
                    m_pendingTaken = true;
                    QTimer::singleShot(0, this, &DataGrid::finishPending);
                }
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
    // A key that comes before a refusal was said waits for it, and is not taken for what follows it.
    if (m_pending) {
        event->accept();
        finishPending();
        return;
    }
    // Esc on a row whose write failed drops what was typed into it, as the message said.
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState && m_failedCell.isValid()) {
        dropFailedChange();
        event->accept();
        return;
    }
    // Keys that reach the grid while a cell is edited belong to that cell (Enter ends the edit there). A key the
    // editor had and left comes up to the grid: it is then the grid's own, never handed to the editor twice (a
    // second Enter would commit a second time).
    QWidget* focused = QApplication::focusWidget();
    const bool editorHadIt = m_editor && (focused == m_editor || m_editor->isAncestorOf(focused));
    if (state() == QAbstractItemView::EditingState && m_editor && m_editor != this && !m_forwarding && !editorHadIt) {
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

void DataGrid::mousePressEvent(QMouseEvent* event)
{
    if (m_pending) {
        event->accept();
        finishPending();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // An editor left by moving to another cell is committed and closed in here: nothing may be said until the move
    // is done.
    const bool wasChanging = std::exchange(m_changingCurrent, true);
    QTableView::currentChanged(current, previous);
    m_changingCurrent = wasChanging;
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

void DataGrid::commitData(QWidget* editor)
{
    m_committing = editor;
    QTableView::commitData(editor);
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    std::optional<EditOutcome> outcome;
    if (editor && editor == m_committing)
        outcome = m_model->takeEditOutcome();
    m_committing = nullptr;
    if (hint == QAbstractItemDelegate::RevertModelCache || !outcome || outcome->kind == EditOutcome::Kind::None) {
        const QModelIndex cell = editor && editor == m_editor ? QModelIndex(m_editorCell) : QModelIndex();
        QTableView::closeEditor(editor, hint);
        if (hint == QAbstractItemDelegate::RevertModelCache && m_failedCell.isValid() && cell == m_failedCell)
            dropFailedChange();
        return;
    }
    // The editor is gone before anything is written or said.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const bool mayAsk =
        m_committingOpenEditor || (!m_changingCurrent && (hint == QAbstractItemDelegate::SubmitModelCache ||
                                                          hint == QAbstractItemDelegate::EditNextItem ||
                                                          hint == QAbstractItemDelegate::EditPreviousItem));
    if (!mayAsk) {
        // The editor lost the focus, or the user moved to another cell: the value is written now, and whatever
        // must be said waits until the move is done.
        if (outcome->kind == EditOutcome::Kind::Accepted) {
            try {
                if (m_postOnEdit)
                    m_postOnEdit();
                m_failedCell = QPersistentModelIndex();
                emit editingDone(outcome->cell.row(), outcome->cell.column());
                return;
            } catch (...) {
                outcome->kind = EditOutcome::Kind::Failed;
                outcome->failure = std::current_exception();
                m_pendingTaken = true;
            }
        } else {
            m_pendingTaken = false;
        }
        m_pending = std::move(outcome);
        QTimer::singleShot(0, this, &DataGrid::finishPending);
        return;
    }
    const QPersistentModelIndex cell = outcome->cell;
    const QString typed = outcome->typed;
    if (!finishEdit(std::move(*outcome), false)) {
        reopenEditor(cell, typed);
        return;
    }
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        // Written: on to the next cell, as Tab does.
        const QModelIndex next =
            moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
        if (next.isValid()) {
            const QPersistentModelIndex persistent(next);
            selectionModel()->setCurrentIndex(persistent,
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            if (persistent.isValid() && (persistent.flags() & Qt::ItemIsEditable))
                edit(persistent);
        }
    }
}

bool DataGrid::finishEdit(EditOutcome outcome, bool taken)
{
    switch (outcome.kind) {
    case EditOutcome::Kind::None:
        return true;
    case EditOutcome::Kind::Refused:
        m_lastRefusal = QStringLiteral("Значение не сохранено.\r") + outcome.message +
                        QStringLiteral("\rВведённое осталось в ячейке: исправьте его или нажмите Esc.");
        m_dialogs.warning(m_lastRefusal);
        return false;
    case EditOutcome::Kind::Asked:
        if (!m_dialogs.confirm(outcome.message) || !outcome.cell.isValid())
            return false;
        try {
            m_model->takeConfirmed(outcome.cell, outcome.value);
        } catch (...) {
            sayFailure(std::current_exception(), outcome.typed);
            return false;
        }
        [[fallthrough]];
    case EditOutcome::Kind::Accepted: {
        const int row = query().currentRow();
        const int column = outcome.cell.column();
        if (m_postOnEdit && !writeSaid(m_postOnEdit, outcome.typed))
            return false;
        emit editingDone(row, column);
        return true;
    }
    case EditOutcome::Kind::Failed: {
        const bool resolved =
            writeSaid([failure = outcome.failure] { std::rethrow_exception(failure); }, outcome.typed);
        // A value the model did not take goes back into its cell even when the other row's write was settled.
        return resolved && taken;
    }
    }
    return true;
}

bool DataGrid::writeSaid(const std::function<void()>& write, const QString& typed)
{
    store::Query& q = query();
    std::function<void()> attempt = write;
    for (;;) {
        try {
            attempt();
            m_failedCell = QPersistentModelIndex();
            return true;
        } catch (const store::RowConflictError& conflict) {
            const Resolution resolution = sayConflict(conflict);
            switch (resolution) {
            case Resolution::Overwrite:
                attempt = [&q] { q.postOverwriting(); };
                continue;
            case Resolution::AsNewRow:
                attempt = [&q] { q.postAsNewRow(); };
                continue;
            case Resolution::TakeStored:
                q.cancelAndReread();
                m_failedCell = QPersistentModelIndex();
                return true;
            case Resolution::Keep:
                break;
            }
        } catch (const SilentAbort&) {
        } catch (...) {
            sayFailure(std::current_exception(), typed);
        }
        if (q.isOpen() && q.currentRow() >= 0) {
            const int column = currentIndex().isValid() ? currentIndex().column() : firstShownColumn();
            m_failedCell = m_model->index(q.currentRow(), column);
        }
        return false;
    }
}

DataGrid::Resolution DataGrid::sayConflict(const store::RowConflictError& conflict)
{
    QStringList lines;
    if (conflict.cause() == store::ErrorCause::RowDeleted) {
        for (const store::RowConflictError::Value& v : conflict.values())
            lines
                << QStringLiteral("«%1»: введено %2").arg(v.column, v.typed.isEmpty() ? QStringLiteral("—") : v.typed);
        const QString text = QStringLiteral("Значение не сохранено: эту запись удалили в другом окне или другой "
                                            "программой, пока она была на экране.\r%1\rСохранить введённое новой "
                                            "записью?")
                                 .arg(lines.join(QLatin1Char('\r')));
        const QStringList answers = {QStringLiteral("Сохранить новой записью"),
                                     QStringLiteral("Убрать запись с экрана"), QStringLiteral("Вернуться к правке")};
        const std::optional<int> answer = m_dialogs.choose(text, answers);
        if (answer == 0)
            return Resolution::AsNewRow;
        if (answer == 1)
            return Resolution::TakeStored;
        return Resolution::Keep;
    }
    const auto shown = [](const QString& value) { return value.isEmpty() ? QStringLiteral("пусто") : value; };
    for (const store::RowConflictError::Value& v : conflict.values()) {
        if (v.changedElsewhere)
            lines << QStringLiteral("«%1»: было %2, теперь в базе %3, введено %4")
                         .arg(v.column, shown(v.seen), shown(v.stored), shown(v.typed));
    }
    const QString text = QStringLiteral("Значение не сохранено: эту запись изменили в другом окне или другой "
                                        "программой, пока она была на экране.\r%1\rКакое значение оставить?")
                             .arg(lines.join(QLatin1Char('\r')));
    const QStringList answers = {QStringLiteral("Записать введённое"), QStringLiteral("Оставить значение из базы"),
                                 QStringLiteral("Вернуться к правке")};
    const std::optional<int> answer = m_dialogs.choose(text, answers);
    if (answer == 0)
        return Resolution::Overwrite;
    if (answer == 1)
        return Resolution::TakeStored;
    return Resolution::Keep;
}

void DataGrid::sayFailure(const std::exception_ptr& failure, const QString& typed)
{
    const QString kept = typed.isEmpty()
                             ? QStringLiteral("Введённое осталось на экране: исправьте его или нажмите Esc.")
                             : QStringLiteral("Введённое («%1») осталось в ячейке: исправьте его или нажмите "
                                              "Esc.")
                                   .arg(typed);
    try {
        std::rethrow_exception(failure);
    } catch (const store::StoreError& e) {
        const QString why = e.reason().isEmpty() ? e.message() : e.reason();
        const QString detail = e.engineText().isEmpty() ? QString() : libraryWords(e.engineText());
        m_dialogs.warning(QStringLiteral("Значение не сохранено.\r%1\r%2").arg(why, kept), detail);
    } catch (const std::exception& e) {
        m_dialogs.warning(QStringLiteral("Значение не сохранено.\r%1").arg(kept), QString::fromUtf8(e.what()));
    } catch (...) {
        m_dialogs.warning(QStringLiteral("Значение не сохранено.\r%1").arg(kept));
    }
}

void DataGrid::reopenEditor(const QPersistentModelIndex& cell, const QString& typed)
{
    if (!cell.isValid())
        return;
    setCurrentIndex(cell);
    scrollTo(cell);
    if (!(cell.flags() & Qt::ItemIsEditable))
        return;
    edit(cell);
    if (state() != QAbstractItemView::EditingState || !m_editor)
        return;
    const QMetaProperty typedProperty = m_editor->metaObject()->userProperty();
    if (typedProperty.isValid())
        typedProperty.write(m_editor, typed);
}

void DataGrid::finishPending()
{
    if (!m_pending)
        return;
    EditOutcome outcome = std::move(*m_pending);
    m_pending.reset();
    const bool taken = m_pendingTaken;
    const QPersistentModelIndex cell = outcome.cell;
    const QString typed = outcome.typed;
    // Back to the cell it is about, so that what is said and the text put back are where it was typed.
    if (cell.isValid() && currentIndex() != cell) {
        setCurrentIndex(cell);
        scrollTo(cell);
    }
    // A value whose write failed goes back into its editor too, unless it came from leaving a row (nothing typed
    // there: the row shows what it holds).
    if (!finishEdit(std::move(outcome), taken) && (!taken || !typed.isEmpty()))
        reopenEditor(cell, typed);
}

void DataGrid::dropFailedChange()
{
    m_failedCell = QPersistentModelIndex();
    runGuarded(m_dialogs, [this] {
        store::Query& q = query();
        if (q.isOpen() && q.state() != store::Query::State::Browse)
            q.cancel();
    });
}

bool DataGrid::commitOpenEditor()
{
    finishPending();
    if (state() != QAbstractItemView::EditingState || !m_editor)
        return true;
    QWidget* editor = m_editor;
    const bool was = std::exchange(m_committingOpenEditor, true);
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_committingOpenEditor = was;
    // An editor open again holds a text that was not kept, and says so.
    return state() != QAbstractItemView::EditingState;
}

void DataGrid::widenAllColumns()
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnWidth(c, columnWidth(c) + 20);
}

} // namespace velentor::app
