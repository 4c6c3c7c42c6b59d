/*
 * Loads the result of a SELECT into memory and serves it by row and field. open() rewrites and
 * binds the statement, describes its fields and lets loadRows fill m_rowids and m_columns, which
 * stay parallel: one entry per row in each. Navigation goes through moveTo, which first settles a
 * pending edit or new row. Reads go through cellValue, which takes the current row from the edit
 * buffer while one is active, so m_state, m_current and the buffer have to change together.
 */
#include "query.h"

#include "selectsql.h"
#include "sqlite.h"
#include "statement.h"
#include "storeerror.h"

#include <QSet>

#include <algorithm>

// Opening a query, moving through its rows and reading its fields. Editing is in queryedit.cpp, the reading of
// the SELECT text in selectsql.cpp and the Field handle in field.cpp.
namespace velentor::store {

Query::Query(Connection& connection, const QString& name, QObject* parent) : QObject(parent), m_connection(connection)
{
    setObjectName(name);
}

Query::~Query() = default;

void Query::throwClosed() const
{
    throwForUser(QStringLiteral("Данные не загружены: нет соединения с базой данных. Подключитесь к базе снова."),
                 QStringLiteral("набор данных закрыт"));
}

void Query::throwForUser(const QString& userText, const QString& internal) const
{
    // The query's own name means nothing to a user; it stays with the failure for support.
    throw StoreError(userText, ErrorCause::Other, QString(), objectName() + QStringLiteral(": ") + internal);
}

void Query::throwMissingColumn(const QString& column) const
{
    throw selectsql::missingColumnError(m_sourceTable, column, m_connection.path(),
                                        QStringLiteral("%1: поле «%2» не найдено").arg(objectName(), column));
}

void Query::requireOpen() const
{
    if (m_state == State::Inactive)
        throwClosed();
}

// The bound values go with the text, so parameters have to be bound again for the next statement.
void Query::clearSql()
{
    close();
    m_sql.clear();
    m_params.clear();
}

void Query::addSql(const QString& line)
{
    // The loaded rows belong to the old text; closing drops them, together with an edit that was
    // not posted.
    close();
    m_sql << line;
}

void Query::bindValue(const QString& name, const QVariant& value)
{
    // Names are kept without the colon, because open() cuts the first character off the engine's
    // parameter name before looking it up. A new value takes effect at the next open.
    m_params.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value);
}

void Query::setState(State s)
{
    if (m_state != s) {
        m_state = s;
        emit stateChanged();
    }
}

