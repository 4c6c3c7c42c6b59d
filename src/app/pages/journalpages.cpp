// The journal pages: medications, doctor visits, neoplasms and their volume chart.
#include "journalpages.h"

#include "app/charts.h"
#include "app/datagrid.h"
#include "app/guard.h"
#include "app/navigatorbar.h"
#include "app/numberspinbox.h"
#include "entrypanel.h"
#include "journals/journals.h"
#include "journals/journaltext.h"
#include "store/query.h"

#include <QChart>
#include <QChartView>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velentor::app {

namespace {

// A stored text of several lines (CR LF between them) as an editor shows it.
QString editorLines(QString stored)
{
    // The pair must go first: replacing lone CRs first would make two line feeds of one CR LF. In
    // this order "a\r\nb\rc" becomes "a\nb\nc", three lines with no blank one between them.
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    stored.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return stored;
}

// The click handlers compare this with the text journals::enterRow returns, and release the panel
// on an exact match. The two wordings must stay identical, or an entered text would go on holding
// the panel.
const QString kEntered = QStringLiteral("Введено.");

} // namespace

// ---- medications

MedicationsPage::MedicationsPage(store::Query& query, const PageContext& context, QWidget* parent)
    : QWidget(parent), m_query(query), m_context(context)
{
}

// The constructor leaves the widget pointers null, so the handlers and grid() are of use after
// this has run. Widgets come first, then the button connections, then the follower, whose fill
// function writes into the fields made here.
void MedicationsPage::build()
{
    auto* layout = new QVBoxLayout(scrollingBody(this));
    layout->setContentsMargins(2, 2, 2, 2);
    GroupBoxЛек = makeControlPanel(QStringLiteral("GroupBoxЛек"), this);
    auto* v = new QVBoxLayout(GroupBoxЛек);
    const QFont normal = sized(font(), 16);
    EditНазвание = makeLineEdit(QStringLiteral("EditНазвание"), QStringLiteral("Лекарство: название"), GroupBoxЛек);
    designedWidth(EditНазвание, 1085);
    EditНазвание->setFont(normal);
    MemoОписание = new QPlainTextEdit(GroupBoxЛек);
    MemoОписание->setObjectName(QStringLiteral("MemoОписание"));
    MemoОписание->setAccessibleName(QStringLiteral("Лекарство: описание"));
    MemoОписание->setFixedHeight(112);
    designedWidth(MemoОписание, 1084);
    MemoОписание->setFont(normal);
    v->addLayout(captioned(QStringLiteral("Название:"), EditНазвание, GroupBoxЛек));
    v->addLayout(captioned(QStringLiteral("Описание:"), MemoОписание, GroupBoxЛек));
    // The row brings the search box and both buttons ready made; the page keeps pointers to them
    // because the handlers and connections below need them.
    const EntryRow row = makeEntryRow(QStringLiteral("PanelДек"), QStringLiteral("Поиск"), QStringLiteral("Button3"),
                                      QStringLiteral("ButtonВвести"), QStringLiteral("Лекарства"), GroupBoxЛек);
    PanelДек = row.panel;
    Поиск = row.findBox;
    Button3 = row.findButton;
    ButtonВвести = row.addButton;
    PanelДек->setFont(normal);
    v->addWidget(PanelДек);
    NavigatorЛек = new NavigatorBar(m_query, m_context.dialogs, QStringLiteral("NavigatorЛек"),
                                    QStringLiteral("лекарства"), true, GroupBoxЛек);
    v->addWidget(NavigatorЛек);
    layout->addWidget(GroupBoxЛек);
    ТабЛек = new DataGrid(m_query, m_context.dialogs, QStringLiteral("ТабЛек"), this);
    ТабЛек->setAccessibleName(QStringLiteral("Таблица приёма лекарств"));
    // The stretch of 1 gives the spare height to the grid, while the control panel above is added
    // without one.
    layout->addWidget(ТабЛек, 1);
    // The inner lambda takes handler by value, since it runs on a later click, when this call's
    // arguments are gone. The handler is called through runPageHandler rather than directly, as
    // are the other pages' buttons.
    const auto click = [this](QToolButton* button, void (MedicationsPage::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { runPageHandler(m_context, [&] { (this->*handler)(); }); });
    };
    click(ButtonВвести, &MedicationsPage::ButtonВвестиClick);
    click(Button3, &MedicationsPage::Button3Click);
    // The follower is a child of the page and is deleted with it. Creating it fills nothing: the
    // fields are first set when the query next reports a change of row or state.
    m_panel = new EntryPanelFollower(
        m_query,
        [this](store::Query& q) {
            EditНазвание->setText(q.fieldByName(QStringLiteral("Название")).asString());
            MemoОписание->setPlainText(editorLines(q.fieldByName(QStringLiteral("Описание")).asString()));
        },
        this);
    // Both entry fields are watched, but not the search box, so text typed for a search does not
    // stop the panel from following the rows.
    m_panel->watch(EditНазвание);
    m_panel->watch(MemoОписание);
}

