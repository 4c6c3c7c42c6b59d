#include "query.h"

#include "dayserial.h"
#include "errorreason.h"
#include "sqlite.h"
#include "statement.h"
#include "storeerror.h"
#include "textformat.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace velentor::store {

namespace {

bool isNullVariant(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// The table of a plain single-table SELECT, or an empty string when the statement is anything else.
QString singleTableOf(const QString& sql, QString* selectList, QString* rest)
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(^\s*SELECT\s+(.+?)\s+FROM\s+("(?:[^"]|"")+"|\[[^\]]+\]|[\w]+)\s*((?:WHERE|ORDER)\b.*)?;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    const QString list = m.captured(1);
    if (list.startsWith(QLatin1String("DISTINCT"), Qt::CaseInsensitive) ||
        list.startsWith(QLatin1String("ALL "), Qt::CaseInsensitive))
        return {};
    const QString tail = m.captured(3);
    static const QRegularExpression grouping(QStringLiteral(R"(\b(GROUP\s+BY|UNION|JOIN|LIMIT)\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (grouping.match(tail).hasMatch())
        return {};
    QString table = m.captured(2);
    if (table.startsWith(QLatin1Char('"')))
        table = table.mid(1, table.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    else if (table.startsWith(QLatin1Char('[')))
        table = table.mid(1, table.size() - 2);
    *selectList = list;
    *rest = tail;
    return table;
}

// The first table a statement reads from, for messages.
QString firstTableOf(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral(R"(\bFROM\s+("(?:[^"]|"")+"|\[[^\]]+\]|[\w]+))"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    QString table = m.captured(1);
    if (table.startsWith(QLatin1Char('"')))
        table = table.mid(1, table.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    else if (table.startsWith(QLatin1Char('[')))
        table = table.mid(1, table.size() - 2);
    return table;
}

// A column the program needs is missing from the file: say which, and how to check the file.
StoreError missingColumnError(const QString& table, const QString& column, const QString& databasePath,
                              const QString& internal)
{
    const QString where = table.isEmpty() ? QStringLiteral("В данных") : QStringLiteral("В таблице «%1»").arg(table);
    return StoreError(
        QStringLiteral("%1 нет столбца «%2». Проверьте файл базы командой velentor-db check.").arg(where, column),
        ErrorCause::MissingColumn, errorreason::reasonText(ErrorCause::MissingColumn, databasePath, column), internal);
}

// The items of a select list, split at the commas outside quotes and parentheses.
QStringList selectItems(const QString& list)
{
    QStringList items;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : list) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('[')) {
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    items << current.trimmed();
    return items;
}

// SQLite reads a double-quoted name that matches no column as a text literal, which would show the name itself in
// every row; a quoted name in the select list must therefore be one of the table's columns.
void requireQuotedColumnsExist(const QString& queryName, const QString& table, const QString& selectList,
                               const QList<ColumnInfo>& columns, const QString& databasePath)
{
    static const QRegularExpression quoted(QStringLiteral(R"re(^"((?:[^"]|"")+)"$)re"));
    for (const QString& item : selectItems(selectList)) {
        const auto m = quoted.match(item);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
        const bool known = std::any_of(columns.begin(), columns.end(), [&name](const ColumnInfo& c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            throw missingColumnError(table, name, databasePath,
                                     QStringLiteral("%1: в таблице «%2» нет поля «%3»").arg(queryName, table, name));
    }
}

} // namespace

// ---- Field ----

QString Field::name() const
{
    return m_query->fieldName(m_index);
}
FieldType Field::type() const
{
    return m_query->fieldType(m_index);
}
QVariant Field::value() const
{
    return m_query->currentValue(m_index);
}
bool Field::isNull() const
{
    return isNullVariant(value());
}
QString Field::asString() const
{
    return m_query->valueText(value(), m_index);
}
double Field::asFloat() const
{
    return m_query->valueFloat(value());
}
double Field::asDaySerial() const
{
    return m_query->valueSerial(value());
}
QDateTime Field::asDateTime() const
{
    return dayserial::toDateTime(asDaySerial());
}
void Field::setValue(const QVariant& v)
{
    m_query->setCurrentValue(m_index, v);
}
void Field::setAsString(const QString& text)
{
    const FieldType t = type();
    if (t == FieldType::Text || t == FieldType::Other) {
        setValue(text);
        return;
    }
    if (text.trimmed().isEmpty()) {
        setValue(QVariant());
        return;
    }
    if (t == FieldType::Date)
        setValue(textformat::parseDate(text));
    else if (t == FieldType::Integer) {
        const double v = textformat::parseNumber(text);
        setValue(v == std::floor(v) ? QVariant(static_cast<double>(v)) : QVariant(v));
    } else
        setValue(textformat::parseNumber(text));
}
void Field::setAsFloat(double v)
{
    setValue(v);
}
void Field::setAsDateTime(const QDateTime& v)
{
    setValue(v.isValid() ? QVariant(dayserial::fromDateTime(v)) : QVariant());
}

// ---- Query ----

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
    throw missingColumnError(m_sourceTable, column, m_connection.path(),
                             QStringLiteral("%1: поле «%2» не найдено").arg(objectName(), column));
}

void Query::requireOpen() const
{
    if (m_state == State::Inactive)
        throwClosed();
}

void Query::clearSql()
{
    close();
    m_sql.clear();
    m_params.clear();
}

void Query::addSql(const QString& line)
{
    close();
    m_sql << line;
}

void Query::bindValue(const QString& name, const QVariant& value)
{
    m_params.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value);
}

void Query::setState(State s)
{
    if (m_state != s) {
        m_state = s;
        emit stateChanged();
    }
}

void Query::open()
{
    if (isOpen())
        return;
    const QString text = sql().trimmed();
    if (text.isEmpty())
        throw StoreError(QStringLiteral("%1: текст запроса пуст.").arg(objectName()));

    QString selectList, rest;
    QString table = singleTableOf(text, &selectList, &rest);
    QList<ColumnInfo> tableColumns;
    if (!table.isEmpty() && m_connection.hasTable(table)) {
        tableColumns = m_connection.columns(table);
        requireQuotedColumnsExist(objectName(), table, selectList, tableColumns, m_connection.path());
    } else {
        table.clear();
    }
    const QString effective =
        table.isEmpty() ? text
                        : QStringLiteral("SELECT _rowid_, %1 FROM %2 %3").arg(selectList, quoteIdentifier(table), rest);

    Statement st(m_connection, effective);
    std::vector<QVariant> bindings;
    for (int i = 1; i <= st.parameterCount(); ++i) {
        const QString pname = st.parameterName(i);
        const QString key = pname.mid(1);
        if (pname.isEmpty() || !m_params.contains(key))
            throw StoreError(QStringLiteral("%1: не задано значение параметра «%2».").arg(objectName(), pname));
        st.bind(i, m_params.value(key));
        bindings.push_back(m_params.value(key));
    }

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
                f.inTable = true;
                f.name = c.name;
                f.type = c.type;
            }
        }
        allInTable = allInTable && f.inTable;
        fields.push_back(f);
    }

    emit resetBegin();
    m_fields = std::move(fields);
    m_table = allInTable ? table : QString();
    m_openSql = effective;
    m_sourceTable = firstTableOf(text);
    {
        static const QRegularExpression orderBy(QStringLiteral(R"(\bORDER\s+BY\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
        QRegularExpressionMatch last;
        for (auto it = orderBy.globalMatch(effective); it.hasNext();)
            last = it.next();
        m_orderClause = last.hasMatch() ? effective.mid(last.capturedEnd()) : QString();
    }
    m_openBindings = std::move(bindings);
    m_columns.assign(m_fields.size(), ColumnData());
    m_rowids.clear();
    try {
        loadRows(st, firstColumn);
    } catch (...) {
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
        m_rowids.push_back(firstColumn == 1 ? st.columnInt(0) : static_cast<qint64>(m_rowids.size()));
        for (int i = firstColumn; i < columns; ++i) {
            ColumnData& col = m_columns[static_cast<std::size_t>(i - firstColumn)];
            switch (st.columnType(i)) {
            case SQLITE_NULL:
                col.appendNull();
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                col.appendDouble(st.columnDouble(i));
                break;
            case SQLITE_TEXT: {
                // Names and sexes repeat down a column: share one copy of each text.
                QString text = st.columnText(i);
                auto& seen = interned[static_cast<std::size_t>(i - firstColumn)];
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

void Query::close()
{
    if (!isOpen())
        return;
    emit resetBegin();
    m_statementCache.clear();
    m_fields.clear();
    m_columns.clear();
    m_rowids.clear();
    m_buffer.clear();
    m_modified.clear();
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
    const int row = m_current;
    close();
    open();
    if (row >= 0 && !m_rowids.empty())
        moveTo(std::min(row, static_cast<int>(m_rowids.size()) - 1));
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

void Query::checkBrowseMode()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void Query::moveTo(int row)
{
    if (row == m_current)
        return;
    const int from = m_current;
    checkBrowseMode();
    if (m_current != from) {
        // Posting a new row moved it to its ordered place; the row asked for may have shifted by one.
        const int withoutMoved = row > from ? row - 1 : row;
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
    fieldName(index);
    return m_fields[static_cast<std::size_t>(index)].type;
}

bool Query::isReadOnlyField(int index) const
{
    fieldName(index);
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
    if (m_current < 0)
        return {};
    return cellValue(m_current, field);
}

void Query::setCurrentValue(int field, const QVariant& value)
{
    requireOpen();
    fieldName(field);
    if (m_state == State::Browse)
        edit();
    const auto i = static_cast<std::size_t>(field);
    m_buffer[i] = value;
    m_modified[i] = true;
    emit rowChanged(m_current);
}

QString Query::valueText(const QVariant& v, int field) const
{
    if (isNullVariant(v))
        return {};
    const FieldType type = m_fields[static_cast<std::size_t>(field)].type;
    const int t = v.typeId();
    const bool numeric = t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int;
    if (!numeric)
        return v.toString();
    const double d = v.toDouble();
    if (type == FieldType::Date)
        return textformat::dateText(d);
    if (type == FieldType::Integer && d == std::floor(d) && std::fabs(d) < 9e15)
        return QString::number(static_cast<qint64>(d));
    return textformat::number(d);
}

namespace {
// Empty values read as 0; numbers as they are; text through the given locale reading.
double numericValue(const QVariant& v, double (*parse)(const QString&))
{
    if (isNullVariant(v))
        return 0;
    const int t = v.typeId();
    if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int)
        return v.toDouble();
    const QString text = v.toString();
    return text.isEmpty() ? 0 : parse(text);
}
} // namespace

double Query::valueFloat(const QVariant& v) const
{
    return numericValue(v, &textformat::parseNumber);
}

double Query::valueSerial(const QVariant& v) const
{
    return numericValue(v, &textformat::parseDate);
}

void Query::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_rowids.empty()) {
        insert();
        return;
    }
    if (!isUpdatable())
        throwForUser(QStringLiteral("Эти строки только для просмотра: изменить их здесь нельзя."),
                     QStringLiteral("набор данных нельзя изменять"));
    m_buffer.resize(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_buffer[i] = storedValue(m_current, static_cast<int>(i));
    m_modified.assign(m_fields.size(), false);
    setState(State::Edit);
}

void Query::insert()
{
    requireOpen();
    checkBrowseMode();
    if (!isUpdatable())
        throwForUser(QStringLiteral("Эти строки только для просмотра: изменить их здесь нельзя."),
                     QStringLiteral("набор данных нельзя изменять"));
    const int row = m_current < 0 ? 0 : m_current;
    emit rowInsertBegin(row);
    m_rowids.insert(m_rowids.begin() + row, 0);
    for (ColumnData& c : m_columns)
        c.insert(static_cast<std::size_t>(row), QVariant());
    m_buffer.assign(m_fields.size(), QVariant());
    m_modified.assign(m_fields.size(), false);
    m_current = row;
    m_state = State::Insert;
    emit rowInsertEnd();
    emit stateChanged();
    emit currentRowChanged(m_current);
}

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
    requireOpen();
    if (m_state == State::Browse)
        return;
    const auto row = static_cast<std::size_t>(m_current);
    QStringList columns;
    QList<QVariant> values;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (m_modified[i]) {
            columns << quoteIdentifier(m_fields[i].name);
            values << m_buffer[i];
        }
    }
    if (m_state == State::Edit) {
        if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString& c : columns)
                sets << c + QStringLiteral("=?");
            Statement& st = cachedStatement(QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_=?")
                                                .arg(quoteIdentifier(m_table), sets.join(QLatin1Char(','))));
            int i = 1;
            for (const QVariant& v : values)
                st.bind(i++, v);
            st.bind(i, static_cast<qlonglong>(m_rowids[row]));
            st.step();
            st.reset();
            for (std::size_t f = 0; f < m_fields.size(); ++f)
                if (m_modified[f])
                    m_columns[f].set(row, m_buffer[f]);
        }
    } else {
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
        const qint64 rowid = sqlite3_last_insert_rowid(m_connection.handle());
        m_rowids[row] = rowid;
        reloadRowFromTable(static_cast<int>(row), rowid);
    }
    // A new row, or a row whose value in a column the order names has changed, goes where a reopen would show it.
    bool reorder = m_state == State::Insert;
    for (std::size_t i = 0; !reorder && !m_orderClause.isEmpty() && i < m_fields.size(); ++i)
        reorder = m_modified[i] && m_orderClause.contains(m_fields[i].name, Qt::CaseInsensitive);
    m_buffer.clear();
    m_modified.clear();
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
}

// Where a reopen would show the row: the engine runs the query's own statement (its ORDER BY, collations and
// ties as it settles them) and the row goes right after the nearest row before it that this query holds. A row
// the statement no longer selects stays where it is.
int Query::orderedPosition(int row)
{
    const qint64 rowid = m_rowids[static_cast<std::size_t>(row)];
    std::unordered_map<qint64, int> held;
    held.reserve(m_rowids.size());
    for (std::size_t i = 0; i < m_rowids.size(); ++i)
        if (static_cast<int>(i) != row)
            held.emplace(m_rowids[i], static_cast<int>(i));
    Statement st(m_connection, m_openSql);
    for (std::size_t i = 0; i < m_openBindings.size(); ++i)
        st.bind(static_cast<int>(i) + 1, m_openBindings[i]);
    int before = -1;
    bool found = false;
    while (st.step()) {
        const qint64 id = st.columnInt(0);
        if (id == rowid) {
            found = true;
            break;
        }
        const auto it = held.find(id);
        if (it != held.end())
            before = it->second;
    }
    if (!found)
        return row;
    // Positions counted without the row itself, which is also where it lands after the move.
    return before < 0 ? 0 : (before < row ? before + 1 : before);
}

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

void Query::reloadRowFromTable(int row, qint64 rowid)
{
    QStringList names;
    for (const FieldInfo& f : m_fields)
        names << quoteIdentifier(f.name);
    Statement st(m_connection, QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_=?")
                                   .arg(names.join(QLatin1Char(',')), quoteIdentifier(m_table)));
    st.bind(1, static_cast<qlonglong>(rowid));
    if (!st.step())
        return;
    for (std::size_t f = 0; f < m_fields.size(); ++f) {
        QVariant v = st.columnValue(static_cast<int>(f));
        if (v.typeId() == QMetaType::LongLong)
            v = QVariant(v.toDouble());
        m_columns[f].set(static_cast<std::size_t>(row), v);
    }
}

void Query::cancel()
{
    requireOpen();
    if (m_state == State::Insert) {
        const int row = m_current;
        m_buffer.clear();
        m_modified.clear();
        m_state = State::Browse;
        emit rowRemoveBegin(row);
        m_rowids.erase(m_rowids.begin() + row);
        for (ColumnData& c : m_columns)
            c.erase(static_cast<std::size_t>(row));
        m_current = m_rowids.empty() ? -1 : std::min(row, static_cast<int>(m_rowids.size()) - 1);
        emit rowRemoveEnd();
        emit stateChanged();
        emit currentRowChanged(m_current);
    } else if (m_state == State::Edit) {
        m_buffer.clear();
        m_modified.clear();
        setState(State::Browse);
        emit rowChanged(m_current);
    }
}

void Query::remove()
{
    requireOpen();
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
    st.step();
    emit rowRemoveBegin(row);
    m_rowids.erase(m_rowids.begin() + row);
    for (ColumnData& c : m_columns)
        c.erase(static_cast<std::size_t>(row));
    m_current = m_rowids.empty() ? -1 : std::min(row, static_cast<int>(m_rowids.size()) - 1);
    emit rowRemoveEnd();
    emit currentRowChanged(m_current);
}

bool Query::isModified() const
{
    for (bool m : m_modified)
        if (m)
            return true;
    return false;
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
        const bool match = folded.isEmpty() ? text.isEmpty() : text.startsWith(folded);
        if (match) {
            moveTo(row);
            return true;
        }
    }
    return false;
}

} // namespace velentor::store
