#pragma once

#include "connection.h"
#include "storeerror.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reading the text of a query's SELECT: whether it reads one table plainly enough to stay updatable, and the
// pieces the query needs from it. Plain text work, no engine.
namespace velentor::store::selectsql {

// The table of a plain single-table SELECT, or an empty string when the statement is anything else. For a plain
// one, *selectList gets the text between SELECT and FROM, and *rest the WHERE/ORDER BY tail.
QString singleTableOf(const QString& sql, QString* selectList, QString* rest);

// The first table a statement reads from, for messages.
QString firstTableOf(const QString& sql);

// The text after the statement's last ORDER BY, or empty when it has none.
QString orderClauseOf(const QString& sql);

// The items of a select list, split at the commas outside quotes and parentheses.
QStringList selectItems(const QString& list);

// A column the program needs is missing from the file: say which, and how to check the file.
StoreError missingColumnError(const QString& table, const QString& column, const QString& databasePath,
                              const QString& internal);

// Throws missingColumnError for a double-quoted name in the select list that is not one of the table's columns.
void requireQuotedColumnsExist(const QString& queryName, const QString& table, const QString& selectList,
                               const QList<ColumnInfo>& columns, const QString& databasePath);

} // namespace velentor::store::selectsql
