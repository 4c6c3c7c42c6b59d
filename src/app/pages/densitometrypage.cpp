/*
 * Shows one query as an editable table on the first tab and, for a picked indicator, as a chart on
 * the second. The constructor creates no controls, so build has to run before the other methods.
 * Picking a person or pressing refresh leads to ComboBoxИмя_ДенChange, which reads person, dates
 * and indicator, reopens the query to match and, with an indicator, fills the chart from its rows.
 * Resetting reopens the whole table. After each reopening newRowsFor sets what a new row starts
 * with, so that it follows the person in view.
 */
#include "densitometrypage.h"

#include "analysis/densitometry.h"
#include "analysis/filter.h"
#include "analysis/newrow.h"
#include "app/charts.h"
#include "app/datagrid.h"
#include "app/guard.h"
#include "app/navigatorbar.h"
#include "app/rangeflags.h"
#include "examinationentry.h"
#include "store/query.h"

#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velentor::app {

DensitometryPage::DensitometryPage(store::Query& query, const PageContext& context, QWidget* parent)
    : QWidget(parent), m_query(query), m_context(context)
{
}

// The order matters: the grid has to exist before RangeFlags takes its model and before newRowsFor
// sets the required fields on it, and connectHandlers comes last because it connects the controls
// made here.
void DensitometryPage::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    Закладки_денситометрия = makeTabs(QStringLiteral("Закладки_денситометрия"), 20, this);
    outer->addWidget(Закладки_денситометрия);
    Таблицы_ден = addPage(Закладки_денситометрия, QStringLiteral("Таблицы_ден"), QStringLiteral("Таблицы"));
    Графики_ден = addPage(Закладки_денситометрия, QStringLiteral("Графики_ден"), QStringLiteral("Графики"));

    auto* layout = new QVBoxLayout(scrollingBody(Таблицы_ден));
    layout->setContentsMargins(2, 2, 2, 2);
    GroupBox7 = new QGroupBox(QStringLiteral("Данные пола и фильтры:"), Таблицы_ден);
    GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
    GroupBox7->setFont(sized(font(), 18));
    // 121 as designed, taller where the three rows of its controls need it, so none is cut at the bottom.
    GroupBox7->setMinimumHeight(121);
    // Fixed vertically, so spare height goes to the table, which is added with a stretch of 1, and
    // not to this box.
    GroupBox7->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const QFont small = sized(font(), 15);
    ВсегоЗапДен = makeLabel(QStringLiteral("Всего:"), GroupBox7, QStringLiteral("ВсегоЗапДен"));
    Label14 = makeLabel(QStringLiteral("По показателю:"), GroupBox7, QStringLiteral("Label14"));
    ComboBoxПокзатель_Ден =
        makeCombo(QStringLiteral("ComboBoxПокзатель_Ден"), QStringLiteral("Денситометрия: показатель"),
                  QStringLiteral("Выбор пола"), GroupBox7);
    ComboBoxПокзатель_Ден->setFixedWidth(465);
    Label15 = makeLabel(QStringLiteral("По имени:"), GroupBox7, QStringLiteral("Label15"));
    ComboBoxИмя_Ден = makeCombo(QStringLiteral("ComboBoxИмя_Ден"), QStringLiteral("Денситометрия: имя"),
                                QStringLiteral("Выбор пола"), GroupBox7);
    ComboBoxИмя_Ден->setFixedWidth(154);
    DateTimePickerДен_с = makeDateEdit(QStringLiteral("DateTimePickerДен_с"), QStringLiteral("Денситометрия: дата с"),
                                       QDate(2022, 9, 11), GroupBox7);
    // The range starts out as 11.09.2022 up to the day of startMoment.
    DateTimePickerДен_по =
        makeDateEdit(QStringLiteral("DateTimePickerДен_по"), QStringLiteral("Денситометрия: дата по"),
                     m_context.startMoment.date(), GroupBox7);
    DateTimePickerДен_с->setFixedWidth(121);
    DateTimePickerДен_по->setFixedWidth(121);
    ДЕНобновить = makeToolButton(QStringLiteral("ДЕНобновить"), QStringLiteral("Денситометрия: обновить фильтр"),
                                 QStringLiteral("Обновить  при замене анализа"), QStyle::SP_BrowserReload, GroupBox7);
    СброситьФильтрДен = makeButton(QStringLiteral("СброситьФильтрДен"), QStringLiteral("Сбросить фильтр"),
                                   QStringLiteral("Денситометрия: сбросить фильтр"), GroupBox7);
    ВыбДатВТаблДен = makeButton(QStringLiteral("ВыбДатВТаблДен"), QStringLiteral("<-выбор даты в таблицу"),
                                QStringLiteral("Денситометрия: записать дату «по» в текущую строку"), GroupBox7);
    // The box's font of size 18 passes down to its children, so the smaller one is set on the
    // controls one by one; those created later get it where they are made.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ВсегоЗапДен, Label14, ComboBoxПокзатель_Ден, Label15, ComboBoxИмя_Ден,
                                         DateTimePickerДен_с, DateTimePickerДен_по, СброситьФильтрДен, ВыбДатВТаблДен})
        w->setFont(small);
    auto* grid = new QGridLayout(GroupBox7);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->addWidget(ВсегоЗапДен, 0, 0);
    НовоеОбследованиеДен =
        makeNewExaminationButton(QStringLiteral("НовоеОбследованиеДен"), QStringLiteral("Денситометрия"), GroupBox7);
    НовоеОбследованиеДен->setFont(small);
    grid->addWidget(НовоеОбследованиеДен, 0, 1, Qt::AlignLeft);
    grid->addWidget(Label14, 1, 0, Qt::AlignRight);
    grid->addWidget(ComboBoxПокзатель_Ден, 1, 1);
    auto* row = new QHBoxLayout();
    row->addWidget(Label15);
    row->addWidget(ComboBoxИмя_Ден);
    auto* l1 = makeLabel(QStringLiteral("и датам: с"), GroupBox7);
    auto* l2 = makeLabel(QStringLiteral("по"), GroupBox7);
    l1->setFont(small);
    l2->setFont(small);
    // The labels name the controls beside them for a screen reader.
    Label14->setBuddy(ComboBoxПокзатель_Ден);
    Label15->setBuddy(ComboBoxИмя_Ден);
    l1->setBuddy(DateTimePickerДен_с);
    l2->setBuddy(DateTimePickerДен_по);
    row->addWidget(l1);
    row->addWidget(DateTimePickerДен_с);
    row->addWidget(l2);
    row->addWidget(DateTimePickerДен_по);
    row->addWidget(ДЕНобновить);
    row->addWidget(СброситьФильтрДен);
    row->addWidget(ВыбДатВТаблДен);
    row->addStretch(1);
    // The row spans three columns. Column 2 holds nothing else and takes the stretch, so columns 0
    // and 1 do not spread apart when the window widens.
    grid->addLayout(row, 2, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    layout->addWidget(GroupBox7);
    NavigatorДен = new NavigatorBar(m_query, m_context.dialogs, QStringLiteral("NavigatorДен"),
                                    QStringLiteral("таблица денситометрии"), true, Таблицы_ден);
    layout->addWidget(NavigatorДен);
    ТаблицаДен = new DataGrid(m_query, m_context.dialogs, QStringLiteral("ТаблицаДен"), Таблицы_ден);
    ТаблицаДен->setAccessibleName(QStringLiteral("Таблица денситометрии"));
    layout->addWidget(ТаблицаДен, 1);
    // Bound to the model of this grid; the chart later asks the same object for its flagged
    // points.
    m_flags = new RangeFlags(*ТаблицаДен->queryModel(), m_context.connection, m_kind.table);
    // No person is picked yet, so new rows start with an empty name.
    newRowsFor({});
    // The count and the flags follow every row that reaches the table or leaves it.
    const auto followPost = [this] {
        // A closed query has no rows to count, so the label keeps its last count.
        if (!m_query.isOpen())
            return;
        ВсегоЗапДен->setText(analysis::countText(m_query.recordCount()));
        ТаблицаДен->queryModel()->refreshFlags();
    };
    connect(&m_query, &store::Query::rowPosted, this, followPost);
    connect(&m_query, &store::Query::rowRemoveEnd, this, followPost);

    auto* chartLayout = new QVBoxLayout(Графики_ден);
    chartLayout->setContentsMargins(2, 2, 2, 2);
    ГрафДен = makeDateChart(QStringLiteral("ГрафДен"), QStringLiteral("График денситометрии"), Графики_ден);
    SeriesГрафДен =
        addLineSeries(ГрафДен, QStringLiteral("SeriesГрафДен"), QStringLiteral("Показатель"), Qt::blue, false);
    SeriesНорма =
        addLineSeries(ГрафДен, QStringLiteral("SeriesНорма"), QStringLiteral("Норма"), QColor(0x7F, 0xFF, 0x00), true);
    SeriesОстеопения = addLineSeries(ГрафДен, QStringLiteral("SeriesОстеопения"), QStringLiteral("Остеопения"),
                                     QColor(0x00, 0xFF, 0xFF), true);
    SeriesОстеопороз = addLineSeries(ГрафДен, QStringLiteral("SeriesОстеопороз"), QStringLiteral("Остеопороз"),
                                     QColor(0xDC, 0x14, 0x3C), true);
    // Flagged points are series of their own, so they can be cleared and filled apart from the
    // line they lie on.
    ТочкиОстеопении = addFlagMarkers(ГрафДен, QStringLiteral("ТочкиОстеопении"), QStringLiteral("остеопения"),
                                     QColor(0xE0, 0x7A, 0x00));
    ТочкиОстеопороза = addFlagMarkers(ГрафДен, QStringLiteral("ТочкиОстеопороза"), QStringLiteral("остеопороз"),
                                      QColor(0xB0, 0x00, 0x00));
    setDataSeries(ГрафДен, SeriesГрафДен);
    chartLayout->addWidget(ГрафДен);
    connectHandlers();
}

