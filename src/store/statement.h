#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace velentor::store {

class Connection;

// A prepared statement owned for its scope.
class Statement
{
public:
    Statement(const Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index1, const QVariant& value);
    // Binds ":name"; a name the statement does not use is ignored.
    void bind(const QString& name, const QVariant& value);
    int parameterCount() const;
    QString parameterName(int index1) const;
    // True while a row is ready.
    bool step();
    void reset();
    int columnCount() const;
    QString columnName(int i) const;
    int columnType(int i) const;
    double columnDouble(int i) const;
    qint64 columnInt(int i) const;
    QString columnText(int i) const;
    QVariant columnValue(int i) const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    const Connection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace velentor::store
