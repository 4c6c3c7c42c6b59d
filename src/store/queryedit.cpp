/*
 * Carries a row's changes from the edit buffer to the table and keeps the loaded rows in step.
 * edit() or insert() fills the buffer, setCurrentValue marks fields in m_modified, and post()
 * writes one UPDATE or INSERT, clears the buffer and moves the row where the query's order wants
 * it. A conflict throws before the buffer is cleared, so postOverwriting, postAsNewRow or
 * cancelAndReread can still work from it. Changes to the number or order of rows touch m_rowids
 * and every column alike, between a begin and an end signal.
 */
#include "query.h"

#include "errorreason.h"

#include "sqlite.h"
#include "statement.h"
#include "storeerror.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <unordered_map>

// Editing a query's rows: the edit buffer, writing it to the table, and where a posted row then belongs.
namespace velentor::store {

void Query::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // With no row to edit, typing starts a new one; insert() does its own check for a read-only
    // query.
    if (m_rowids.empty()) {
        insert();
        return;
    }
    if (!isUpdatable())
        throwForUser(QStringLiteral("Эти строки только для просмотра: изменить их здесь нельзя."),
                     QStringLiteral("набор данных нельзя изменять"));
    // The buffer starts as a copy of the loaded row, so untouched fields go on showing their
    // values. It is filled before the state changes, because cellValue reads it from then on.
    m_buffer.resize(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_buffer[i] = storedValue(m_current, static_cast<int>(i));
    m_modified.assign(m_fields.size(), false);
    setState(State::Edit);
}

void Query::insert()
{
    requireOpen();
    // May post and move the current row, so the place of the new row is worked out only
    // afterwards.
    checkBrowseMode();
    if (!isUpdatable())
        throwForUser(QStringLiteral("Эти строки только для просмотра: изменить их здесь нельзя."),
                     QStringLiteral("набор данных нельзя изменять"));
    // Asked before anything changes, so a failure to work them out leaves the query as it was.
    QList<std::pair<QString, QVariant>> presets;
    if (m_newRowValues)
        presets = m_newRowValues();
    QList<ColumnInfo> tableColumns;
    const int row = m_current < 0 ? 0 : m_current;
    emit rowInsertBegin(row);
    // The 0 is a placeholder; postChecked replaces it with the rowid the engine gave.
    m_rowids.insert(m_rowids.begin() + row, 0);
    for (ColumnData& c : m_columns)
        c.insert(static_cast<std::size_t>(row), QVariant());
    m_buffer.assign(m_fields.size(), QVariant());
    m_modified.assign(m_fields.size(), false);
    m_preset.assign(m_fields.size(), false);
    m_hiddenPresets.clear();
    for (const auto& [column, value] : presets) {
        const int f = fieldIndex(column);
        if (f >= 0) {
            m_buffer[static_cast<std::size_t>(f)] = value;
            // Marked as preset, not as modified: the value is written with the row, but
            // isModified() stays false until something is typed.
            m_preset[static_cast<std::size_t>(f)] = true;
            continue;
        }
        // Read at most once, and only when a start value names a column the query does not show. A
        // name the table lacks too is ignored.
        if (tableColumns.isEmpty())
            tableColumns = m_connection.columns(m_table);
        for (const ColumnInfo& c : tableColumns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                m_hiddenPresets.append({c.name, value});
    }
    m_current = row;
    // Set without a signal, so that listeners hear of the new state after the row is fully in
    // place.
    m_state = State::Insert;
    emit rowInsertEnd();
    emit stateChanged();
    emit currentRowChanged(m_current);
}

// Texts differ with the set of changed columns, hence the small cache. A returned reference
// outlives growth of the list, as each statement has its own allocation, but not eviction: with 17
// held, the oldest goes before a new one is added.
Statement& Query::cachedStatement(const QString& sqlText)
{
    for (auto& entry : m_statementCache)
        if (entry.first == sqlText) {
            entry.second->reset();
            return *entry.second;
        }
    if (m_statementCache.size() > 16)
        m_statementCache.erase(m_statementCache.begin());
    m_statementCache.emplace_back(sqlText, std::make_unique<Statement>(m_connection, sqlText));
    return *m_statementCache.back().second;
}

void Query::post()
{
    postChecked(true);
}

void Query::postOverwriting()
{
    postChecked(false);
}

namespace {

// A value read from the table in the form the loaded rows keep it (numbers as doubles), so that a value written
// back in another form (5 for 5.0) does not count as changed.
QVariant loadedForm(Statement& st, int column)
{
    switch (st.columnType(column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return st.columnDouble(column);
    case SQLITE_TEXT:
        return st.columnText(column);
    default:
        return st.columnValue(column);
    }
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Two nulls are the same; a null differs from any value.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

// Writes only the modified columns. The first UPDATE also demands the values that were loaded; if
// it reaches no row, a second look tells whether the row is gone, was changed, or merely reads
// back in another form.
void Query::updateRow(std::size_t row, bool checkSeen)
{
    std::vector<std::size_t> changed;
    QStringList sets, checks;
    for (std::size_t f = 0; f < m_fields.size(); ++f)
        if (m_modified[f]) {
            changed.push_back(f);
            sets << quoteIdentifier(m_fields[f].name) + QStringLiteral("=?");
            // IS is used because "=" is never true against NULL, and a cell loaded as null has to
            // match one that is still null.
            checks << quoteIdentifier(m_fields[f].name) + QStringLiteral(" IS ?");
        }
    if (changed.empty())
        return;
    const auto rowid = static_cast<qlonglong>(m_rowids[row]);
    const QString plain =
        QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_=?").arg(quoteIdentifier(m_table), sets.join(QLatin1Char(',')));
    // The values the user saw are part of the write, so that the check and the write are one step.
    const auto write = [&](bool withSeen) {
        Statement& st =
            cachedStatement(withSeen ? plain + QStringLiteral(" AND ") + checks.join(QStringLiteral(" AND ")) : plain);
        int i = 1;
        for (std::size_t f : changed)
            st.bind(i++, m_buffer[f]);
        st.bind(i++, rowid);
        if (withSeen)
            for (std::size_t f : changed)
                st.bind(i++, storedValue(static_cast<int>(row), static_cast<int>(f)));
        st.step();
        // Resetting ends the cached statement, which would otherwise stay active. The change count
        // belongs to the latest write on the connection, so it is read at once.
        st.reset();
        return sqlite3_changes(m_connection.handle()) > 0;
    };
    if (!write(checkSeen)) {
        // Nothing written: looked at again under the write lock, to tell a row gone from a value changed, and a value
        // that only reads back in another form from either.
        std::optional<Transaction> lock;
        // SQLite does not nest BEGIN, so a transaction the caller already has is used as it is.
        if (!m_connection.inTransaction())
            lock.emplace(m_connection);
        QStringList names;
        for (std::size_t f : changed)
            names << quoteIdentifier(m_fields[f].name);
        Statement st(m_connection, QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_=?")
                                       .arg(names.join(QLatin1Char(',')), quoteIdentifier(m_table)));
        st.bind(1, rowid);
        // Reached without the check as well: an overwrite that touched no row ends here as a
        // deleted row.
        if (!st.step())
            throwConflict(row, true, {});
        std::vector<QVariant> stored;
        bool same = true;
        for (std::size_t i = 0; i < changed.size(); ++i) {
            // Follows the order of changed, that is ascending field order, which throwConflict
            // counts on.
            stored.push_back(loadedForm(st, static_cast<int>(i)));
            same = same && sameValue(stored.back(), storedValue(static_cast<int>(row), static_cast<int>(changed[i])));
        }
        if (!same && checkSeen)
            throwConflict(row, false, stored);
        // The row exists and its values match or may be overwritten, so the rowid alone is enough
        // now.
        if (!write(false))
            throwConflict(row, true, {});
        if (lock)
            lock->commit();
    }
    // Only after the write do the loaded columns take the typed values; until then they hold what
    // the user saw, for the checks and for the conflict report.
    for (std::size_t f : changed)
        m_columns[f].set(row, m_buffer[f]);
}

void Query::throwConflict(std::size_t row, bool rowGone, const std::vector<QVariant>& stored)
{
    QList<RowConflictError::Value> values;
    // Counts modified fields only, as stored does: with fields 1 and 4 modified, they pair with
    // stored[0] and stored[1]. For a deleted row stored is empty.
    std::size_t i = 0;
    for (std::size_t f = 0; f < m_fields.size(); ++f) {
        if (!m_modified[f])
            continue;
        const QVariant seen = storedValue(static_cast<int>(row), static_cast<int>(f));
        RowConflictError::Value v;
        v.column = m_fields[f].name;
        v.seen = valueText(seen, static_cast<int>(f));
        v.typed = valueText(m_buffer[f], static_cast<int>(f));
        if (!rowGone && i < stored.size()) {
            v.stored = valueText(stored[i], static_cast<int>(f));
            v.changedElsewhere = !sameValue(stored[i], seen);
        }
        ++i;
        values << v;
    }
    const ErrorCause cause = rowGone ? ErrorCause::RowDeleted : ErrorCause::RowChanged;
    const QString message =
        rowGone ? QStringLiteral("Запись не сохранена: её удалили в другом окне или другой программой.")
                : QStringLiteral("Запись не сохранена: её изменили в другом окне или другой программой.");
    throw RowConflictError(message, cause, errorreason::reasonText(cause, m_connection.path()), values);
}

void Query::postChecked(bool checkSeen)
{
    requireOpen();
    // With nothing pending, posting does nothing and sends no signal.
    if (m_state == State::Browse)
        return;
    const auto row = static_cast<std::size_t>(m_current);
    const bool inserting = m_state == State::Insert;
    if (!inserting) {
        updateRow(row, checkSeen);
    } else {
        QStringList columns;
        QList<QVariant> values;
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            // Untouched columns are left out of the INSERT, so the table's defaults apply to them.
            if (m_modified[i] || (i < m_preset.size() && m_preset[i])) {
                columns << quoteIdentifier(m_fields[i].name);
                values << m_buffer[i];
            }
        }
        for (const auto& [column, value] : m_hiddenPresets) {
            columns << quoteIdentifier(column);
            values << value;
        }
        // An INSERT cannot have an empty column list, so a row with no values needs its own form.
        const QString text = columns.isEmpty()
                                 ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(m_table))
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(quoteIdentifier(m_table), columns.join(QLatin1Char(',')),
                                            QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        Statement& st = cachedStatement(text);
        int i = 1;
        for (const QVariant& v : values)
            st.bind(i++, v);
        st.step();
        st.reset();
        // Read straight after the insert, before another one on this connection replaces it.
        const qint64 rowid = sqlite3_last_insert_rowid(m_connection.handle());
        m_rowids[row] = rowid;
        // Brings in what the engine filled in or converted, such as column defaults.
        reloadRowFromTable(static_cast<int>(row), rowid);
    }
    // A new row, or a row whose value in a column the order names has changed, goes where a reopen would show it.
    const bool inserted = inserting;
    // Decided before clearBuffer() empties the modified marks. The name test is a plain substring
    // search, so "id" also matches an order by "paid"; that only costs a lookup, as
    // orderedPosition still decides the place.
    bool reorder = inserted;
    for (std::size_t i = 0; !reorder && !m_orderClause.isEmpty() && i < m_fields.size(); ++i)
        reorder = m_modified[i] && m_orderClause.contains(m_fields[i].name, Qt::CaseInsensitive);
    clearBuffer();
    setState(State::Browse);
    emit rowChanged(m_current);
    if (reorder) {
        // The row is on disk whatever follows; a failure to find its place only leaves it where it was typed.
        int to = m_current;
        try {
            to = orderedPosition(m_current);
        } catch (const StoreError&) {
        }
        moveRow(m_current, to);
    }
    emit rowPosted(m_current, inserted);
}

void Query::postAsNewRow()
{
    requireOpen();
    // Only an edited row has a table row to part from; a new row is simply posted.
    if (m_state != State::Edit)
        return post();
    // The table's own key (an INTEGER PRIMARY KEY is the rowid) is left for the engine to give anew.
    QSet<QString> ownKey;
    // In table_info, column 1 is the name, 2 the declared type and 5 the place in the primary key,
    // 0 for none.
    Statement info(m_connection, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(m_table)));
    while (info.step())
        if (info.columnInt(5) > 0 && info.columnText(2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            ownKey.insert(info.columnText(1).toCaseFolded());
    const int row = m_current;
    for (std::size_t f = 0; f < m_fields.size(); ++f) {
        if (!m_fields[f].inTable || ownKey.contains(m_fields[f].name.toCaseFolded()))
            continue;
        if (!m_modified[f])
            m_buffer[f] = storedValue(row, static_cast<int>(f));
        // Marked so that the INSERT names the field and the new row carries the value shown, not
        // the table's default.
        m_modified[f] = true;
    }
    m_preset.assign(m_fields.size(), false);
    m_hiddenPresets.clear();
    // Changed silently; the signal comes when the post reaches Browse. The loaded row stays in
    // place and takes the new rowid.
    m_state = State::Insert;
    try {
        post();
    } catch (...) {
        // Back to Edit with the buffer still filled, so the user can try again or cancel.
        m_state = State::Edit;
        throw;
    }
}

void Query::cancelAndReread()
{
    requireOpen();
    if (m_state != State::Edit)
        return cancel();
    const int row = m_current;
    clearBuffer();
    setState(State::Browse);
    // False means the table no longer has the row, so it leaves the loaded rows as well.
    if (reloadRowFromTable(row, m_rowids[static_cast<std::size_t>(row)])) {
        emit rowChanged(row);
        return;
    }
    dropLoadedRow(row);
    emit currentRowChanged(m_current);
}

// Where a reopen would show the row: the engine runs the query's own statement (its ORDER BY, collations and
// ties as it settles them) and the row goes right after the nearest row before it that this query holds. A row
// the statement no longer selects stays where it is.
int Query::orderedPosition(int row)
{
    const qint64 rowid = m_rowids[static_cast<std::size_t>(row)];
    std::unordered_map<qint64, int> held;
    held.reserve(m_rowids.size());
    // The row itself is left out, so it cannot be taken for its own predecessor.
    for (std::size_t i = 0; i < m_rowids.size(); ++i)
        if (static_cast<int>(i) != row)
            held.emplace(m_rowids[i], static_cast<int>(i));
    Statement st(m_connection, m_openSql);
    for (std::size_t i = 0; i < m_openBindings.size(); ++i)
        st.bind(static_cast<int>(i) + 1, m_openBindings[i]);
    int before = -1;
    bool found = false;
    while (st.step()) {
        // Column 0 is the hidden rowid, which the statement of an updatable query begins with.
        // Rows added elsewhere since the open are not in held and are passed over.
        const qint64 id = st.columnInt(0);
        if (id == rowid) {
            found = true;
            break;
        }
        const auto it = held.find(id);
        if (it != held.end())
            before = it->second;
    }
    // Examples: a row at 6 whose predecessor is at 2 goes to 3. A row at 1 whose predecessor is at
    // 4 goes to 4, because taking it out first shifts the predecessor to 3. With no predecessor it
    // goes to 0.
    if (!found)
        return row;
    // Positions counted without the row itself, which is also where it lands after the move.
    return before < 0 ? 0 : (before < row ? before + 1 : before);
}

// Moves the current row, whose index follows it. The target is counted with the row already taken
// out, which is why each erase comes before its insert.
void Query::moveRow(int from, int to)
{
    if (from == to)
        return;
    emit rowMoveBegin(from, to);
    const auto f = static_cast<std::size_t>(from);
    const auto t = static_cast<std::size_t>(to);
    const qint64 rowid = m_rowids[f];
    m_rowids.erase(m_rowids.begin() + from);
    m_rowids.insert(m_rowids.begin() + to, rowid);
    for (ColumnData& c : m_columns) {
        const QVariant v = c.get(f);
        c.erase(f);
        c.insert(t, v);
    }
    m_current = to;
    emit rowMoveEnd();
    if (m_walkDepth > 0)
        m_walkMoved = true;
    else
        emit currentRowChanged(m_current);
}

// Returns false and leaves the loaded values alone when the table has no such row. Sends no
// signal; the callers do.
bool Query::reloadRowFromTable(int row, qint64 rowid)
{
    QStringList names;
    for (const FieldInfo& f : m_fields)
        names << quoteIdentifier(f.name);
    Statement st(m_connection, QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_=?")
                                   .arg(names.join(QLatin1Char(',')), quoteIdentifier(m_table)));
    st.bind(1, static_cast<qlonglong>(rowid));
    if (!st.step())
        return false;
    for (std::size_t f = 0; f < m_fields.size(); ++f)
        m_columns[f].set(static_cast<std::size_t>(row), loadedForm(st, static_cast<int>(f)));
    return true;
}

// Callers first clear the buffer and leave Edit or Insert, and afterwards announce the current row
// themselves.
void Query::dropLoadedRow(int row)
{
    emit rowRemoveBegin(row);
    m_rowids.erase(m_rowids.begin() + row);
    for (ColumnData& c : m_columns)
        c.erase(static_cast<std::size_t>(row));
    // The row that moves up becomes current; after dropping the last one, it is the one before:
    // dropping 3 of rows 0 to 3 gives 2.
    m_current = m_rowids.empty() ? -1 : std::min(row, static_cast<int>(m_rowids.size()) - 1);
    emit rowRemoveEnd();
}

void Query::cancel()
{
    requireOpen();
    if (m_state == State::Insert) {
        const int row = m_current;
        clearBuffer();
        // Set without a signal so that reads during the removal no longer look into the cleared
        // buffer; stateChanged follows once the row is gone.
        m_state = State::Browse;
        dropLoadedRow(row);
        emit stateChanged();
        emit currentRowChanged(m_current);
    } else if (m_state == State::Edit) {
        clearBuffer();
        setState(State::Browse);
        emit rowChanged(m_current);
    }
}

void Query::remove()
{
    requireOpen();
    // A new row has not reached the table, so there is nothing to delete there.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        throwForUser(QStringLiteral("Удалять нечего: в таблице нет строк."), QStringLiteral("нет строки для удаления"));
    if (!isUpdatable())
        throwForUser(QStringLiteral("Эти строки только для просмотра: изменить их здесь нельзя."),
                     QStringLiteral("набор данных нельзя изменять"));
    const int row = m_current;
    Statement st(m_connection, QStringLiteral("DELETE FROM %1 WHERE _rowid_=?").arg(quoteIdentifier(m_table)));
    st.bind(1, static_cast<qlonglong>(m_rowids[static_cast<std::size_t>(row)]));
    // Runs before the loaded row is dropped, so a failure leaves it visible. A row already deleted
    // elsewhere matches nothing, which is no error, and it is dropped here too.
    st.step();
    dropLoadedRow(row);
    emit currentRowChanged(m_current);
}

// Leaves the state alone: the caller has to leave Edit or Insert before a signal goes out, or
// cellValue would index an empty buffer.
void Query::clearBuffer()
{
    m_buffer.clear();
    m_modified.clear();
    m_preset.clear();
    m_hiddenPresets.clear();
}

// Start values do not count, and outside an edit the marks are empty, which gives false.
bool Query::isModified() const
{
    for (bool m : m_modified)
        if (m)
            return true;
    return false;
}

} // namespace velentor::store