void DensitometryPage::connectHandlers()
{
    // Turns a member function into a slot that runs it through runPageHandler. The slot keeps its
    // own copy of the handler pointer, since it is called long after connectHandlers has returned.
    const auto guarded = [this](void (DensitometryPage::*handler)()) {
        return [this, handler] { runPageHandler(m_context, [&] { (this->*handler)(); }); };
    };
    // Runs when the user picks a different person.
    connect(ComboBoxИмя_Ден, &QComboBox::activated, this, [this](int index) {
        // activated also fires when the present item is picked again, and that is ignored. The
        // index is kept plus one because an unset property reads as 0: the first pick of index 0
        // compares 0 with 1 and goes on, the second compares 1 with 1 and stops.
        if (ComboBoxИмя_Ден->property("lastPicked").toInt() == index + 1)
            return;
        // Stored before the handler runs, so a pick that ends in a warning counts too; the refresh
        // button applies the filter again for the same person.
        ComboBoxИмя_Ден->setProperty("lastPicked", index + 1);
        runPageHandler(m_context, [this] { ComboBoxИмя_ДенChange(); });
    });
    connect(ДЕНобновить, &QToolButton::clicked, this, guarded(&DensitometryPage::ДЕНобновитьClick));
    connect(СброситьФильтрДен, &QPushButton::clicked, this, guarded(&DensitometryPage::СброситьФильтрДенClick));
    connect(ВыбДатВТаблДен, &QPushButton::clicked, this, guarded(&DensitometryPage::ВыбДатВТаблДенClick));
    ТаблицаДен->setPostOnEdit([this] { ТаблицаДенEditingDone(); });
    connect(НовоеОбследованиеДен, &QPushButton::clicked, this, guarded(&DensitometryPage::newExamination));
}

