/*
 * Runs the table page of a laboratory kind: it builds the filter controls and grid, opens the
 * query for a person, period and optional indicator, and fills the chart page to match. A filter
 * run checks the input, reopens the query, draws the line, looks up the reference values and lets
 * the chart page decide about its band, in that order, as each step uses what the one before left
 * behind. The grid, count, flags and chart all read the one shared query, while reference lookups
 * use a second one. build() must come before any other call.
 */
#include "labtablepage.h"

#include "analysis/filter.h"
#include "analysis/newrow.h"
#include "analysis/referencevalues.h"
#include "analysis/search.h"
#include "app/charts.h"
#include "app/datagrid.h"
#include "app/guard.h"
#include "app/navigatorbar.h"
#include "app/rangeflags.h"
#include "examinationentry.h"
#include "labchartpage.h"
#include "store/query.h"

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolButton>
#include <QVBoxLayout>

namespace velentor::app {

// Both queries are held by reference and must outlive the page. Nothing is built here, since
// wiring the handlers needs the derived class's connectHandlers().
LabTablePage::LabTablePage(analysis::LabKind kind, store::Query& query, store::Query& lookup,
                           const PageContext& context, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)), m_query(query), m_lookup(lookup), m_context(context)
{
}

// The chart page is only stored here, but filterAndChart uses its chart and series, so its own
// build() has to run before the first filter.
void LabTablePage::build(int groupNumber, LabChartPage* chartPage, QAction* pictureItem, QAction* exportItem)
{
    m_chartPage = chartPage;
    m_pictureItem = pictureItem;
    m_exportItem = exportItem;
    const QString k = m_kind.name;
    auto* pageLayout = new QVBoxLayout(scrollingBody(this));
    pageLayout->setContentsMargins(2, 2, 2, 2);
    auto* group = new QGroupBox(QStringLiteral("Данные пола и фильтры:"), this);
    group->setObjectName(QStringLiteral("GroupBox%1").arg(groupNumber));
    group->setFont(sized(font(), 18));
    // 121 as designed, taller where the three rows of its controls need it, so none is cut at the bottom.
    group->setMinimumHeight(121);
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QFont small = sized(font(), 15);

    m_count = makeLabel(QStringLiteral("Всего:"), group, QStringLiteral("ВсегоЗап") + k);
    m_sex =
        makeCombo(QStringLiteral("ComboBoxПол") + k, k + QStringLiteral(": пол"), QStringLiteral("Выбор пола"), group);
    m_sex->addItems({QStringLiteral("м"), QStringLiteral("ж")});
    m_sex->setCurrentIndex(0);
    m_search = makeLineEdit(QStringLiteral("EditАнализ_") + k, k + QStringLiteral(": поиск показателя"), group,
                            QStringLiteral("наберите для поиска  и нажмите найти->"));
    m_search->setFixedWidth(511);
    m_find =
        makeToolButton(QStringLiteral("ButtonНайти") + k, k + QStringLiteral(": найти показатель"),
                       QStringLiteral("Найти(нажимайте пока не найдёте)"), QStyle::SP_FileDialogContentsView, group);
    m_indicator = makeCombo(QStringLiteral("ComboBoxАнализ_") + k, k + QStringLiteral(": показатель"),
                            k == QStringLiteral("БАК") ? QString() : QStringLiteral("Выбор пола"), group);
    m_indicator->setFixedWidth(511);
    m_person =
        makeCombo(QStringLiteral("ComboBoxИмя_") + k, k + QStringLiteral(": имя"), QStringLiteral("Выбор пола"), group);
    m_person->setFixedWidth(154);
    m_from = makeDateEdit(QStringLiteral("DateTimePicker%1_с").arg(k), k + QStringLiteral(": дата с"),
                          QDate(2022, 9, 11), group);
    // Only the starting value depends on the kind; filterAndChart reads whatever date the control
    // holds when it runs.
    const QDate toStart = k == QStringLiteral("ОАМ") ? QDate(2025, 9, 15) : m_context.startMoment.date();
    m_to = makeDateEdit(QStringLiteral("DateTimePicker%1_по").arg(k), k + QStringLiteral(": дата по"), toStart, group);
    m_from->setFixedWidth(121);
    m_to->setFixedWidth(121);
    m_refresh = makeToolButton(k + QStringLiteral("обновить"), k + QStringLiteral(": обновить фильтр"),
                               QStringLiteral("Обновить  при замене анализа"), QStyle::SP_BrowserReload, group);
    m_reset = makeButton(QStringLiteral("СброситьФильтр") + k, QStringLiteral("Сбросить фильтр"),
                         k + QStringLiteral(": сбросить фильтр"), group);
    m_dateInto = makeButton(QStringLiteral("ВыбДатВТабл") + k, QStringLiteral("<-выбор даты в таблицу"),
                            k + QStringLiteral(": записать дату «по» в текущую строку"), group);
    m_widen = makeToolButton(QStringLiteral("РасширПолеТабл") + k, k + QStringLiteral(": расширить колонки таблицы"),
                             QStringLiteral("Расширить колонку таблицы"), QStyle::SP_ArrowForward, group);
    // The list type is spelled out because the controls have different pointer types, from which
    // no common element type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_count, m_sex, m_search, m_indicator, m_person, m_from, m_to,
                                                      m_reset, m_dateInto})
        w->setFont(small);

    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    grid->addWidget(m_count, 0, 0);
    grid->addWidget(m_search, 0, 2);
    grid->addWidget(m_find, 0, 3);
    m_newExamination = makeNewExaminationButton(QStringLiteral("НовоеОбследование") + k, k, group);
    m_newExamination->setFont(small);
    grid->addWidget(m_newExamination, 0, 4, Qt::AlignLeft);
    grid->addWidget(m_sex, 1, 0);
    auto* byIndicator = makeLabel(QStringLiteral("По анализу:"), group);
    byIndicator->setFont(small);
    byIndicator->setBuddy(m_indicator);
    grid->addWidget(byIndicator, 1, 1, Qt::AlignRight);
    grid->addWidget(m_indicator, 1, 2);
    auto* row2 = new QHBoxLayout();
    // Adds each label to the row as it is made, so the order of the calls below is the order on
    // screen. The label is returned so that its buddy can be set.
    const auto label = [&](const QString& text) {
        auto* l = makeLabel(text, group);
        l->setFont(small);
        row2->addWidget(l);
        return l;
    };
    label(QStringLiteral("По имени:"))->setBuddy(m_person);
    row2->addWidget(m_person);
    label(QStringLiteral("и датам: с"))->setBuddy(m_from);
    row2->addWidget(m_from);
    label(QStringLiteral("по"))->setBuddy(m_to);
    row2->addWidget(m_to);
    row2->addWidget(m_refresh);
    row2->addWidget(m_reset);
    row2->addWidget(m_dateInto);
    row2->addWidget(m_widen);
    row2->addStretch(1);
    // The third row has a layout of its own across all five columns, so its controls need not line
    // up with the columns above. Column 4 takes the spare width.
    grid->addLayout(row2, 2, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    pageLayout->addWidget(group);

    m_navigator = new NavigatorBar(m_query, m_context.dialogs, QStringLiteral("Navigator") + k,
                                   QStringLiteral("таблица ") + k, true, this);
    pageLayout->addWidget(m_navigator);
    m_grid = new DataGrid(m_query, m_context.dialogs, QStringLiteral("DBGТаблица") + k, this);
    m_grid->setAccessibleName(QStringLiteral("Таблица ") + k);
    pageLayout->addWidget(m_grid, 1);
    // Needs the grid's model, so it comes after the grid. newRowsFor next also goes through the
    // grid, and the empty person fits a page that has no filter yet.
    m_flags = new RangeFlags(*m_grid->queryModel(), m_context.connection, m_kind.table);
    newRowsFor({});
    // Tied to the query rather than to a button, so the count and flags follow a post whether it
    // came from an edited cell or from dateIntoRow.
    connect(&m_query, &store::Query::rowPosted, this, [this] { followPost(); });
    connect(&m_query, &store::Query::rowRemoveEnd, this, [this] { followPost(); });
    // Only now do all the controls exist that connectKindHandlers connects to; called earlier it
    // would meet null pointers.
    connectHandlers();
    // Wired here because Handlers has no entry for it: the behaviour needs no name per kind.
    connect(m_newExamination, &QPushButton::clicked, this,
            [this] { runPageHandler(m_context, [this] { newExamination(); }); });
}

