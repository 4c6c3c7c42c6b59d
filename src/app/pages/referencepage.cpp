/*
 * Lays out a widen button above a grid and wires both to handlers that a derived page supplies.
 * The derived page first says which kind of click widens, then build() creates the controls and
 * calls connectHandlers(), from which connectKindHandlers() can attach the actions. The grid and
 * postEdit() work on the same query.
 */
#include "referencepage.h"

#include "app/datagrid.h"
#include "app/doubleclickbutton.h"
#include "app/icons.h"
#include "store/query.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace velentor::app {

// Nothing is built here, because build() calls pure virtual methods that a derived class can
// answer only once it is constructed. Until build() has run, grid() returns null.
ReferencePage::ReferencePage(analysis::LabKind kind, store::Query& query, const PageContext& context, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)), m_query(query), m_context(context)
{
}

void ReferencePage::build()
{
    const QString k = m_kind.name;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_widen = widensOnDoubleClick() ? new DoubleClickButton(this) : new QToolButton(this);
    m_widen->setObjectName(QStringLiteral("РасширПолеТаблРеф") + k);
    m_widen->setAccessibleName(k + QStringLiteral(": расширить колонки референсных значений"));
    m_widen->setToolTip(QStringLiteral("Расширить колонку таблицы"));
    m_widen->setIcon(standardIcon(QStyle::SP_ArrowForward));
    m_widen->setFixedSize(40, 40);
    m_widen->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_widen);
    m_grid = new DataGrid(m_query, m_context.dialogs, QStringLiteral("ТаблРефЗнач") + k, this);
    m_grid->setAccessibleName(QStringLiteral("Референсные значения ") + k);
    layout->addWidget(m_grid, 1);
    // This comes last because the handlers are attached to the button and the grid, which must
    // both exist by then.
    connectHandlers();
}

void ReferencePage::connectKindHandlers(const Handlers& h)
{
    const auto guarded = [this](const std::function<void()>& handler) {
        // The handler is copied into the slot, so the Handlers object may be a temporary that is
        // gone before the first click.
        return [this, handler] { runPageHandler(m_context, handler); };
    };
    if (auto* twice = qobject_cast<DoubleClickButton*>(m_widen))
        connect(twice, &DoubleClickButton::doubleClicked, this, guarded(h.widen));
    else
        connect(m_widen, &QToolButton::clicked, this, guarded(h.widen));
    m_grid->setPostOnEdit(h.editingDone);
}

void ReferencePage::widenColumns()
{
    m_grid->widenAllColumns();
}

void ReferencePage::postEdit()
{
    m_query.post();
}

} // namespace velentor::app
