/*
 * Builds a row of tool buttons that move through, change and refresh one query, and keeps them
 * enabled to match its state. A click goes to press, which makes the query call inside runGuarded,
 * so a failure ends in a report instead of escaping from the slot, and then recomputes the
 * buttons. The query's stateChanged and currentRowChanged signals lead to the same updateButtons,
 * so moves and edits made elsewhere show here too.
 */
#include "navigatorbar.h"

#include "dialogservice.h"
#include "guard.h"
#include "icons.h"
#include "store/query.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace velentor::app {

NavigatorBar::NavigatorBar(store::Query& query, DialogService& dialogs, const QString& name,
                           const QString& tableTitle, bool withInsert, QWidget* parent)
    : QWidget(parent), m_query(query), m_dialogs(dialogs)
{
    setObjectName(name);
    setFixedHeight(42);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    struct Spec
    {
        Button id;
        QString text;
        QString accessible;
        QStyle::StandardPixmap icon;
    };
    const QList<Spec> specs = {
        {First, QStringLiteral("⏮"), QStringLiteral("Первая запись"), QStyle::SP_MediaSkipBackward},
        {Prior, QStringLiteral("◀"), QStringLiteral("Предыдущая запись"), QStyle::SP_MediaSeekBackward},
        {Next, QStringLiteral("▶"), QStringLiteral("Следующая запись"), QStyle::SP_MediaSeekForward},
        {Last, QStringLiteral("⏭"), QStringLiteral("Последняя запись"), QStyle::SP_MediaSkipForward},
        {Insert, QStringLiteral("+"), QStringLiteral("Добавить запись"), QStyle::SP_FileDialogNewFolder},
        {Delete, QStringLiteral("−"), QStringLiteral("Удалить запись"), QStyle::SP_TrashIcon},
        {Edit, QStringLiteral("✎"), QStringLiteral("Изменить запись"), QStyle::SP_FileDialogDetailedView},
        {Post, QStringLiteral("✔"), QStringLiteral("Сохранить запись"), QStyle::SP_DialogApplyButton},
        {Refresh, QStringLiteral("⟳"), QStringLiteral("Обновить данные"), QStyle::SP_BrowserReload},
    };
    for (const Spec& s : specs) {
        // A skipped button never enters m_buttons, so updateButtons does not meet it.
        if (s.id == Insert && !withInsert)
            continue;
        auto* b = new QToolButton(this);
        b->setIcon(standardIcon(s.icon));
        b->setIconSize(QSize(24, 24));
        b->setText(s.text);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setToolTip(s.accessible);
        // The table's title lets a screen reader tell the navigators of different tables apart;
        // the tooltip does without it.
        b->setAccessibleName(s.accessible + QStringLiteral(": ") + tableTitle);
        b->setMinimumSize(48, 36);
        b->setAutoRaise(false);
        layout->addWidget(b);
        m_buttons.insert(s.id, b);
        // The id is copied into the lambda, because s refers into specs, which is gone once the
        // constructor returns.
        connect(b, &QToolButton::clicked, this, [this, id = s.id] { press(id); });
    }
    layout->addStretch(1);
    connect(&m_query, &store::Query::stateChanged, this, &NavigatorBar::updateButtons);
    connect(&m_query, &store::Query::currentRowChanged, this, &NavigatorBar::updateButtons);
    // Sets the first state, since no signal of the query has reached the bar yet.
    updateButtons();
}

void NavigatorBar::press(Button b)
{
    runGuarded(m_dialogs, [&] {
        switch (b) {
        case First:
            m_query.first();
            break;
        case Prior:
            m_query.prior();
            break;
        case Next:
            m_query.next();
            break;
        case Last:
            m_query.last();
            break;
        case Insert:
            m_query.insert();
            break;
        case Delete:
            // Checked before the question, so an empty table asks nothing. The return leaves just
            // the lambda: updateButtons below still runs.
            if (m_query.recordCount() == 0)
                return;
            if (m_dialogs.confirm(QStringLiteral("Удалить запись?")))
                m_query.remove();
            break;
        case Edit:
            m_query.edit();
            break;
        case Post:
            m_query.post();
            break;
        case Refresh:
            m_query.refresh();
            break;
        }
    });
    // Also reached after a reported failure or a declined deletion, so the buttons match whatever
    // state the query was left in.
    updateButtons();
}

void NavigatorBar::updateButtons()
{
    // Tested first in the conditions below, so state, recordCount, bof and eof are not asked of a
    // closed query.
    const bool open = m_query.isOpen();
    const bool editing = open && (m_query.state() == store::Query::State::Edit ||
                                  m_query.state() == store::Query::State::Insert);
    const bool hasRows = open && m_query.recordCount() > 0;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        // Insert, Edit and Refresh keep this value through the default case: an open query is
        // enough for them, even one without rows.
        bool enabled = open;
        switch (it.key()) {
        case First:
        case Prior:
            // With no rows First and Prior are off whatever bof returns; Next and Last treat eof
            // the same way.
            enabled = hasRows && !m_query.bof();
            break;
        case Next:
        case Last:
            enabled = hasRows && !m_query.eof();
            break;
        case Delete:
            enabled = hasRows;
            break;
        case Post:
            // Post is on just while a row is being edited or inserted, so browsing leaves it off.
            enabled = editing;
            break;
        default:
            break;
        }
        it.value()->setEnabled(enabled);
    }
}

} // namespace velentor::app