void LabTablePage::connectKindHandlers(const Handlers& h)
{
    // Takes tool buttons and push buttons alike by working out the class from the pointer. The
    // handler is copied into the connection, since h usually lives only for the call.
    const auto click = [this](auto* button, const std::function<void()>& handler) {
        connect(button, &std::remove_pointer_t<decltype(button)>::clicked, this,
                [this, handler] { runPageHandler(m_context, handler); });
    };
    // Runs when the user picks a different person.
    connect(m_person, &QComboBox::activated, this, [this, handler = h.personChange](int index) {
        // The activated signal also comes when the current item is picked again, and this drops
        // that case. An unset property reads as 0, so the index is stored plus one: the first pick
        // of item 0 compares 0 with 1 and runs, the second compares 1 with 1 and stops.
        if (m_person->property("lastPicked").toInt() == index + 1)
            return;
        // Stored before the handler runs, so after a refused run picking the same person again
        // does nothing; the refresh button is the way to retry.
        m_person->setProperty("lastPicked", index + 1);
        runPageHandler(m_context, handler);
    });
    click(m_refresh, h.refresh);
    click(m_reset, h.reset);
    click(m_find, h.find);
    click(m_dateInto, h.dateInto);
    click(m_widen, h.widen);
    // The grid runs the post-on-edit handler itself: it says a failed write after the cell's editor has closed.
    m_grid->setPostOnEdit(h.editingDone);
}

