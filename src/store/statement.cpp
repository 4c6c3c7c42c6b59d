/*
 * Wraps one SQLite prepared statement for its whole life: the constructor compiles the SQL, values
 * are bound, step() fetches row after row, the column readers look at the current row, and reset()
 * readies it for another run. SQLite failures while preparing, binding or stepping are raised
 * through the connection, which is held by reference and so must outlive the statement. Parameters
 * are counted from 1, columns from 0.
 */
#include "statement.h"

#include "connection.h"
#include "dayserial.h"
#include "sqlite.h"
#include "storeerror.h"

namespace velentor::store {

Statement::Statement(const Connection& connection, const QString& sql) : m_connection(connection)
{
    const QByteArray utf8 = sql.toUtf8();
    // On failure SQLite leaves m_stmt null, so nothing leaks although the destructor does not run
    // for a constructor that throws.
    if (sqlite3_prepare_v2(connection.handle(), utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr) !=
        SQLITE_OK)
        connection.throwError(QString());
    // Text holding only blanks or an SQL comment compiles without error but yields no statement.
    if (!m_stmt)
        throw StoreError(QStringLiteral("Пустой текст запроса."));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

// The QVariant's type picks the SQLite storage class: whole numbers and booleans become integers,
// dates day serials, unlisted types text. After step(), SQLite refuses new values until reset() is
// called.
void Statement::bind(int index1, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index1);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index1, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index1, value.toDouble());
            break;
        case QMetaType::QDateTime:
            rc = sqlite3_bind_double(m_stmt, index1, dayserial::fromDateTime(value.toDateTime()));
            break;
        case QMetaType::QDate:
            rc = sqlite3_bind_double(m_stmt, index1, dayserial::fromDate(value.toDate()));
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, since the local buffer is gone
            // before step() runs.
            rc = sqlite3_bind_blob(m_stmt, index1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_connection.throwError(QString());
}

void Statement::bind(const QString& name, const QVariant& value)
{
    // SQLite knows the parameter with its colon, so "id" and ":id" both look up ":id". An unknown
    // name gives index 0.
    const QByteArray key = (name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name).toUtf8();
    const int index = sqlite3_bind_parameter_index(m_stmt, key.constData());
    if (index > 0)
        bind(index, value);
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

QString Statement::parameterName(int index1) const
{
    const char* name = sqlite3_bind_parameter_name(m_stmt, index1);
    // A plain "?" has no name and gives an empty string; a named parameter keeps its prefix.
    return name ? QString::fromUtf8(name) : QString();
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_connection.throwError(QString());
}

void Statement::reset()
{
    // Resetting alone would keep the old values; once cleared, a parameter not bound again reads
    // as NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

int Statement::columnType(int i) const
{
    return sqlite3_column_type(m_stmt, i);
}

double Statement::columnDouble(int i) const
{
    // NULL reads as 0 here, so a caller that must tell them apart asks columnType() first.
    return sqlite3_column_double(m_stmt, i);
}

qint64 Statement::columnInt(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

QString Statement::columnText(int i) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    // The text is fetched before its length, because fetching may convert the value and the byte
    // count must be that of the UTF-8 form.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i)) : QString();
}

QVariant Statement::columnValue(int i) const
{
    // The type is asked before any value is read, as a conversion would make it unreliable. NULL
    // ends as an invalid QVariant.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT:
        return QVariant(columnText(i));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, i)));
    }
    default:
        return QVariant();
    }
}

} // namespace velentor::store
