#pragma once

#include "labsheet/panels.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velentor::store {
class Connection;
}

namespace velentor::app {

class DialogService;

// A panel edited: its name, its indicators in the laboratory's order (add, remove, move up and down), saved into
// the database or deleted. Opened from the examination form, window-modal; the form reads it back when it closes.
class PanelEditor : public QDialog
{
    Q_OBJECT
public:
    // `indicators`: every indicator of the kind, in the table's order, to add from.
    PanelEditor(DialogService& dialogs, store::Connection& connection, labsheet::Panel panel,
                const QStringList& indicators, QWidget* parent);

    QLineEdit* nameField() const { return m_name; }
    QListWidget* list() const { return m_list; }
    QComboBox* addChoice() const { return m_addChoice; }
    QPushButton* button(const QString& objectName) const;
    // The panel as saved (its id set), valid once the dialog is accepted; id 0 and no name after a delete.
    const labsheet::Panel& panel() const { return m_panel; }
    bool deleted() const { return m_deleted; }

    void addPicked();
    void removeCurrent();
    void move(int step);
    void save();
    void deletePanel();

private:
    void refillAddChoice();
    QStringList listed() const;

    DialogService& m_dialogs;
    store::Connection& m_connection;
    labsheet::Panel m_panel;
    QStringList m_indicators;
    bool m_deleted = false;
    QLineEdit* m_name = nullptr;
    QListWidget* m_list = nullptr;
    QComboBox* m_addChoice = nullptr;
};

} // namespace velentor::app
