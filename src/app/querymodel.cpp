/*
 * Shows a store::Query to Qt views as a flat table and takes typed text back into it. The query's
 * begin and end signals are turned into the matching model calls, so the views follow resets,
 * inserts, removals and moves. An edit runs through setData(), which reads the text for its column
 * and either hands the value to takeConfirmed() or stops with a refusal or a question; the result
 * waits in m_outcome until it is taken.
 */
#include "querymodel.h"

#include "rangeflags.h"
#include "store/cellinput.h"

#include <QBrush>

namespace velentor::app {

QueryTableModel::QueryTableModel(store::Query& query, QObject* parent) : QAbstractTableModel(parent), m_query(query)
{
    connect(&m_query, &store::Query::resetBegin, this, [this] { beginResetModel(); });
    connect(&m_query, &store::Query::resetEnd, this, [this] {
        // The set holds column positions, which may mean other columns after a reset, so read-only
        // columns must be set again after each one.
        m_readOnly.clear();
        endResetModel();
    });
    connect(&m_query, &store::Query::rowInsertBegin, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(&m_query, &store::Query::rowInsertEnd, this, [this] { endInsertRows(); });
    connect(&m_query, &store::Query::rowRemoveBegin, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&m_query, &store::Query::rowRemoveEnd, this, [this] { endRemoveRows(); });
    // Qt wants the row before which the moved one lands, counted before the move: from 2 to 5
    // gives 6, from 5 to 2 stays 2.
    connect(&m_query, &store::Query::rowMoveBegin, this,
            [this](int from, int to) { beginMoveRows({}, from, from, {}, to > from ? to + 1 : to); });
    connect(&m_query, &store::Query::rowMoveEnd, this, [this] { endMoveRows(); });
    connect(&m_query, &store::Query::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void QueryTableModel::setReadOnlyColumn(int column, bool readOnly)
{
    if (readOnly)
        m_readOnly.insert(column);
    else
        m_readOnly.remove(column);
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_query.isOpen())
        return 0;
    return m_query.recordCount();
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_query.isOpen())
        return 0;
    return m_query.fieldCount();
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_query.isOpen())
        return {};
    // Both roles give the same text, so setData() can compare what an editor returns with what the
    // cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_query.cellText(index.row(), index.column());
    // A colour alone says nothing to a screen reader: the tooltip's words are the cell's description too.
    if ((role == Qt::ForegroundRole || role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) && m_judge) {
        const analysis::RangeJudgement j = m_judge(index.row(), index.column());
        if (!j.isFlagged())
            return {};
        if (role == Qt::ForegroundRole)
            return QBrush(flagTextColour(j.flag));
        return j.toolTip;
    }
    return {};
}

void QueryTableModel::refreshFlags()
{
    // An empty table has no valid corner indexes to report.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

bool QueryTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Cleared before any check, so an early return leaves Kind::None and not the result of an
    // earlier edit.
    m_outcome = {};
    if (role != Qt::EditRole || !index.isValid())
        return false;
    const QString text = value.toString();
    m_outcome.cell = index;
    m_outcome.typed = text;
    try {
        // Nothing changed: no edit, no post; a new row left as it came stays untouched, so leaving it drops it.
        const store::Query::State state = m_query.state();
        // Equal text alone is not enough: outside browsing and an untouched new row, it is read
        // and set again like any other.
        if (m_query.cellText(index.row(), index.column()) == text &&
            (state == store::Query::State::Browse ||
             (state == store::Query::State::Insert && m_query.currentRow() == index.row() && !m_query.isModified())))
            return true;
        const QString column = m_query.fieldName(index.column());
        const store::cellinput::Reading reading = store::cellinput::read(
            column, m_query.fieldType(index.column()), text, m_today ? m_today() : QDate::currentDate(),
            m_required.contains(column, Qt::CaseInsensitive));
        if (reading.isRefused()) {
            m_outcome.kind = EditOutcome::Kind::Refused;
            m_outcome.message = reading.message;
            return false;
        }
        // Nothing is stored yet: the value is kept so that takeConfirmed() can set it once the
        // user has agreed.
        if (reading.state == store::cellinput::Reading::State::Unusual) {
            m_outcome.kind = EditOutcome::Kind::Asked;
            m_outcome.message = reading.message;
            m_outcome.value = reading.value;
            return false;
        }
        takeConfirmed(index, reading.value);
    } catch (...) {
        // Qt calls this method and exceptions must not pass through its code, so the failure is
        // kept for whoever takes the outcome.
        m_outcome.kind = EditOutcome::Kind::Failed;
        m_outcome.failure = std::current_exception();
        return false;
    }
    m_outcome.kind = EditOutcome::Kind::Accepted;
    return true;
}

// setData() catches what this throws; a direct caller has to do so itself. setRecNo() is given a
// number counted from 1, so model row 4 becomes record 5.
void QueryTableModel::takeConfirmed(const QModelIndex& index, const QVariant& value)
{
    // The typed value goes into the row it was typed in, whichever row the query had current.
    if (m_query.currentRow() != index.row())
        m_query.setRecNo(index.row() + 1);
    m_query.field(index.column()).setValue(value);
    // Leaving the row the query had current may have moved the rows: the cell is where the query now stands.
    const QModelIndex cell = this->index(m_query.currentRow(), index.column());
    emit dataChanged(cell, cell);
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_query.isOpen() && m_query.isUpdatable() && !m_readOnly.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_query.isOpen())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section < m_query.fieldCount() ? m_query.fieldName(section) : QVariant();
    // Row headers count from 1, so row 0 is headed 1.
    return section + 1;
}

} // namespace velentor::app
