#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velentor::store {
class Connection;
}

// Panels: a named list of one kind's indicators in the order of a laboratory's sheet («ОАК — наша лаборатория»),
// kept in a table of their own beside the program's tables.
namespace velentor::labsheet {

inline const QString kPanelsTable = QStringLiteral("Таб_Бланки");

struct Panel
{
    qint64 id = 0; // 0 for one not yet saved
    QString kind;  // "БАК", "ОАК", "ОАМ"
    QString name;
    QStringList indicators; // in the sheet's order
};

// The standard panel of a kind, in the order common to Russian laboratories' sheets, and its name.
QStringList standardPanel(const QString& kind);
QString standardPanelName(const QString& kind);

// Creates the panels table when missing and gives each laboratory kind without a panel its standard one, in one
// transaction. A file that cannot be written (read-only) is left as it is: the panels are then only the standard
// ones, offered without being stored. Throws store::StoreError on any other failure.
void ensurePanels(store::Connection& connection);

// The kind's panels, by name; the standard one (not stored) when the file has none of the kind.
QList<Panel> panelsOf(const store::Connection& connection, const QString& kind);

// Writes a panel (a new one, or the one with its id) and returns its id. A name that is empty, or that another
// panel of the kind already has, and an empty list are refused with store::StoreError carrying a Russian message.
qint64 savePanel(store::Connection& connection, const Panel& panel);
void deletePanel(store::Connection& connection, qint64 id);

// The columns in the order a panel lists them: its indicators that are columns first, in its order, then the
// other columns in their own order. firstCount receives how many came from the panel.
QStringList panelOrder(const QStringList& columns, const QStringList& panel, int* firstCount);

} // namespace velentor::labsheet
