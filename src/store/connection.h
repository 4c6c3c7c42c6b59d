#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "storeerror.h"

struct sqlite3;

namespace velentor::store {

enum class FieldType { Integer, Float, Date, Text, Other };

struct ColumnInfo
{
    QString name;
    QString declaredType;
    FieldType type = FieldType::Other;
};

FieldType fieldTypeOf(const QString& declaredType);
// Quotes a name as an SQL identifier.
QString quoteIdentifier(const QString& name);

// One open database file. An empty password means a plain SQLite file; otherwise it is the SQLCipher key.
class Connection
{
public:
    enum class OpenMode { ExistingOnly, CreateIfMissing };

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens and probes the file; a wrong password or a file that is no database fails here with StoreError.
    void open(const QString& path, const QString& password, OpenMode mode = OpenMode::ExistingOnly);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString& path() const { return m_path; }
    sqlite3* handle() const;

    void exec(const QString& sql);
    QStringList tableNames() const;
    bool hasTable(const QString& table) const;
    // The table's columns in their order; StoreError for a missing table.
    QList<ColumnInfo> columns(const QString& table) const;

    // Groups many writes into one commit. Not nestable.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Replaces the key (empty: decrypt to a plain file) and keeps the connection open on the result.
    void changePassword(const QString& newPassword);

    // True when the open database can be read but not written: the file, its disk or its folder (where the
    // engine makes its journal at every write) is closed for writing. Looked at when asked.
    bool isReadOnly() const;
    // ReadOnlyFile, ReadOnlyFolder or FileGone, or Other when writes can go through.
    ErrorCause readOnlyCause() const;
    // The Russian sentence naming the file or folder and what to do; empty when writable.
    QString readOnlyReason() const;

    // How long a statement waits for a lock another program holds before it fails with ErrorCause::Locked.
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    // Applies now and to later opens.
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busyTimeout; }

    // Throws the StoreError for the engine's last failure, with its cause and Russian reason.
    [[noreturn]] void throwError(const QString& context) const;

private:
    [[noreturn]] void throwEngineError(const QString& context, int extendedCode, const QString& engineText) const;

    sqlite3* m_db = nullptr;
    int m_busyTimeout = kDefaultBusyTimeoutMs;
    QString m_path;
    QString m_password;
    mutable QHash<QString, QList<ColumnInfo>> m_columnCache;
};

// RAII transaction: rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(Connection& c) : m_connection(c) { m_connection.beginTransaction(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_connection.rollback();
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit()
    {
        m_connection.commit();
        m_done = true;
    }

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace velentor::store