// Applies the filter. The dates and the person are checked before the query is touched, so a
// refused call leaves the table and the chart as they were. An empty indicator gives the person's
// table view; a picked one gives the view of that indicator and redraws the chart.
void DensitometryPage::ComboBoxИмя_ДенChange()
{
    const std::optional<analysis::DayRange> days =
        analysis::dayRange(DateTimePickerДен_с->date(), DateTimePickerДен_по->date());
    if (!days) {
        // abortSilently throws, so nothing below runs after the warning, and days is dereferenced
        // only when it holds a range.
        m_context.dialogs.warning(analysis::toBeforeFromText());
        abortSilently();
    }
    // The index is -1 while no person is picked.
    if (ComboBoxИмя_Ден->currentIndex() < 0) {
        m_context.dialogs.warning(analysis::pickPersonText());
        abortSilently();
    }
    const QString person = ComboBoxИмя_Ден->currentText();
    const QString indicator = pickedIndicator(ComboBoxПокзатель_Ден);

    if (indicator.isEmpty()) {
        analysis::openFiltered(m_query, analysis::personViewColumns(), m_kind.table, person, *days);
        // Follows the opening, so if openFiltered throws, new rows keep the values set for the
        // previous view.
        newRowsFor(person);
        ВсегоЗапДен->setText(analysis::countText(m_query.recordCount()));
        m_context.layoutTables();
    } else {
        // The picked text is to serve as a column name, so it passes through admittedColumn
        // together with the table; the query is built from the name returned, while titles and
        // points use the picked text.
        const QString column = analysis::admittedColumn(m_context.connection, m_kind.table, indicator);
        analysis::openFiltered(m_query, analysis::densitometryIndicatorColumns(column), m_kind.table, person, *days);
        newRowsFor(person);
        ТаблицаДен->setColumnWidthChecked(0, 250);
        ТаблицаДен->setColumnWidthChecked(1, 250);
        ТаблицаДен->fitColumnsToContent();

        // Fits the axes to whatever the chart then holds, also when a step failed half-way.
        struct RescaleOnExit
        {
            QChartView* chart;
            ~RescaleOnExit() { rescaleAxes(chart); }
        } rescale{ГрафДен};
        // Locals are destroyed in reverse order, so this one goes before rescale. Both go when the
        // branch ends or an exception leaves it, after the series have been changed and before the
        // chart is shown.
        const DescribeOnExit describe{ГрафДен, SeriesГрафДен};
        // Emptied before the new points are worked out, so a failure in a later step does not
        // leave the previous person's points under the new title.
        SeriesГрафДен->clear();
        ТочкиОстеопении->clear();
        ТочкиОстеопороза->clear();
        setChartTitle(ГрафДен, analysis::densitometryChartTitle(indicator, person));
        // The points come from the rows the query holds now, so this has to follow openFiltered.
        SeriesГрафДен->replace(analysis::indicatorPoints(m_query, indicator));
        // Splits the flagged points in two: Osteoporosis goes to one list, any other flag to the
        // other. Of three points with one flagged Osteoporosis, one lands in osteoporosis and two
        // in osteopenia.
        QList<QPointF> osteopenia, osteoporosis;
        for (const RangeFlags::FlaggedPoint& p : m_flags->flaggedPoints(indicator))
            (p.flag == analysis::RangeFlag::Osteoporosis ? osteoporosis : osteopenia).append(p.point);
        ТочкиОстеопении->replace(osteopenia);
        ТочкиОстеопороза->replace(osteoporosis);
        SeriesНорма->clear();
        SeriesОстеопения->clear();
        SeriesОстеопороз->clear();
        // The threshold lines are worked out from the same filtered query. They are appended, not
        // replaced, which is why the three series are cleared just above.
        const analysis::TScoreLines lines = analysis::tScoreLines(m_query, indicator);
        SeriesНорма->append(lines.norm);
        SeriesОстеопения->append(lines.osteopenia);
        SeriesОстеопороз->append(lines.osteoporosis);
        ВсегоЗапДен->setText(analysis::countText(m_query.recordCount()));
    }
    ГрафДен->show();
}

