#pragma once

#include <QObject>

#include <functional>

class QAbstractSpinBox;
class QLineEdit;
class QPlainTextEdit;

namespace velentor::store {
class Query;
}

namespace velentor::app {

// Keeps a journal's entry panel on the grid's current row: selecting a row shows its values in the panel, so what
// the user changes there and enters is what they see. What the user has typed into the panel and not yet entered
// is never replaced: the panel follows the rows again once it is entered.
class EntryPanelFollower : public QObject
{
    Q_OBJECT
public:
    // fill shows the query's current row in the panel's fields.
    EntryPanelFollower(store::Query& query, std::function<void(store::Query&)> fill, QObject* parent);

    // The panel's fields; a change the follower did not make is the user's typing.
    void watch(QLineEdit* edit);
    void watch(QPlainTextEdit* edit);
    void watch(QAbstractSpinBox* box);

    // The panel's text has been entered as a new row: it follows the rows again, from the current one.
    void entered();
    bool typed() const { return m_typed; }
    // Shows the current row, unless the user's typing is in the panel or the row is being edited or added.
    void follow();

private:
    void userChanged();

    store::Query& m_query;
    std::function<void(store::Query&)> m_fill;
    bool m_typed = false;
    bool m_filling = false;
};

} // namespace velentor::app
