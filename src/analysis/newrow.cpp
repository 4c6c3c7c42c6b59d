/*
 * Builds the starting cells of a new row as column and value pairs. newRowValues puts the date
 * first and stops there when no person is given; otherwise it adds the person and asks latestSex
 * for a sex, falling back to the picker's choice.
 */
#include "newrow.h"

#include "store/dayserial.h"
#include "store/statement.h"

namespace velentor::analysis {

namespace {

const QString kName = QStringLiteral("Имя");
const QString kDate = QStringLiteral("Дата");
const QString kSex = QStringLiteral("Пол");

bool hasColumn(const store::Connection& connection, const QString& table, const QString& column)
{
    for (const store::ColumnInfo& c : connection.columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString latestSex(const store::Connection& connection, const QString& table, const QString& person)
{
    // The SELECT names Пол outright, so a table without that column must be turned away before the
    // statement is prepared.
    if (!connection.hasTable(table) || !hasColumn(connection, table, kSex))
        return {};
    // Rows of one date are told apart by _rowid_, the highest first, so the answer does not depend
    // on scan order.
    store::Statement st(connection, QStringLiteral("SELECT Пол FROM %1 WHERE Имя = ? AND trim(ifnull(Пол, '')) <> '' "
                                                   "ORDER BY Дата DESC, _rowid_ DESC LIMIT 1")
                                        .arg(store::quoteIdentifier(table)));
    st.bind(1, person);
    return st.step() ? st.columnText(0).trimmed() : QString();
}

QList<std::pair<QString, QVariant>> newRowValues(const store::Connection& connection, const NewRowContext& context)
{
    QList<std::pair<QString, QVariant>> values;
    values.append({kDate, store::dayserial::fromDate(context.today)});
    if (context.person.isEmpty())
        return values;
    values.append({kName, context.person});
    QString sex = latestSex(connection, context.table, context.person);
    if (sex.isEmpty())
        sex = context.pickedSex;
    // With neither source the pair is left out, rather than written as an empty text.
    if (!sex.isEmpty())
        values.append({kSex, sex});
    return values;
}

QStringList requiredColumns(bool personView)
{
    return personView ? QStringList{kDate, kName} : QStringList{kDate};
}

} // namespace velentor::analysis
