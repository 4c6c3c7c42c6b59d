#pragma once

#include "windowfixture.h"

#include "store/dayserial.h"
#include "store/query.h"

#include <QVariantMap>

#include <memory>

namespace velentor::testing {

// The window fixture with a few helpers to put rows into the test database and to read back what reached the
// file through a connection of its own.
class JournalFixture : public WindowFixture
{
protected:
    static QString serialText(const QDateTime& when)
    {
        return QString::number(store::dayserial::fromDateTime(when), 'g', 17);
    }
    static double serialOf(const QDateTime& when) { return store::dayserial::fromDateTime(when); }

    // Every row of table in key order, read through a second connection: what is on disk.
    QList<QVariantMap> rowsOnDisk(const QString& table) const
    {
        auto connection = reopen();
        QList<QVariantMap> rows;
        {
            store::Query q(*connection, QStringLiteral("onDisk"));
            q.addSql(QStringLiteral("SELECT * FROM %1 ORDER BY Код").arg(table));
            q.open();
            for (int n = 1; n <= q.recordCount(); ++n) {
                q.setRecNo(n);
                QVariantMap row;
                for (int f = 0; f < q.fieldCount(); ++f)
                    row.insert(q.fieldName(f), q.field(f).value());
                rows << row;
            }
        }
        return rows;
    }

    // The texts of one column of a query's rows, in the query's order, without moving its current row.
    static QStringList columnTexts(store::Query& q, const QString& column)
    {
        QStringList out;
        const int f = q.fieldIndex(column);
        for (int row = 0; row < q.recordCount(); ++row)
            out << q.cellText(row, f);
        return out;
    }
};

} // namespace velentor::testing
