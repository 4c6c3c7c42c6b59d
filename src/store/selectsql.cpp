/*
 * Takes SELECT statements apart with regular expressions and a small character scanner, without a
 * full SQL parser. A statement that does not fit the plain single-table shape yields an empty
 * table name instead of an error. The select list cut out by singleTableOf is in the form that
 * requireQuotedColumnsExist expects; that check splits it with selectItems and throws what
 * missingColumnError builds. The functions keep no state between calls apart from their compiled
 * patterns.
 */
#include "selectsql.h"

#include "errorreason.h"

#include <QRegularExpression>

#include <algorithm>

namespace velentor::store::selectsql {

QString singleTableOf(const QString& sql, QString* selectList, QString* rest)
{
    // After the table name only WHERE, ORDER, a semicolon or the end may follow, so aliases and
    // comma joins do not match. The tail is greedy and keeps a closing semicolon: SELECT a, b FROM
    // [T 1] WHERE a > 1; gives the list "a, b", the table T 1 and the rest "WHERE a > 1;". Unicode
    // properties let \w match Cyrillic table names.
    static const QRegularExpression re(
        QStringLiteral(
            R"(^\s*SELECT\s+(.+?)\s+FROM\s+("(?:[^"]|"")+"|\[[^\]]+\]|[\w]+)\s*((?:WHERE|ORDER)\b.*)?;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    const QString list = m.captured(1);
    // The space in "ALL " keeps a column whose name merely begins with those letters from being
    // taken for the keyword.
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

QString orderClauseOf(const QString& sql)
{
    static const QRegularExpression orderBy(QStringLiteral(R"(\bORDER\s+BY\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // A subquery may have its own ORDER BY, so the loop keeps the last match. The keyword itself
    // is cut off: for "ORDER BY a DESC" the result is " a DESC", leading space included.
    QRegularExpressionMatch last;
    for (auto it = orderBy.globalMatch(sql); it.hasNext();)
        last = it.next();
    return last.hasMatch() ? sql.mid(last.capturedEnd()) : QString();
}

StoreError missingColumnError(const QString& table, const QString& column, const QString& databasePath,
                              const QString& internal)
{
    const QString where = table.isEmpty() ? QStringLiteral("В данных") : QStringLiteral("В таблице «%1»").arg(table);
    // The two-argument arg() fills both places in one pass, so a percent sign inside a table or
    // column name is not taken for a placeholder.
    return StoreError(
        QStringLiteral("%1 нет столбца «%2». Проверьте файл базы командой velentor-db check.").arg(where, column),
        ErrorCause::MissingColumn, errorreason::reasonText(ErrorCause::MissingColumn, databasePath, column), internal);
}

QStringList selectItems(const QString& list)
{
    // Quote marks stay in the items, which lets the caller tell a quoted name from a bare one. The
    // text a, f(b, c), "d, e" gives three items, since the other commas sit at depth 1 or inside
    // quotes. A doubled quote closes and at once reopens the quoted state, so it needs no special
    // case. An empty list gives one empty item.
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
    // Only an item that is nothing but one quoted name is checked; an expression or a name with an
    // alias does not match and is passed over.
    static const QRegularExpression quoted(QStringLiteral(R"re(^"((?:[^"]|"")+)"$)re"));
    for (const QString& item : selectItems(selectList)) {
        const auto m = quoted.match(item);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
        // Case is ignored here, so a quoted "ID" finds a column called id.
        const bool known = std::any_of(columns.begin(), columns.end(), [&name](const ColumnInfo& c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            throw missingColumnError(table, name, databasePath,
                                     QStringLiteral("%1: в таблице «%2» нет поля «%3»").arg(queryName, table, name));
    }
}

} // namespace velentor::store::selectsql