namespace {

// Turns the two dates into a range, or shows the warning and aborts when dayRange gives none. The
// dereference at the end relies on abortSilently() not returning.
analysis::DayRange checkedDays(DialogService& dialogs, const QDateEdit* from, const QDateEdit* to)
{
    const std::optional<analysis::DayRange> days = analysis::dayRange(from->date(), to->date());
    if (!days) {
        dialogs.warning(analysis::toBeforeFromText());
        abortSilently();
    }
    return *days;
}

// An index below 0 means nothing is picked. Like checkedDays, it leaves through the abort, so the
// caller goes on only with a name.
QString pickedPerson(DialogService& dialogs, const QComboBox* picker)
{
    if (picker->currentIndex() < 0) {
        dialogs.warning(analysis::pickPersonText());
        abortSilently();
    }
    return picker->currentText();
}

} // namespace

// Dates and person are checked before anything is changed, so a refusal leaves the rows, the count
// and the chart as they were.
void LabTablePage::filterAndChart()
{
    const analysis::DayRange days = checkedDays(m_context.dialogs, m_from, m_to);
    const QString person = pickedPerson(m_context.dialogs, m_person);
    const QString indicator = pickedIndicator(m_indicator);
    QChartView* chart = m_chartPage->chart();
    // The reference table may have been edited since the last run.
    m_flags->reloadRanges();

    // Without an indicator the whole person view is opened. This branch does not touch the chart's
    // series or the reference boxes, so the chart keeps what it last held.
    if (indicator.isEmpty()) {
        analysis::openFiltered(m_query, analysis::personViewColumns(), m_kind.table, person, days);
        newRowsFor(person);
        m_count->setText(analysis::countText(m_query.recordCount()));
        m_context.layoutTables();
    } else {
        // Checked before the query is reopened: if the column is refused, the former rows stay in
        // the grid.
        const QString column = analysis::admittedColumn(m_context.connection, m_kind.table, indicator);
        analysis::openFiltered(m_query, analysis::labIndicatorColumns(column), m_kind.table, person, days);
        // After the query has opened, so a failed opening does not leave new rows assigned to a
        // person whose view never appeared.
        newRowsFor(person);
        for (int c = 0; c < m_kind.wideLeadingColumns; ++c)
            m_grid->setColumnWidthChecked(c, 180);
        m_grid->fitColumnsToContent();

        // Lives to the end of this branch, so its destructor sees the finished chart, and it also
        // runs if a step below throws. The old lines are cleared first so that such a failure
        // cannot leave them under the new title.
        const DescribeOnExit describe{chart, m_chartPage->series()};
        m_chartPage->seriesMax()->clear();
        m_chartPage->seriesMin()->clear();
        m_chartPage->series()->clear();
        m_chartPage->flagMarkers()->clear();
        setChartTitle(chart, analysis::labChartTitle(indicator, person));
        chartRows(indicator);
        setValueUnit(chart, m_flags->ranges().unit(indicator));
        // Has to come before chartedFor, which reads the numbers from the boxes this call fills,
        // and after the query is open, as the current row decides which reference values apply.
        lookupReferenceValues(indicator);
        // The band asked for on this person's indicator stays over the new rows; another pick drops it.
        m_chartPage->chartedFor(person, indicator);
        m_count->setText(analysis::countText(m_query.recordCount()));
    }

    // Reached only when no step above has thrown, so a failed first run leaves the chart hidden
    // and the menu items unchanged.
    chart->show();
    m_pictureItem->setVisible(true);
    m_exportItem->setVisible(true);
}

