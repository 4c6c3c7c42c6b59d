/*
 * Lets a test fill a database table with rows it spells out, then work the window's combo boxes
 * and read back chart points and column texts. Rows go in through a store::Query on the fixture's
 * own connection, with one insert and one post for each row. The pickers and readers are static
 * and act on whatever widget, series or query the test hands them.
 */
#pragma once

#include "windowfixture.h"

#include "store/query.h"
#include "store/standardschema.h"

#include <QComboBox>
#include <QLineSeries>
#include <QMap>

namespace velentor::testing {

// A window over a small database whose rows each test writes itself.
class AnalysisFixture : public WindowFixture
{
protected:
    struct Row
    {
        QString name;
        QDateTime date;
        QString sex;
        QMap<QString, QVariant> values; // indicator -> value; a null QVariant is an empty cell
    };

    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
    static qreal x(const QDateTime& t) { return static_cast<qreal>(t.toMSecsSinceEpoch()); }
    static QStringList indicators(const QString& table) { return store::standardschema::indicators(table); }

    void addRows(const QString& table, const QList<Row>& rows)
    {
        store::Query q(db(), QStringLiteral("fixture"));
        q.addSql(QStringLiteral("SELECT * FROM ") + table);
        q.open();
        for (const Row& r : rows) {
            q.insert();
            q.fieldByName(QStringLiteral("Имя")).setValue(r.name);
            q.fieldByName(QStringLiteral("Дата")).setAsDateTime(r.date);
            // A negative index means the table has no such column; the same Row then still fits
            // and r.sex is dropped.
            if (q.fieldIndex(QStringLiteral("Пол")) >= 0)
                q.fieldByName(QStringLiteral("Пол")).setValue(r.sex);
            // An indicator left out of the map is not set at all, while one mapped to a null
            // QVariant is set to null.
            for (auto it = r.values.cbegin(); it != r.values.cend(); ++it)
                q.fieldByName(it.key()).setValue(it.value());
            q.post();
        }
    }

    // What the user does: picking an item raises the picker's activated signal.
    static void pickPerson(QComboBox* picker, const QString& name)
    {
        const int i = picker->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        picker->setCurrentIndex(i);
        // setCurrentIndex does not raise activated, so it is sent by hand, even when the item was
        // already the current one.
        emit picker->activated(i);
    }
    // Unlike pickPerson this sends no activated, so picking the item already shown raises nothing.
    static void pickIndicator(QComboBox* picker, const QString& name)
    {
        const int i = picker->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        picker->setCurrentIndex(i);
    }

    static QList<QPointF> points(QLineSeries* s) { return s->points(); }
    static QStringList columnValues(store::Query& q, const QString& column)
    {
        QStringList out;
        const int field = q.fieldIndex(column);
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.cellText(r, field);
        return out;
    }
};

} // namespace velentor::testing
