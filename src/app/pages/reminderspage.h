#pragma once

#include "pagekit.h"

#include <QWidget>

class QDateEdit;

namespace velentor::store {
class Query;
}

namespace velentor::app {

class DataGrid;
class NavigatorBar;

// The reminders page: the calendar, the grid of reminders and its navigator.
class RemindersPage : public QWidget
{
    Q_OBJECT
public:
    RemindersPage(store::Query& query, const PageContext& context, QWidget* parent);
    void build();

    DataGrid* grid() const { return Табл_Напоминаний; }
    void Табл_НапоминанийEditingDone();

private:
    store::Query& m_query;
    PageContext m_context;
    QDateEdit* ДатаНапоминания = nullptr;
    DataGrid* Табл_Напоминаний = nullptr;
    NavigatorBar* DBNavigatorНапоминаний = nullptr;
};

} // namespace velentor::app