// Adds a new row from the panel; the row the panel was filled from is not the target. Selecting a
// row, changing its description and entering it therefore gives a second row with the same name.
void MedicationsPage::ButtonВвестиClick()
{
    const QString name = EditНазвание->text();
    // The name is required and the description is not. The check is for zero length, so a name of
    // spaces passes; the handler stops here before the query is touched.
    if (name.isEmpty()) {
        m_context.dialogs.information(QStringLiteral("Поле Название пусто."));
        abortSilently();
    }
    // toPlainText() separates lines with LF, and the text passes through storedLines before it
    // reaches the field; editorLines() handles the way back. It is copied out before enterRow
    // works on the query, whose signals can make the follower refill the fields.
    const QString description = journals::storedLines(MemoОписание->toPlainText());
    const QString said = journals::enterRow(
        m_query,
        [&](store::Query& q) {
            q.fieldByName(QStringLiteral("Название")).setAsString(name);
            q.fieldByName(QStringLiteral("Описание")).setAsString(description);
        },
        m_context.now(), QStringLiteral("Не удалось подключиться.\r"));
    m_context.dialogs.information(said);
    // With another result the typed mark stays, so the user's text is kept in the panel for a
    // second try instead of being replaced by the current row.
    if (said == kEntered)
        m_panel->entered();
    m_context.layoutTables();
}

void MedicationsPage::Button3Click()
{
    // Moves among the rows the query already holds. When the current row changes, the follower
    // shows it in the panel, unless typed text is waiting there. The result of locate is not
    // reported to the user.
    m_query.locate(QStringLiteral("Название"), Поиск->text());
}

// ---- doctor visits

VisitsPage::VisitsPage(store::Query& query, const PageContext& context, QWidget* parent)
    : QWidget(parent), m_query(query), m_context(context)
{
}

// Follows the same order as MedicationsPage::build(), with a single entry field: widgets, button
// connections, then the follower that fills and watches the field.
void VisitsPage::build()
{
    auto* layout = new QVBoxLayout(scrollingBody(this));
    layout->setContentsMargins(2, 2, 2, 2);
    GroupBox8 = makeControlPanel(QStringLiteral("GroupBox8"), this);
    auto* v = new QVBoxLayout(GroupBox8);
    const QFont normal = sized(font(), 16);
    MemoПохВрач = new QPlainTextEdit(GroupBox8);
    MemoПохВрач->setObjectName(QStringLiteral("MemoПохВрач"));
    MemoПохВрач->setAccessibleName(QStringLiteral("Поход к врачу: описание"));
    MemoПохВрач->setFixedHeight(92);
    designedWidth(MemoПохВрач, 1237);
    MemoПохВрач->setFont(normal);
    v->addLayout(captioned(QStringLiteral("Описание:"), MemoПохВрач, GroupBox8));
    const EntryRow row = makeEntryRow(QStringLiteral("PanelПохВрач"), QStringLiteral("EditНайтиПохВрач"),
                                      QStringLiteral("ButtonНайтиПохВрач"), QStringLiteral("ButtonВвестиПохВрач"),
                                      QStringLiteral("Походы к врачам"), GroupBox8);
    PanelПохВрач = row.panel;
    EditНайтиПохВрач = row.findBox;
    ButtonНайтиПохВрач = row.findButton;
    ButtonВвестиПохВрач = row.addButton;
    PanelПохВрач->setFont(normal);
    v->addWidget(PanelПохВрач);
    NavigatorПохВрач = new NavigatorBar(m_query, m_context.dialogs, QStringLiteral("NavigatorПохВрач"),
                                        QStringLiteral("походы к врачам"), false, GroupBox8);
    v->addWidget(NavigatorПохВрач);
    layout->addWidget(GroupBox8);
    ТабПохВрач = new DataGrid(m_query, m_context.dialogs, QStringLiteral("ТабПохВрач"), this);
    ТабПохВрач->setAccessibleName(QStringLiteral("Таблица походов к врачам"));
    layout->addWidget(ТабПохВрач, 1);
    const auto click = [this](QToolButton* button, void (VisitsPage::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { runPageHandler(m_context, [&] { (this->*handler)(); }); });
    };
    click(ButtonВвестиПохВрач, &VisitsPage::ButtonВвестиПохВрачClick);
    click(ButtonНайтиПохВрач, &VisitsPage::ButtonНайтиПохВрачClick);
    // Fills the description from the current row's column; editorLines() turns the stored line
    // ends into those the editor uses.
    m_panel = new EntryPanelFollower(
        m_query,
        [this](store::Query& q) {
            MemoПохВрач->setPlainText(editorLines(q.fieldByName(QStringLiteral("Событие")).asString()));
        },
        this);
    m_panel->watch(MemoПохВрач);
}