// What fails before resetBegin throws with the query still closed and no signal sent.
void Query::open()
{
    if (isOpen())
        return;
    const QString text = sql().trimmed();
    if (text.isEmpty())
        throw StoreError(QStringLiteral("%1: текст запроса пуст.").arg(objectName()));

    QString selectList, rest;
    QString table = selectsql::singleTableOf(text, &selectList, &rest);
    QList<ColumnInfo> tableColumns;
    if (!table.isEmpty() && m_connection.hasTable(table)) {
        tableColumns = m_connection.columns(table);
        selectsql::requireQuotedColumnsExist(objectName(), table, selectList, tableColumns, m_connection.path());
    } else {
        // A name the connection does not know as a table turns off the rowid column, and editing
        // with it.
        table.clear();
    }
    // With the select list "name, age" from table person, the engine gets SELECT _rowid_, name,
    // age FROM the quoted table name, then the rest of the text.
    const QString effective =
        table.isEmpty() ? text
                        : QStringLiteral("SELECT _rowid_, %1 FROM %2 %3").arg(selectList, quoteIdentifier(table), rest);

    Statement st(m_connection, effective);
    std::vector<QVariant> bindings;
    // Engine parameters count from 1. A nameless one has an empty name and is refused, as there is
    // no key to find its value by. The bindings keep parameter order so orderedPosition can bind
    // them again by position.
    for (int i = 1; i <= st.parameterCount(); ++i) {
        const QString pname = st.parameterName(i);
        const QString key = pname.mid(1);
        if (pname.isEmpty() || !m_params.contains(key))
            throw StoreError(QStringLiteral("%1: не задано значение параметра «%2».").arg(objectName(), pname));
        st.bind(i, m_params.value(key));
        bindings.push_back(m_params.value(key));
    }

    // With the hidden rowid in statement column 0, field i is statement column i + 1.
    const int firstColumn = table.isEmpty() ? 0 : 1;
    std::vector<FieldInfo> fields;
    bool allInTable = !table.isEmpty();
    for (int i = firstColumn; i < st.columnCount(); ++i) {
        FieldInfo f;
        f.name = st.columnName(i);
        const char* decl = sqlite3_column_decltype(st.handle(), i);
        f.type = fieldTypeOf(decl ? QString::fromUtf8(decl) : QString());
        for (const ColumnInfo& c : tableColumns) {
            if (c.name.compare(f.name, Qt::CaseInsensitive) == 0) {
                // The table's own spelling and type replace those of the statement; the name goes
                // into the SQL that editing builds.
                f.inTable = true;
                f.name = c.name;
                f.type = c.type;
            }
        }
        // One column the table does not have, such as a computed one, makes the whole query
        // read-only.
        allInTable = allInTable && f.inTable;
        fields.push_back(f);
    }

    emit resetBegin();
    m_fields = std::move(fields);
    m_table = allInTable ? table : QString();
    m_openSql = effective;
    m_sourceTable = selectsql::firstTableOf(text);
    m_orderClause = selectsql::orderClauseOf(effective);
    m_openBindings = std::move(bindings);
    m_columns.assign(m_fields.size(), ColumnData());
    m_rowids.clear();
    try {
        loadRows(st, firstColumn);
    } catch (...) {
        // The state is still Inactive here. resetEnd is sent all the same, so a listener that got
        // resetBegin is not left in the middle of a reset.
        m_fields.clear();
        m_columns.clear();
        m_rowids.clear();
        m_table.clear();
        m_current = -1;
        emit resetEnd();
        throw;
    }
    for (ColumnData& c : m_columns)
        c.finishLoading();
    m_current = m_rowids.empty() ? -1 : 0;
    // Set before the signals, since listeners that read rows in answer to them must pass
    // requireOpen.
    m_state = State::Browse;
    emit resetEnd();
    emit stateChanged();
    emit currentRowChanged(m_current);
}

void Query::loadRows(Statement& st, int firstColumn)
{
    const int columns = st.columnCount();
    std::vector<QSet<QString>> interned(static_cast<std::size_t>(std::max(0, columns - firstColumn)));
    while (st.step()) {
        // Without a hidden rowid the row's position fills the slot (0, 1, 2...), so the size of
        // m_rowids is the row count either way.
        m_rowids.push_back(firstColumn == 1 ? st.columnInt(0) : static_cast<qint64>(m_rowids.size()));
        for (int i = firstColumn; i < columns; ++i) {
            ColumnData& col = m_columns[static_cast<std::size_t>(i - firstColumn)];
            switch (st.columnType(i)) {
            case SQLITE_NULL:
                col.appendNull();
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                // Integers and floats are both kept as doubles; loadedForm does the same, so later
                // comparisons match.
                col.appendDouble(st.columnDouble(i));
                break;
            case SQLITE_TEXT: {
                // Names and sexes repeat down a column: share one copy of each text.
                QString text = st.columnText(i);
                auto& seen = interned[static_cast<std::size_t>(i - firstColumn)];
                // Past 4096 different texts in a column, new ones are appended without a lookup,
                // which limits the set where little repeats.
                if (seen.size() < 4096) {
                    const auto found = seen.constFind(text);
                    if (found != seen.constEnd())
                        text = *found;
                    else
                        seen.insert(text);
                }
                col.append(QVariant(text));
                break;
            }
            default:
                col.append(st.columnValue(i));
                break;
            }
        }
    }
}

// Drops an unposted edit without writing it; refresh() posts it before calling here.
void Query::close()
{
    if (!isOpen())
        return;
    emit resetBegin();
    m_statementCache.clear();
    m_fields.clear();
    m_columns.clear();
    m_rowids.clear();
    clearBuffer();
    m_table.clear();
    m_openSql.clear();
    m_openBindings.clear();
    m_sourceTable.clear();
    m_orderClause.clear();
    m_current = -1;
    m_state = State::Inactive;
    emit resetEnd();
    emit stateChanged();
    emit currentRowChanged(-1);
}