// Reads all points before changing a series, so when reading fails the line and markers are
// untouched. replace() swaps the whole content, so repeated calls do not pile up points.
void LabTablePage::chartRows(const QString& indicator)
{
    QChartView* chart = m_chartPage->chart();
    QList<QPointF> points;
    try {
        points = analysis::indicatorPoints(m_query, indicator);
    } catch (...) {
        // The axes fit whatever the chart then holds, also when reading the rows failed half-way.
        rescaleAxes(chart);
        throw;
    }
    // The axes first, then one replace: the line's geometry is worked out once, for the final ranges.
    rescaleAxes(chart, points);
    m_chartPage->series()->replace(points);
    QList<QPointF> flagged;
    for (const RangeFlags::FlaggedPoint& p : m_flags->flaggedPoints(indicator))
        flagged.append(p.point);
    m_chartPage->flagMarkers()->replace(flagged);
}

// The current row gives a prefix, and prefix + "min" and prefix + "max" name the two values to
// look up. With an empty prefix nothing is looked up and the boxes keep their texts.
void LabTablePage::lookupReferenceValues(const QString& indicator)
{
    const QString prefix = analysis::referencePrefixOfCurrentRow(m_query);
    if (prefix.isEmpty())
        return;
    // Only admitted columns reach SQL; checking before the first box keeps both boxes as they were on failure.
    analysis::admittedColumn(m_context.connection, m_kind.referenceTable, indicator);
    // Uses m_lookup so that m_query stays open on its rows, which the band still needs afterwards.
    const auto value = [&](const QString& label) {
        return analysis::lookupReferenceValue(m_context.connection, m_kind, m_lookup, indicator, prefix + label);
    };
    m_chartPage->minBox()->setText(value(QStringLiteral("min")));
    m_chartPage->maxBox()->setText(value(QStringLiteral("max")));
}

// Ranges are read again before the rows return, and new rows stop belonging to the person filtered
// for until now.
void LabTablePage::resetFilter()
{
    m_flags->reloadRanges();
    analysis::reopenWhole(m_query, m_kind.fullSql);
    newRowsFor({});
    m_count->setText(analysis::countText(m_query.recordCount()));
    m_context.layoutTables();
}

// The person is fixed when this is called, but sex and date are read each time the query asks for
// the values. A row added after changing the sex picker therefore gets the new choice. The
// required columns depend on whether a person is known.
void LabTablePage::newRowsFor(const QString& person)
{
    m_query.setNewRowValues([this, person] {
        return analysis::newRowValues(m_context.connection,
                                      {m_kind.table, person, m_sex->currentText(), m_context.now().date()});
    });
    m_grid->queryModel()->setRequiredFields(analysis::requiredColumns(!person.isEmpty()));
}

// A closed query has no rows to count, so the label and flags are left alone.
void LabTablePage::followPost()
{
    if (!m_query.isOpen())
        return;
    m_count->setText(analysis::countText(m_query.recordCount()));
    m_grid->queryModel()->refreshFlags();
}

void LabTablePage::findIndicator()
{
    // The walk goes over the indicators only, not over «все показатели».
    const QStringList items = indicatorItems(m_indicator);
    // The number of leading entries that are not indicators. With one such entry and three
    // indicators the offset is 4 - 3 = 1: picker index 0 becomes -1, before the first indicator,
    // and a hit at 0 is shown at picker index 1.
    const int offset = static_cast<int>(m_indicator->count() - items.size());
    // With nothing picked the subtraction would give -2, so it is held at -1. m_searchPastEnd
    // carries the walk's position from one press to the next, as the picker itself cannot show it.
    const int shown = analysis::stepSearch(items, std::max(-1, m_indicator->currentIndex() - offset), m_search->text(),
                                           {m_context.foundBefore, m_searchPastEnd});
    // A negative result empties the picker. No filter is connected to this picker here, so the
    // rows change only with the next filter run, for instance by refresh.
    m_indicator->setCurrentIndex(shown < 0 ? -1 : shown + offset);
}

// Writes the end date, not the start date, at midnight into the current row's Дата column and
// posts at once, without waiting for the user to leave the row.
void LabTablePage::dateIntoRow()
{
    m_query.edit();
    m_query.fieldByName(QStringLiteral("Дата")).setAsDateTime(QDateTime(m_to->date(), QTime(0, 0)));
    m_query.post();
}

void LabTablePage::widenColumns()
{
    m_grid->widenAllColumns();
}

// Reached from the grid through the editingDone entry, so a finished cell edit is written straight
// away.
void LabTablePage::postEdit()
{
    m_query.post();
}

// The form gets the pickers themselves and a callback, not their values. The callback runs
// filterAndChart, which reads the pickers at that moment, so they have to hold the saved person
// and fitting dates before it is called.
void LabTablePage::newExamination()
{
    openExaminationForm({m_context, m_kind.table, m_kind.name, m_kind.fullSql, m_query, m_grid, m_person, m_from, m_to,
                         [this] { filterAndChart(); }},
                        window());
}

} // namespace velentor::app
