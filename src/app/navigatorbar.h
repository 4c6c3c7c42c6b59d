/*
 * Declares a widget whose buttons drive one store::Query; the Button enum names the actions and
 * keys the button map.
 */
#pragma once

#include <QWidget>

#include <QMap>

class QToolButton;

namespace velentor::store {
class Query;
}

namespace velentor::app {

class DialogService;

// The row navigator of a grid: works on the grid's query.
class NavigatorBar : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Refresh };

    NavigatorBar(store::Query& query, DialogService& dialogs, const QString& name, const QString& tableTitle,
                 bool withInsert, QWidget* parent = nullptr);

    // Null for a button that was not made, as for Insert when withInsert is false.
    QToolButton* button(Button b) const { return m_buttons.value(b, nullptr); }
    void press(Button b);

private:
    void updateButtons();
    // Held by reference, so the query has to outlive the bar.
    store::Query& m_query;
    DialogService& m_dialogs;
    QMap<Button, QToolButton*> m_buttons;
};

} // namespace velentor::app