void Query::refresh()
{
    requireOpen();
    checkBrowseMode();
    // Taken after checkBrowseMode, as posting may move the row. The position is kept, not the
    // record: row 7 of a set that comes back with 5 rows becomes row 4.
    const int row = m_current;
    close();
    open();
    if (row >= 0 && !m_rowids.empty())
        moveTo(std::min(row, static_cast<int>(m_rowids.size()) - 1));
}

qint64 Query::rowId(int row) const
{
    if (!isUpdatable() || row < 0 || row >= static_cast<int>(m_rowids.size()))
        return -1;
    // A new row not yet posted still has the placeholder id 0.
    return m_rowids[static_cast<std::size_t>(row)];
}

int Query::rowOfId(qint64 rowid) const
{
    if (!isUpdatable())
        return -1;
    const auto found = std::find(m_rowids.cbegin(), m_rowids.cend(), rowid);
    return found == m_rowids.cend() ? -1 : static_cast<int>(found - m_rowids.cbegin());
}

int Query::recordCount() const
{
    requireOpen();
    return static_cast<int>(m_rowids.size());
}

int Query::currentRow() const
{
    return m_current;
}

int Query::recNo() const
{
    requireOpen();
    return m_current + 1;
}

// Drops a new row nobody typed into and posts any other pending edit. When post() throws, the
// caller stops before it moves and the typed values stay in the buffer.
void Query::checkBrowseMode()
{
    if (m_state == State::Insert && !isModified())
        cancel();
    else if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void Query::moveTo(int row)
{
    // The target must be an existing row, or the shifts below would count from a wrong place;
    // callers check or limit it.
    if (row == m_current)
        return;
    const int from = m_current;
    if (m_state == State::Insert && !isModified()) {
        // A new row nothing was entered into is dropped on leaving it, as a dataset cancels it: an empty row is
        // never written by a click elsewhere.
        clearBuffer();
        // The state leaves Insert before the row is dropped: the signals of dropLoadedRow may
        // cause reads, and cellValue would index the emptied buffer.
        m_state = State::Browse;
        dropLoadedRow(from);
        emit stateChanged();
        // Rows below the dropped one moved up, so leaving new row 2 for row 5 lands on row 4, the
        // same record.
        if (row > from)
            --row;
        m_current = row;
        if (m_walkDepth > 0)
            m_walkMoved = true;
        else
            emit currentRowChanged(m_current);
        return;
    }
    checkBrowseMode();
    if (m_current != from) {
        // Posting a new row moved it to its ordered place; the row asked for may have shifted by one.
        const int withoutMoved = row > from ? row - 1 : row;
        // Example: leaving row 2 for row 5 while the post moves row 2 to 7. Without the moved row
        // the target is 4, which is above 7, so it stays 4. Had the row moved to 0, the target
        // would be 5 again.
        row = withoutMoved >= m_current ? withoutMoved + 1 : withoutMoved;
    }
    m_current = row;
    if (m_walkDepth > 0)
        m_walkMoved = true;
    else
        emit currentRowChanged(m_current);
}

Query::RowWalk::~RowWalk()
{
    // With nested walks only the outermost one reports, and only if a move took place.
    if (--m_query.m_walkDepth == 0 && m_query.m_walkMoved) {
        m_query.m_walkMoved = false;
        emit m_query.currentRowChanged(m_query.m_current);
    }
}

void Query::setRecNo(int n)
{
    requireOpen();
    if (n < 1 || n > static_cast<int>(m_rowids.size()))
        throw StoreError(
            QStringLiteral("%1: нет строки %2 (строк в наборе: %3).").arg(objectName()).arg(n).arg(m_rowids.size()));
    moveTo(n - 1);
}

void Query::first()
{
    requireOpen();
    if (!m_rowids.empty())
        moveTo(0);
}

void Query::last()
{
    requireOpen();
    if (!m_rowids.empty())
        moveTo(static_cast<int>(m_rowids.size()) - 1);
}

void Query::next()
{
    requireOpen();
    if (m_current + 1 < static_cast<int>(m_rowids.size()))
        moveTo(m_current + 1);
}

void Query::prior()
{
    requireOpen();
    if (m_current > 0)
        moveTo(m_current - 1);
}

// Already true on the last row, and next() does not go past it, so a loop has to handle the row
// before it tests eof().
bool Query::eof() const
{
    requireOpen();
    return m_rowids.empty() || m_current == static_cast<int>(m_rowids.size()) - 1;
}

bool Query::bof() const
{
    requireOpen();
    return m_rowids.empty() || m_current == 0;
}

int Query::fieldCount() const
{
    requireOpen();
    return static_cast<int>(m_fields.size());
}

QString Query::fieldName(int index) const
{
    requireOpen();
    if (index < 0 || index >= static_cast<int>(m_fields.size()))
        throw StoreError(QStringLiteral("%1: нет поля с номером %2.").arg(objectName()).arg(index));
    return m_fields[static_cast<std::size_t>(index)].name;
}

FieldType Query::fieldType(int index) const
{
    // Called for its checks: it throws on a closed query or an index out of range.
    fieldName(index);
    return m_fields[static_cast<std::size_t>(index)].type;
}

bool Query::isReadOnlyField(int index) const
{
    fieldName(index);
    // Depends on the query as a whole; the index is only checked.
    return m_table.isEmpty();
}

QStringList Query::fieldNames() const
{
    requireOpen();
    QStringList names;
    for (const FieldInfo& f : m_fields)
        names << f.name;
    return names;
}

int Query::fieldIndex(const QString& name) const
{
    requireOpen();
    // When two fields share a name, the first one is found.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

Field Query::field(int index)
{
    fieldName(index);
    return Field(*this, index);
}

Field Query::fieldByName(const QString& name)
{
    const int index = fieldIndex(name);
    if (index < 0)
        throwMissingColumn(name);
    return Field(*this, index);
}

// The value as loaded, whatever is being typed; updateRow relies on this for the values the user
// saw. Row and field are not checked.
QVariant Query::storedValue(int row, int field) const
{
    return m_columns[static_cast<std::size_t>(field)].get(static_cast<std::size_t>(row));
}

QVariant Query::cellValue(int row, int field) const
{
    requireOpen();
    if (row == m_current && (m_state == State::Edit || m_state == State::Insert))
        return m_buffer[static_cast<std::size_t>(field)];
    return storedValue(row, field);
}

QString Query::cellText(int row, int field) const
{
    return valueText(cellValue(row, field), field);
}

QVariant Query::currentValue(int field) const
{
    requireOpen();
    fieldName(field);
    // On an empty set fields read as null, with no error.
    if (m_current < 0)
        return {};
    return cellValue(m_current, field);
}

void Query::setCurrentValue(int field, const QVariant& value)
{
    requireOpen();
    fieldName(field);
    // On an empty set edit() turns into insert(), so a buffer exists afterwards either way; on a
    // read-only query it throws before anything changes.
    if (m_state == State::Browse)
        edit();
    const auto i = static_cast<std::size_t>(field);
    m_buffer[i] = value;
    // Marked even when the new value equals the old one, and also for a start value typed over, so
    // the row now counts as touched.
    m_modified[i] = true;
    emit rowChanged(m_current);
}

bool Query::locate(const QString& column, const QString& key)
{
    requireOpen();
    const int f = fieldIndex(column);
    if (f < 0)
        throwMissingColumn(column);
    const QString folded = key.toCaseFolded();
    for (int row = 0; row < static_cast<int>(m_rowids.size()); ++row) {
        const QString text = cellText(row, f).toCaseFolded();
        // Every text starts with an empty key, so an empty key looks for the first empty cell
        // instead.
        const bool match = folded.isEmpty() ? text.isEmpty() : text.startsWith(folded);
        if (match) {
            moveTo(row);
            return true;
        }
    }
    return false;
}

} // namespace velentor::store
