#pragma once

#include "analysis/labkind.h"
#include "pagekit.h"

#include <QWidget>

class QToolButton;

namespace velentor::store {
class Query;
}

namespace velentor::app {

class DataGrid;

// The reference values page of one laboratory kind: the widen button and the grid of the reference table.
class ReferencePage : public QWidget
{
    Q_OBJECT
public:
    ReferencePage(analysis::LabKind kind, store::Query& query, const PageContext& context, QWidget* parent);
    void build();

    DataGrid* grid() const { return m_grid; }
    void widenColumns();
    void postEdit();

protected:
    struct Handlers
    {
        std::function<void()> widen, editingDone;
    };
    virtual void connectHandlers() = 0;
    // БАК and ОАК widen on a double click (a single click does nothing), ОАМ on a click.
    virtual bool widensOnDoubleClick() const = 0;
    void connectKindHandlers(const Handlers& handlers);

private:
    analysis::LabKind m_kind;
    store::Query& m_query;
    PageContext m_context;
    QToolButton* m_widen = nullptr;
    DataGrid* m_grid = nullptr;
};

} // namespace velentor::app
