/*
 * Two flags decide whether a row may overwrite the panel's fields: m_typed holds the refill back
 * after a change in a watched field, and m_filling marks changes the refill itself causes. Signals
 * from the query lead to follow(), those from the fields to userChanged(), and entered() drops the
 * typed mark.
 */
#include "entrypanel.h"

#include "store/query.h"
#include "store/storeerror.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

namespace velentor::app {

EntryPanelFollower::EntryPanelFollower(store::Query& query, std::function<void(store::Query&)> fill, QObject* parent)
    : QObject(parent), m_query(query), m_fill(std::move(fill))
{
    connect(&m_query, &store::Query::currentRowChanged, this, [this] { follow(); });
    // A posted or cancelled row is shown as it now stands.
    connect(&m_query, &store::Query::stateChanged, this, [this] { follow(); });
}

void EntryPanelFollower::watch(QLineEdit* edit)
{
    connect(edit, &QLineEdit::textChanged, this, [this] { userChanged(); });
}

void EntryPanelFollower::watch(QPlainTextEdit* edit)
{
    connect(edit, &QPlainTextEdit::textChanged, this, [this] { userChanged(); });
}

void EntryPanelFollower::watch(QAbstractSpinBox* box)
{
    connect(box, &QAbstractSpinBox::editingFinished, this, [this] { userChanged(); });
    // editingFinished waits for Enter or loss of focus, so the box's inner line edit is watched
    // too and a half-typed number already counts as typing.
    if (QLineEdit* line = box->findChild<QLineEdit*>())
        connect(line, &QLineEdit::textChanged, this, [this] { userChanged(); });
}

void EntryPanelFollower::userChanged()
{
    if (!m_filling)
        m_typed = true;
}

void EntryPanelFollower::entered()
{
    m_typed = false;
    follow();
}

void EntryPanelFollower::follow()
{
    if (m_typed || !m_query.isOpen() || m_query.state() != store::Query::State::Browse || m_query.currentRow() < 0 ||
        m_query.currentRow() >= m_query.recordCount())
        return;
    // Setting a field's text emits textChanged as well; the rollback restores the flag even when
    // m_fill throws.
    const QScopedValueRollback<bool> filling(m_filling, true);
    try {
        m_fill(m_query);
    } catch (const store::StoreError&) {
        // A table without one of the panel's columns: the panel keeps what it shows.
    }
}

} // namespace velentor::app