// The emptiness check is made on the text as it will be stored, after storedLines, so what is
// tested and what is saved are the same string.
void VisitsPage::ButtonВвестиПохВрачClick()
{
    const QString event = journals::storedLines(MemoПохВрач->toPlainText());
    if (event.isEmpty()) {
        m_context.dialogs.information(QStringLiteral("Вы ничего не написали."));
        abortSilently();
    }
    // The lambda sets the page's one column; the time comes from the context's clock. The last
    // argument is this page's own wording for a failure, and the returned text is shown whatever
    // the outcome.
    const QString said = journals::enterRow(
        m_query, [&](store::Query& q) { q.fieldByName(QStringLiteral("Событие")).setAsString(event); }, m_context.now(),
        QStringLiteral("Не удалось ввести.\r"));
    m_context.dialogs.information(said);
    if (said == kEntered)
        m_panel->entered();
    m_context.layoutTables();
}

void VisitsPage::ButtonНайтиПохВрачClick()
{
    const QString typed = EditНайтиПохВрач->text();
    // An empty search is refused before findContaining is called, so the rows on view stay as they
    // are.
    if (typed.isEmpty()) {
        m_context.dialogs.information(QStringLiteral("Вы ничего не написали."));
        abortSilently();
    }
    // Unlike the medications search, this one is given the table and column names along with the
    // query, and the tables are laid out again afterwards.
    journals::findContaining(m_query, QStringLiteral("Таб_ПоходыВрач"), QStringLiteral("Событие"), typed);
    m_context.layoutTables();
}

// ---- neoplasms

NeoplasmsPage::NeoplasmsPage(store::Query& query, const PageContext& context, NeoplasmChartPage& chartPage,
                             QWidget* parent)
    : QWidget(parent), m_query(query), m_context(context), m_chartPage(chartPage)
{
}

