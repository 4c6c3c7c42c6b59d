#pragma once

#include "analysis/labkind.h"
#include "pagekit.h"

#include <QWidget>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;

namespace velentor::store {
class Query;
}

namespace velentor::app {

class DataGrid;
class LabChartPage;
class NavigatorBar;
class RangeFlags;

// The table page of one laboratory kind: filters, navigator and grid. The behaviour the kinds share is written here
// once; each kind's page (labkindpages.h) gives it the handler names the program uses.
class LabTablePage : public QWidget
{
    Q_OBJECT
public:
    LabTablePage(analysis::LabKind kind, store::Query& query, store::Query& lookup, const PageContext& context,
                 QWidget* parent);

    // Builds the controls; the chart page and the two menu items are the ones the filter shows.
    void build(int groupNumber, LabChartPage* chartPage, QAction* pictureItem, QAction* exportItem);

    const analysis::LabKind& kind() const { return m_kind; }
    store::Query& query() const { return m_query; }
    DataGrid* grid() const { return m_grid; }
    QLabel* countLabel() const { return m_count; }
    QComboBox* personPicker() const { return m_person; }
    QComboBox* indicatorPicker() const { return m_indicator; }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    // The grid's out-of-range flags; their ranges are read again on each filter run and after connecting.
    RangeFlags* rangeFlags() const { return m_flags; }
    QPushButton* newExaminationButton() const { return m_newExamination; }

    // ---- the shared behaviour
    // The person picker's change: date check, person or indicator view, chart, reference values, count, chart and
    // menu items. Refusals show their box and stop with a silent abort.
    void filterAndChart();
    // The indicator's line and flags drawn from the rows the query holds, the axes fitted to them.
    void chartRows(const QString& indicator);
    // Brings the whole table back; pickers, dates, chart and reference boxes stay as they are.
    void resetFilter();
    // One press of the find button.
    void findIndicator();
    void dateIntoRow();
    void widenColumns();
    void postEdit();
    // Opens the form for a new examination; once saved, the page shows it for its person.
    void newExamination();

protected:
    struct Handlers
    {
        std::function<void()> personChange, refresh, reset, find, dateInto, widen, editingDone;
    };
    // Each kind's page wires its named handlers to the controls.
    virtual void connectHandlers() = 0;
    void connectKindHandlers(const Handlers& handlers);

private:
    void lookupReferenceValues(const QString& indicator);
    // Who a row added in the grid belongs to: the person of the view, or nobody for the whole table.
    void newRowsFor(const QString& person);
    // After a row reached the table or left it: the count and the flags show it at once.
    void followPost();

    analysis::LabKind m_kind;
    store::Query& m_query;
    store::Query& m_lookup;
    PageContext m_context;
    LabChartPage* m_chartPage = nullptr;
    QAction* m_pictureItem = nullptr;
    QAction* m_exportItem = nullptr;
    QLabel* m_count = nullptr;
    QComboBox* m_sex = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_find = nullptr;
    QComboBox* m_indicator = nullptr;
    QComboBox* m_person = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QToolButton* m_refresh = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_dateInto = nullptr;
    QToolButton* m_widen = nullptr;
    QPushButton* m_newExamination = nullptr;
    NavigatorBar* m_navigator = nullptr;
    DataGrid* m_grid = nullptr;
    RangeFlags* m_flags = nullptr;
    // Where the find button's walk stands once it has moved past the last item (the picker then shows nothing).
    int m_searchPastEnd = -1;
};

} // namespace velentor::app
