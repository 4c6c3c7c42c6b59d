#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace velentor::store {

// Why the store failed, as far as a person can act on it.
enum class ErrorCause {
    Other,
    WrongPasswordOrNotADatabase, // the key does not fit, or the file is no database (or its first page is damaged)
    Locked,                      // another program holds the file's lock longer than the busy timeout
    ReadOnlyFile,                // the file (or its disk) cannot be written
    ReadOnlyFolder,              // the folder cannot be written: no journal can be made beside the file
    FileGone,                    // the file was deleted or moved while connected
    FileReplaced,                // another program put a new file (e.g. a re-keyed one) under the name meanwhile
    DiskFull,
    Damaged,
    MissingTable,
    MissingColumn,
    CannotOpen,
    InputOutput,
    RowDeleted, // the row a write was meant for is no longer in the table (deleted by another program)
    RowChanged, // a value the write would replace was changed by another program since it was read
};

// The one failure type of the record store. Its message is readable by a user and is what a box shows first;
// where the store knows why, reason() says it in Russian, naming the file or folder and what to do, and
// engineText() keeps the engine's own words for support.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    StoreError(const QString& message, ErrorCause cause, const QString& reason, const QString& engineText = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_cause(cause), m_reason(reason),
          m_engineText(engineText)
    {
    }
    const QString& message() const { return m_message; }
    ErrorCause cause() const { return m_cause; }
    const QString& reason() const { return m_reason; }
    const QString& engineText() const { return m_engineText; }
    // A box's detail text: the reason, then the engine's text on its own line; empty when there is no reason.
    QString detail() const
    {
        if (m_reason.isEmpty())
            return {};
        return m_engineText.isEmpty() ? m_reason : m_reason + QLatin1Char('\n') + m_engineText;
    }

private:
    QString m_message;
    ErrorCause m_cause = ErrorCause::Other;
    QString m_reason;
    QString m_engineText;
};

// A write that found its row deleted, or one of the values it would replace changed, by another program since the
// row was read; nothing was written. values() names each column the write meant to change.
class RowConflictError : public StoreError
{
public:
    struct Value
    {
        QString column;
        QString seen;   // what the user saw before typing, as text
        QString stored; // what the table holds now (empty when the row is gone)
        QString typed;  // what the write would have stored
        bool changedElsewhere = false;
    };
    RowConflictError(const QString& message, ErrorCause cause, const QString& reason, QList<Value> values)
        : StoreError(message, cause, reason), m_values(std::move(values))
    {
    }
    const QList<Value>& values() const { return m_values; }

private:
    QList<Value> m_values;
};

} // namespace velentor::store