// Has three entry fields where the other journals have one or two, and the follower fills and
// watches all three. The search row's box stays outside the follower.
void NeoplasmsPage::build()
{
    auto* layout = new QVBoxLayout(scrollingBody(this));
    layout->setContentsMargins(2, 2, 2, 2);
    GroupBoxНО = makeControlPanel(QStringLiteral("GroupBoxНО"), this);
    auto* v = new QVBoxLayout(GroupBoxНО);
    const QFont normal = sized(font(), 16);
    ListBoxНО = new QListWidget(GroupBoxНО);
    ListBoxНО->setObjectName(QStringLiteral("ListBoxНО"));
    ListBoxНО->addItems({QStringLiteral("Где:"), QString(), QString(), QStringLiteral("Размеры:"), QString(), QString(),
                         QStringLiteral("Объём")});
    ListBoxНО->hide(); // its items are the captions of the three inputs below
    EditГде = makeLineEdit(QStringLiteral("EditГде"), QStringLiteral("Новообразование: где"), GroupBoxНО);
    designedWidth(EditГде, 1248);
    EditРазмеры = makeLineEdit(QStringLiteral("EditРазмеры"), QStringLiteral("Новообразование: размеры"), GroupBoxНО);
    EditРазмеры->setFixedWidth(175);
    NBoxОбём = new NumberSpinBox(GroupBoxНО);
    NBoxОбём->setObjectName(QStringLiteral("NBoxОбём"));
    NBoxОбём->setAccessibleName(QStringLiteral("Новообразование: объём"));
    NBoxОбём->setDecimals(2);
    // Realistic volumes (cm³ or ml) reach far beyond 100.
    NBoxОбём->setRange(0, 100000);
    NBoxОбём->setValue(0);
    NBoxОбём->setFixedWidth(161);
    // The list's type is spelled out because the three pointers have different types, from which a
    // plain braced list could not deduce one.
    for (QWidget* w : std::initializer_list<QWidget*>{EditГде, EditРазмеры, NBoxОбём})
        w->setFont(normal);
    v->addLayout(captioned(QStringLiteral("Где:"), EditГде, GroupBoxНО));
    v->addLayout(captioned(QStringLiteral("Размеры:"), EditРазмеры, GroupBoxНО));
    v->addLayout(captioned(QStringLiteral("Объём"), NBoxОбём, GroupBoxНО));
    const EntryRow row =
        makeEntryRow(QStringLiteral("Panel1"), QStringLiteral("EditНайтиНО"), QStringLiteral("НайтиНО"),
                     QStringLiteral("ВвестиНО"), QStringLiteral("Новообразования"), GroupBoxНО);
    Panel1 = row.panel;
    EditНайтиНО = row.findBox;
    НайтиНО = row.findButton;
    ВвестиНО = row.addButton;
    Panel1->setFont(normal);
    v->addWidget(Panel1);
    NavigatorНовообразования = new NavigatorBar(m_query, m_context.dialogs, QStringLiteral("NavigatorНовообразования"),
                                                QStringLiteral("новообразования"), false, GroupBoxНО);
    v->addWidget(NavigatorНовообразования);
    layout->addWidget(GroupBoxНО);
    ТабНовообразования = new DataGrid(m_query, m_context.dialogs, QStringLiteral("ТабНовообразования"), this);
    ТабНовообразования->setAccessibleName(QStringLiteral("Таблица новообразований"));
    // 331 high on the designed window, the rest of the page on a larger one; lower on a laptop screen, so that the
    // page needs no scrolling at 1280 × 720.
    ТабНовообразования->setMinimumHeight(200);
    layout->addWidget(ТабНовообразования, 1);
    const auto click = [this](QToolButton* button, void (NeoplasmsPage::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { runPageHandler(m_context, [&] { (this->*handler)(); }); });
    };
    click(ВвестиНО, &NeoplasmsPage::ВвестиНОClick);
    click(НайтиНО, &NeoplasmsPage::НайтиНОClick);
    m_panel = new EntryPanelFollower(
        m_query,
        [this](store::Query& q) {
            EditГде->setText(q.fieldByName(QStringLiteral("Где")).asString());
            EditРазмеры->setText(q.fieldByName(QStringLiteral("Размеры")).asString());
            // setValue() rounds to the two decimals and clamps to the range set above: a stored
            // 12.346 shows as 12.35, and 250000 as 100000. Entering the panel then stores the
            // value shown.
            NBoxОбём->setValue(q.fieldByName(QStringLiteral("Объём")).asFloat());
        },
        this);
    m_panel->watch(EditГде);
    m_panel->watch(EditРазмеры);
    m_panel->watch(NBoxОбём);
}

// Checks the place, then the volume, and touches the query after both have passed. Sizes may be
// left empty and the volume may stay 0.
void NeoplasmsPage::ВвестиНОClick()
{
    const QString place = EditГде->text();
    if (place.isEmpty()) {
        m_context.dialogs.information(QStringLiteral("Вы ничего не написали в поле Где."));
        abortSilently();
    }
    // A volume still being typed counts as entered; one that is no number is refused rather than replaced.
    QString typedVolume = NBoxОбём->text();
    // validate() takes the text and the cursor position by reference and may change them, hence
    // the copy of the text and a cursor of no further use. An unfinished number (Intermediate) is
    // refused just like an invalid one.
    int cursor = 0;
    if (NBoxОбём->validate(typedVolume, cursor) != QValidator::Acceptable) {
        m_context.dialogs.information(
            QStringLiteral("В поле Объём не число: «%1».\rВведите объём цифрами, например 99,5.")
                .arg(NBoxОбём->text()));
        abortSilently();
    }
    // Brings value() in line with the text on display. A click on a tool button does not by
    // default take the focus from the box, so its editing may not be finished yet.
    NBoxОбём->interpretText();
    const QString sizes = EditРазмеры->text();
    const double volume = NBoxОбём->value();
    const QString said = journals::enterRow(
        m_query,
        [&](store::Query& q) {
            q.fieldByName(QStringLiteral("Где")).setAsString(place);
            q.fieldByName(QStringLiteral("Размеры")).setAsString(sizes);
            q.fieldByName(QStringLiteral("Объём")).setAsFloat(volume);
        },
        m_context.now(), QStringLiteral("Не удалось ввести.\r"));
    m_context.dialogs.information(said);
    // Releasing the panel matters for all three fields at once: the next fill replaces place,
    // sizes and volume together with those of the current row.
    if (said == kEntered)
        m_panel->entered();
    m_context.layoutTables();
}