// Calls the filter directly, past the repeated-pick check in connectHandlers, so changed dates or
// another indicator take effect for the same person.
void DensitometryPage::ДЕНобновитьClick()
{
    ComboBoxИмя_ДенChange();
}

// Drops the filter from the query and the person from new rows. The pickers keep their values, so
// the refresh button brings the same filter back.
void DensitometryPage::СброситьФильтрДенClick()
{
    analysis::reopenWhole(m_query, m_kind.fullSql);
    newRowsFor({});
    ВсегоЗапДен->setText(analysis::countText(m_query.recordCount()));
    m_context.layoutTables();
}

// Sets how a new row is filled and which fields the grid demands. The function handed to the query
// outlives this call, so it holds its own copy of the person; it asks now() when it runs, so the
// date is that of the moment the values are made, not of the filter.
void DensitometryPage::newRowsFor(const QString& person)
{
    // No sex picker here: the sex comes from the person's own examinations.
    m_query.setNewRowValues([this, person] {
        return analysis::newRowValues(m_context.connection, {m_kind.table, person, {}, m_context.now().date()});
    });
    // An empty person passes false here and a picked one true, so the required columns depend on
    // whether the view already supplies the name.
    ТаблицаДен->queryModel()->setRequiredFields(analysis::requiredColumns(!person.isEmpty()));
}

void DensitometryPage::ВыбДатВТаблДенClick()
{
    // The field is set between edit and post. The picker gives a day without a time, so midnight
    // is added: 05.03.2024 becomes 05.03.2024 00:00.
    m_query.edit();
    m_query.fieldByName(QStringLiteral("Дата")).setAsDateTime(QDateTime(DateTimePickerДен_по->date(), QTime(0, 0)));
    m_query.post();
}

void DensitometryPage::ТаблицаДенEditingDone()
{
    // Posts the row when the grid reports the edit done, without a press of the navigator's
    // button.
    m_query.post();
}

void DensitometryPage::newExamination()
{
    // The braces fill the form's arguments by position, so their order has to stay. The last one
    // lets the form apply this page's filter again; it holds this, so the page has to live as long
    // as the form may call it. window() passes the top-level window, not the page.
    openExaminationForm({m_context, m_kind.table, QStringLiteral("денситометрия"), m_kind.fullSql, m_query, ТаблицаДен,
                         ComboBoxИмя_Ден, DateTimePickerДен_с, DateTimePickerДен_по,
                         [this] { ComboBoxИмя_ДенChange(); }},
                        window());
}

} // namespace velentor::app
