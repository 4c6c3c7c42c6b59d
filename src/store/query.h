#pragma once

#include "columndata.h"
#include "connection.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace velentor::store {

class Statement;

class Query;

// A light handle on one field of a query's current row.
class Field
{
public:
    Field(Query& query, int index) : m_query(&query), m_index(index) {}
    int index() const { return m_index; }
    QString name() const;
    FieldType type() const;
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    double asDaySerial() const;
    void setValue(const QVariant& value);
    void setAsString(const QString& text);
    void setAsFloat(double value);
    void setAsDateTime(const QDateTime& value);

private:
    Query* m_query;
    int m_index;
};

// The dataset: SQL text, bound parameters, the rows of its result in memory, a current row and an edit buffer.
// A single-table SELECT that names only the table's columns stays updatable: the table's rowid travels along as
// a hidden column, and Post writes one statement at once.
class Query : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Query(Connection& connection, const QString& name, QObject* parent = nullptr);
    ~Query() override;

    Connection& connection() const { return m_connection; }
    QString name() const { return objectName(); }

    // SQL text
    void clearSql();
    void addSql(const QString& line);
    QString sql() const { return m_sql.join(QLatin1Char('\n')); }
    // Binds ":name" in the SQL text; every parameter the text uses must be bound before open.
    void bindValue(const QString& name, const QVariant& value);

    void open();
    void close();
    // Reads the rows again, keeping the current row number where it can.
    void refresh();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isUpdatable() const { return !m_table.isEmpty(); }
    QString tableName() const { return m_table; }

    // Rows and navigation (row numbers are 1-based)
    int recordCount() const;
    int recNo() const;
    void setRecNo(int recNo);
    void first();
    void next();
    void prior();
    void last();
    bool isEmpty() const { return recordCount() == 0; }
    bool eof() const;
    bool bof() const;
    // The current row, 0-based, or -1 when there is none.
    int currentRow() const;
    // The table's rowid of a loaded row (0-based) of an updatable query, -1 for any other; and the row (0-based) that
    // holds a rowid, -1 when none does.
    qint64 rowId(int row) const;
    int rowOfId(qint64 rowid) const;

    // Fields
    int fieldCount() const;
    QString fieldName(int index) const;
    FieldType fieldType(int index) const;
    bool isReadOnlyField(int index) const;
    int fieldIndex(const QString& name) const; // -1 when the query has no such field
    Field field(int index);
    Field fieldByName(const QString& name);
    QStringList fieldNames() const;

    // Values of any row (0-based), as a grid reads them; the current row shows its edit buffer.
    QVariant cellValue(int row, int field) const;
    QString cellText(int row, int field) const;
    // What the grid puts into an edit box: like cellText, but numbers in full and dates in a form parseDate reads.
    QString cellEditText(int row, int field) const { return cellText(row, field); }

    // Editing. A new row is filled in where insert() put it, at the current row; once posted it moves to where the
    // query's order puts it (where a reopen would show it) and stays the current row. So does a row whose posted
    // change touches a column the ORDER BY names.
    void edit();
    void insert();
    // Values a new row starts with, asked for at each insert, by column name. A column the query does not show but
    // its table has is written with the row all the same (a row added in a narrowed view keeps its person). They
    // are shown at once and can be changed; a new row holding nothing else counts as untouched, and leaving it
    // drops it.
    using NewRowValues = std::function<QList<std::pair<QString, QVariant>>()>;
    void setNewRowValues(NewRowValues values) { m_newRowValues = std::move(values); }
    // Writes the edited or new row. An edit is written only over the values that were read: a row deleted, or a
    // value it would replace changed, by another program meanwhile fails with RowConflictError and writes nothing,
    // the typed values staying in the edit buffer.
    void post();
    // After such a failure: writes the typed values over what the table holds now; or writes the row as shown, with
    // the typed values, as a new row (its own row gone); or drops the typed values and shows the row as the table
    // holds it now (a row gone leaves the loaded rows).
    void postOverwriting();
    void postAsNewRow();
    void cancelAndReread();
    void cancel();
    void remove();
    bool isModified() const;

    // Makes the first row whose column text begins with key (any letter case) current; false when none does.
    bool locate(const QString& column, const QString& key);

    // Used by Field
    QVariant currentValue(int field) const;
    void setCurrentValue(int field, const QVariant& value);
    QString valueText(const QVariant& value, int field) const;
    double valueFloat(const QVariant& value) const;
    double valueSerial(const QVariant& value) const;

    [[noreturn]] void throwClosed() const;
    // A failure whose text says what the user can do; internal (with the query's name) is kept for support.
    [[noreturn]] void throwForUser(const QString& userText, const QString& internal) const;
    [[noreturn]] void throwMissingColumn(const QString& column) const;

    // While one lives, moving through the rows tells the bound grid only once, at its end, where the walk stopped.
    class RowWalk
    {
    public:
        explicit RowWalk(Query& query) : m_query(query) { ++m_query.m_walkDepth; }
        ~RowWalk();
        RowWalk(const RowWalk&) = delete;
        RowWalk& operator=(const RowWalk&) = delete;

    private:
        Query& m_query;
    };

signals:
    void resetBegin();
    void resetEnd();
    void rowInsertBegin(int row);
    void rowInsertEnd();
    void rowRemoveBegin(int row);
    void rowRemoveEnd();
    // A row moves from one place to another (both 0-based, to counted after the move).
    void rowMoveBegin(int from, int to);
    void rowMoveEnd();
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged();
    // A row reached the table: row is where it now stands (0-based); inserted when it is a new row.
    void rowPosted(int row, bool inserted);

private:
    struct FieldInfo
    {
        QString name;
        FieldType type = FieldType::Other;
        bool inTable = false;
    };
    void requireOpen() const;
    void checkBrowseMode();
    void moveTo(int row);
    void setState(State s);
    QVariant storedValue(int row, int field) const;
    void loadRows(Statement& st, int firstColumn);
    bool reloadRowFromTable(int row, qint64 rowid);
    void postChecked(bool checkSeen);
    void updateRow(std::size_t row, bool checkSeen);
    [[noreturn]] void throwConflict(std::size_t row, bool rowGone, const std::vector<QVariant>& stored);
    int orderedPosition(int row);
    void moveRow(int from, int to);
    // Takes a row out of the loaded rows (not the table) and keeps a current row where there is one.
    void dropLoadedRow(int row);
    void clearBuffer();
    Statement& cachedStatement(const QString& sql);

    Connection& m_connection;
    QStringList m_sql;
    QMap<QString, QVariant> m_params;
    // The statement the open ran and the values it was bound with, to ask the engine where a new row belongs.
    QString m_openSql;
    QString m_sourceTable;
    QString m_orderClause; // the text after the last ORDER BY of the statement, or empty
    std::vector<QVariant> m_openBindings;
    State m_state = State::Inactive;
    QString m_table;
    std::vector<FieldInfo> m_fields;
    std::vector<ColumnData> m_columns;
    std::vector<qint64> m_rowids;
    int m_current = -1;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_modified;
    // Of a new row: the fields holding a start value, and the start values of columns the query does not show.
    std::vector<bool> m_preset;
    QList<std::pair<QString, QVariant>> m_hiddenPresets;
    NewRowValues m_newRowValues;
    std::vector<std::pair<QString, std::unique_ptr<Statement>>> m_statementCache;
    int m_walkDepth = 0;
    bool m_walkMoved = false;
};

} // namespace velentor::store