// One search serves two pages: the grid here and the chart page both take their rows from m_query.
// The closing message tells where to look, as the chart is on another tab.
void NeoplasmsPage::НайтиНОClick()
{
    const QString typed = EditНайтиНО->text();
    if (typed.isEmpty()) {
        m_context.dialogs.information(QStringLiteral("Вы ничего не написали в поиске."));
        abortSilently();
    }
    journals::findContaining(m_query, QStringLiteral("Таб_Новообразования"), QStringLiteral("Где"), typed);
    m_context.layoutTables();
    // Must come after the search, because both the chart's title and its points are read from the
    // rows the query holds at this moment.
    m_chartPage.chartVolumes(m_query);
    // The tabs named as they are captioned.
    m_context.dialogs.information(
        QStringLiteral("График загружен.\rСмотрите его на закладках Кровь->Графики->Новообразования и увеличения."));
}

NeoplasmChartPage::NeoplasmChartPage(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
}

// Makes an empty chart with one line; the points come later from chartVolumes() or
// chartAllVolumes(), which also show the view.
void NeoplasmChartPage::build()
{
    auto* chartLayout = new QVBoxLayout(this);
    chartLayout->setContentsMargins(2, 2, 2, 2);
    ГрафикНО = makeDateChart(QStringLiteral("ГрафикНО"), QStringLiteral("График объёма новообразований"), this,
                             QStringLiteral("Введите на странице «Новообразования или увеличения», где искать, и "
                                            "нажмите «Найти»"));
    SeriesНО =
        addLineSeries(ГрафикНО, QStringLiteral("SeriesНО"), QStringLiteral("Объём"), QColor(0x00, 0x9D, 0xFF), false);
    setDataSeries(ГрафикНО, SeriesНО);
    ГрафикНО->chart()->legend()->setVisible(false);
    chartLayout->addWidget(ГрафикНО);
    // The chart stays hidden until it is drawn: by a search, or with every finding when the tab is first opened.
    ГрафикНО->hide();
}

void NeoplasmChartPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A search made before the tab was opened has set m_charted, and its chart is kept. While the
    // connection is closed the flag stays false, so a later showing tries again.
    if (!m_charted && m_context.connection.isOpen())
        runPageHandler(m_context, [this] { chartAllVolumes(); });
}

void NeoplasmChartPage::chartAllVolumes()
{
    // Once: a file without the table says so when the tab is first opened, not at every opening.
    m_charted = true;
    // A query of its own, so that the journal's grid keeps its rows and its current row.
    store::Query all(m_context.connection, QStringLiteral("QueryНОВсе"));
    // Sorted by date, so that the line runs forward in time instead of in the order the rows were
    // entered.
    all.addSql(QStringLiteral("SELECT * FROM Таб_Новообразования ORDER BY Дата"));
    all.open();
    // Works when the scope ends, so it is declared before the title and points are set and sees
    // them finished. If open() throws, this is not reached and the chart stays hidden.
    const DescribeOnExit describe{ГрафикНО, SeriesНО};
    setChartTitle(ГрафикНО, journals::allVolumesChartTitle());
    // replace() swaps the whole set of points in one step. They are copied into the series, so the
    // local query may go at the end of the method.
    SeriesНО->replace(journals::volumePoints(all));
    rescaleAxes(ГрафикНО);
    ГрафикНО->show();
}

void NeoplasmChartPage::chartVolumes(store::Query& findings)
{
    // Set here too, so that opening the tab for the first time after a search does not replace the
    // found rows with the whole table.
    m_charted = true;
    const DescribeOnExit describe{ГрафикНО, SeriesНО};
    // The old line goes first: should reading the title or the points fail, the previous search's
    // volumes are not left on the chart.
    SeriesНО->clear();
    setChartTitle(ГрафикНО, journals::volumeChartTitle(findings));
    SeriesНО->replace(journals::volumePoints(findings));
    // The axes are fitted to the points, so this has to follow replace().
    rescaleAxes(ГрафикНО);
    // If the tab is not in sight, this just lifts the hide() made in build(), and the chart
    // appears when the tab is opened.
    ГрафикНО->show();
}

} // namespace velentor::app
