#pragma once

// Driving a grid as a user does: keys to whatever has the keyboard, clicks on a cell's place on screen; and every row
// of a table as it is on disk, to compare before and after.
#include "app/datagrid.h"
#include "store/connection.h"
#include "store/statement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QTest>
#include <QVariantList>

namespace velentor::testing {

// Keys as a keyboard sends them: each to the widget that has the focus (the cell's editor once one is open, a box
// while one is shown).
inline void typeKeys(QWidget* grid, const QString& text)
{
    for (const QChar ch : text) {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = grid;
        if (ch.unicode() < 128) {
            QTest::keyClicks(target, QString(ch));
            continue;
        }
        // Letters QTest has no key for arrive as the text they type.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &up);
    }
}

inline void pressKey(QWidget* grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = grid;
    QTest::keyClick(target, key, modifiers);
    // Enter commits through a queued call, as in the running program.
    QCoreApplication::processEvents();
}

// A click on the cell where it stands on screen (scrolled into sight first, as the user would).
inline void clickCell(app::DataGrid* grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QCoreApplication::processEvents();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    QCoreApplication::processEvents();
}

// Every row of a table as it is on disk, by key.
inline QMap<qint64, QVariantList> rowsOnDisk(store::Connection& c, const QString& table)
{
    store::Statement st(c, QStringLiteral("SELECT * FROM %1").arg(store::quoteIdentifier(table)));
    QMap<qint64, QVariantList> rows;
    while (st.step()) {
        QVariantList values;
        for (int i = 0; i < st.columnCount(); ++i)
            values << st.columnValue(i);
        rows.insert(st.columnInt(0), values);
    }
    return rows;
}

} // namespace velentor::testing
