/*
 * Stacks a date field, a grid and a navigator bar on one page. The grid and the navigator share
 * one query, and the end of an edit in the grid posts that query. The page must be completed with
 * build() after construction; before that its control pointers are null.
 */
#include "reminderspage.h"

#include "app/datagrid.h"
#include "app/navigatorbar.h"
#include "store/query.h"

#include <QDateEdit>
#include <QVBoxLayout>

namespace velentor::app {

RemindersPage::RemindersPage(store::Query& query, const PageContext& context, QWidget* parent)
    : QWidget(parent), m_query(query), m_context(context)
{
}

void RemindersPage::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The field opens on the date of the context's start moment, not on the current time from its
    // clock.
    ДатаНапоминания = makeDateEdit(QStringLiteral("ДатаНапоминания"), QStringLiteral("Календарь напоминаний"),
                                   m_context.startMoment.date(), this);
    ДатаНапоминания->setFont(sized(font(), 18));
    ДатаНапоминания->setFixedHeight(32);
    layout->addWidget(ДатаНапоминания, 0, Qt::AlignLeft);
    Табл_Напоминаний = new DataGrid(m_query, m_context.dialogs, QStringLiteral("Табл_Напоминаний"), this);
    Табл_Напоминаний->setAccessibleName(QStringLiteral("Таблица напоминаний"));
    layout->addWidget(Табл_Напоминаний, 1);
    DBNavigatorНапоминаний = new NavigatorBar(m_query, m_context.dialogs, QStringLiteral("DBNavigatorНапоминаний"),
                                              QStringLiteral("напоминания"), true, this);
    layout->addWidget(DBNavigatorНапоминаний);
    // The grid is a child of this page, so the captured pointer stays valid for as long as the
    // grid can call it.
    Табл_Напоминаний->setPostOnEdit([this] { Табл_НапоминанийEditingDone(); });
}

void RemindersPage::Табл_НапоминанийEditingDone()
{
    m_query.post();
}

} // namespace velentor::app
