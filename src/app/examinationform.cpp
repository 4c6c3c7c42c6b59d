/*
 * Builds the dialog for entering one examination and keeps its rows in step with the person, the
 * date, the sex and the filter. The constructor creates the widgets first and arranges them
 * afterwards, because arranging also filters and writes to the notice label. m_rows stays in the
 * table's order once built, while m_order holds the listed positions as indices into it. A new
 * person passes through personEdited() to knowledgeOf(), arrangeList() and updateNorms(); typing
 * in a value field updates just its own row. Rearranging moves the same widgets about, so typed
 * values survive a change of person.
 */
#include "examinationform.h"

#include "dialogservice.h"
#include "guard.h"
#include "pages/pagekit.h"
#include "store/connection.h"
#include "store/storeerror.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace velentor::app {

namespace {

// Compared exactly with the setup's table. A match turns on the site headings and leaves out the
// reference ranges and the list of left lines.
const QString kDensitometryTable = QStringLiteral("Таб_Ден");

// What the flag beside a value says when the column cannot take it.
QString refusedFlag(store::FieldType type)
{
    // Types other than Integer and Date fall through to the general wording for a number below the
    // switch.
    switch (type) {
    case store::FieldType::Integer:
        return QStringLiteral("нужно целое число");
    case store::FieldType::Date:
        return QStringLiteral("нужна дата");
    default:
        break;
    }
    return QStringLiteral("нужно число");
}

QColor refusedColour()
{
    return QColor(0xB0, 0x00, 0x00);
}

} // namespace

// m_densitometry is worked out from m_setup and not from the setup argument, which has been moved
// from by then. This relies on m_setup being declared before m_densitometry in the class.
ExaminationForm::ExaminationForm(ExaminationFormSetup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)), m_densitometry(m_setup.table == kDensitometryTable)
{
    setObjectName(QStringLiteral("ФормаОбследования"));
    setWindowTitle(QStringLiteral("Новое обследование — ") + m_setup.kindName);
    setAccessibleName(windowTitle());
    if (!m_densitometry)
        m_ranges = analysis::ReferenceRanges::forAnalysisTable(m_setup.connection, m_setup.table);
    buildHeader();
    buildList();

    // An exact, case-sensitive match selects the list entry; otherwise findText() gives -1 and the
    // name goes in as free text. Neither way emits activated or editingFinished, so personEdited()
    // does not run from here.
    const int picked =
        m_setup.person.isEmpty() ? -1 : m_name->findText(m_setup.person, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (picked >= 0)
        m_name->setCurrentIndex(picked);
    else
        m_name->setEditText(m_setup.person);
    const QString person = analysis::readPersonName(m_name->currentText(), m_setup.persons).name;
    std::optional<analysis::PersonExaminations> atHand;
    // examinationsAtHand may be left unset, hence the test before the call. An empty answer means
    // that the person's examinations have to be read later.
    if (!person.isEmpty() && m_setup.examinationsAtHand)
        atHand = m_setup.examinationsAtHand(person);
    if (atHand) {
        m_known = std::move(*atHand);
        // Set before personEdited(), so that knowledgeOf() finds m_known loaded for this person
        // and does not call examinationsOf.
        m_knowledgeLoaded = true;
        personEdited();
    } else {
        // Until the person's own are read: the panel of the examination entered last, the lab's usual one.
        m_known = analysis::lastEnteredExamination(m_setup.connection, m_setup.table);
        arrangeList();
        // With no person there is nothing to read, so the form counts as ready at once. Otherwise
        // the first paint picks this flag up.
        m_loadPending = !person.isEmpty();
    }
    updateNorms();
    resize(920, 620);
}

void ExaminationForm::paintEvent(QPaintEvent* event)
{
    // The base class paints first. The two flags then let a single load be queued, however many
    // paints follow, since m_loadQueued is never reset.
    QDialog::paintEvent(event);
    if (!m_loadPending || m_loadQueued)
        return;
    // The form is on screen: now the person's examinations are read from the file.
    m_loadQueued = true;
    // A zero timer runs once control is back in the event loop, so a slow read does not hold up
    // the painting. Passing this as the context drops the call if the form is destroyed first. The
    // flag is tested again inside because the user may have finished editing the name meanwhile,
    // and personEdited() clears it.
    QTimer::singleShot(0, this, [this] {
        if (m_loadPending)
            runGuarded(m_setup.dialogs, [this] { personEdited(); });
        m_loadPending = false;
    });
}

void ExaminationForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The starting focus is set on the first show only; a form hidden and shown again keeps the
    // focus where the user left it.
    if (m_shown)
        return;
    m_shown = true;
    // A person already picked: the date is what changes from one examination to the next.
    QWidget* start = m_name->currentText().trimmed().isEmpty() ? static_cast<QWidget*>(m_name) : m_date;
    start->setFocus(Qt::OtherFocusReason);
    m_date->selectAll();
}

void ExaminationForm::buildHeader()
{
    auto* outer = new QVBoxLayout(this);
    auto* head = new QGridLayout();
    outer->addLayout(head);

    m_name = makeCombo(QStringLiteral("ИмяОбследования"), QStringLiteral("Имя"), QString(), this);
    // Must come before the uses of lineEdit() and completer() below: a combo box has neither until
    // it is editable.
    m_name->setEditable(true);
    // Without this, Enter on a new name would add it to the list of persons.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    for (const QString& p : std::as_const(m_setup.persons))
        if (!p.trimmed().isEmpty())
            m_name->addItem(p);
    m_name->setCurrentIndex(-1);
    m_name->setMinimumWidth(260);
    // A list to pick from while typing; the text stays what was typed until an entry is picked.
    m_name->completer()->setCompletionMode(QCompleter::PopupCompletion);
    m_name->completer()->setFilterMode(Qt::MatchContains);
    m_name->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_name->lineEdit()->setAccessibleName(QStringLiteral("Имя"));
    m_name->lineEdit()->installEventFilter(this);
    // Picking an entry and leaving the field can both report the same name. The second call ends
    // early in personEdited(), as the list is already arranged for that person.
    connect(m_name, &QComboBox::activated, this, [this] { runGuarded(m_setup.dialogs, [this] { personEdited(); }); });
    connect(m_name->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { runGuarded(m_setup.dialogs, [this] { personEdited(); }); });

    m_date = makeLineEdit(QStringLiteral("ДатаОбследования"), QStringLiteral("Дата обследования"), this,
                          analysis::dateText(m_setup.today));
    m_date->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    m_date->setFixedWidth(130);
    m_date->installEventFilter(this);
    connect(m_date, &QLineEdit::editingFinished, this, [this] { dateEdited(); });

    m_sex = makeCombo(QStringLiteral("ПолОбследования"), QStringLiteral("Пол"), QString(), this);
    m_sex->addItems({QStringLiteral("м"), QStringLiteral("ж")});
    m_sex->setCurrentIndex(-1);
    m_sex->installEventFilter(this);
    // Connected after the items are added and the index is set to -1, since updateNorms() needs
    // m_normHeading, which buildList() creates later.
    connect(m_sex, &QComboBox::currentIndexChanged, this, [this] { updateNorms(); });

    m_filter = makeLineEdit(QStringLiteral("ФильтрПоказателей"), QStringLiteral("Найти показатель"), this);
    m_filter->setPlaceholderText(QStringLiteral("часть названия показателя"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);
    connect(m_filter, &QLineEdit::textChanged, this, [this] { applyFilter(); });

    // The buddy makes the '&' letter in the caption a shortcut that moves the focus to the field.
    const auto caption = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    head->addWidget(caption(QStringLiteral("&Имя:"), m_name), 0, 0);
    head->addWidget(m_name, 0, 1);
    head->addWidget(caption(QStringLiteral("&Дата:"), m_date), 0, 2);
    head->addWidget(m_date, 0, 3);
    head->addWidget(caption(QStringLiteral("&Пол:"), m_sex), 0, 4);
    head->addWidget(m_sex, 0, 5);
    head->addWidget(caption(QStringLiteral("&Найти показатель:"), m_filter), 1, 0);
    head->addWidget(m_filter, 1, 1, 1, 5);
    head->setColumnStretch(6, 1);
    buildSheetControls(head);
}

void ExaminationForm::buildList()
{
    // The cast holds because buildHeader() installed a QVBoxLayout on the form, so buildHeader()
    // has to run first.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("СписокПоказателей"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setAccessibleName(QStringLiteral("Показатели"));
    // The fields inside take the focus, not the list around them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_body = new QWidget(m_scroll);
    m_grid = new QGridLayout(m_body);
    m_grid->setVerticalSpacing(2);
    m_grid->setColumnStretch(3, 1);
    m_scroll->setWidget(m_body);
    outer->addWidget(m_scroll, 1);

    // Kept outside m_headings, whose labels arrangeList() deletes and makes anew; this one is
    // placed in the grid again each time.
    m_normHeading = new QLabel(QStringLiteral("Норма"), m_body);
    const QList<analysis::IndicatorColumn> columns = analysis::indicatorColumns(m_setup.connection, m_setup.table);
    m_rows.reserve(columns.size());
    for (const analysis::IndicatorColumn& c : columns) {
        IndicatorRow row;
        row.column = c;
        if (m_densitometry)
            row.site = analysis::densitometrySite(c.name);
        // The label names its field for a screen reader; an '&' in a column's name is no shortcut.
        row.name = new QLabel(QString(c.name).replace(QLatin1Char('&'), QLatin1String("&&")), m_body);
        // The row's widgets are created here without a place in the grid; arrangeList() gives them
        // one.
        row.value = new QLineEdit(m_body);
        row.value->setObjectName(QStringLiteral("Значение_") + c.name);
        row.value->setAccessibleName(c.name);
        row.value->setFixedWidth(130);
        row.value->installEventFilter(this);
        row.name->setBuddy(row.value);
        row.norm = new QLabel(m_body);
        row.flag = new QLabel(m_body);
        // The handler captures the row's index and not a reference to the local row, which is
        // copied into m_rows and then goes out of scope. The index stays right because m_rows is
        // not reordered; just m_order changes.
        const auto index = m_rows.size();
        connect(row.value, &QLineEdit::textChanged, this, [this, index] { updateRow(m_rows[index]); });
        m_rows.append(row);
    }

    if (!m_densitometry)
        buildLeftLines(outer);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("СообщениеФормы"));
    m_notice->setWordWrap(true);
    outer->addWidget(m_notice);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_save = makeButton(QStringLiteral("СохранитьОбследование"), QStringLiteral("Сохранить"),
                        QStringLiteral("Сохранить"), this);
    m_save->setToolTip(QStringLiteral("Сохранить обследование (Ctrl+S)"));
    m_cancel =
        makeButton(QStringLiteral("ОтменаОбследования"), QStringLiteral("Отмена"), QStringLiteral("Отмена"), this);
    // Enter in a field moves to the next one; it never saves by itself.
    for (QPushButton* b : {m_save, m_cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        // With the default behaviour switched off, Enter on a focused button is turned into a
        // click by eventFilter().
        b->installEventFilter(this);
    }
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, [this] { save(); });
}

void ExaminationForm::arrangeList()
{
    m_arrangedFor = m_known.person.isNull() ? QStringLiteral("") : m_known.person;
    // takeAt() hands over the layout item, which has to be deleted here, but leaves its widget
    // alone. That is what keeps the value fields and their text.
    while (QLayoutItem* item = m_grid->takeAt(0))
        delete item; // the widgets stay, each placed again below
    for (const Heading& h : std::as_const(m_headings))
        delete h.label;
    m_headings.clear();

    QList<analysis::IndicatorColumn> columns;
    // Maps a column name back to its index in m_rows. QHash::value() gives 0 for a name it lacks,
    // which would list row 0 twice, so both orderings below must return names of this table's
    // columns only.
    QHash<QString, int> indexOf;
    for (int i = 0; i < m_rows.size(); ++i) {
        columns << m_rows[i].column;
        indexOf.insert(m_rows[i].column.name, i);
    }
    // Becomes the number of leading rows that belong to the panel, and so the position where the
    // other indicators begin. At 0 no group headings are made.
    int first = 0;
    m_order.clear();
    if (usesPanel()) {
        for (const QString& name : panelOrderedIndicators(&first))
            m_order << indexOf.value(name);
    } else {
        for (const analysis::IndicatorColumn& c : analysis::panelFirst(columns, m_known.panel, &first))
            m_order << indexOf.value(c.name);
    }

    int gridRow = 0;
    for (const auto& [text, column] : {std::pair{QStringLiteral("Показатель"), 0}, {QStringLiteral("Значение"), 1}}) {
        auto* l = new QLabel(text, m_body);
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
        m_grid->addWidget(l, gridRow, column);
        // The two column captions span the whole list, so applyFilter() hides them just when no
        // row is left.
        m_headings.append({l, 0, static_cast<int>(m_order.size())});
    }
    m_grid->addWidget(m_normHeading, gridRow, 2);
    ++gridRow;
    // The panel's heading covers the panel, the others' the rest; a site's heading its rows up to the next heading.
    const qsizetype fixedHeadings = m_headings.size();
    // Adds a heading above position from and closes the site headings still open there. With 10
    // rows and first = 4, the panel's heading covers [0, 4) and the second group's [4, 10). A site
    // heading made at 0 starts as [0, 10) and is cut to [0, 2) when the next one is added at 2.
    const auto heading = [&](const QString& text, int from, bool major) {
        auto* l = new QLabel(text, m_body);
        l->setStyleSheet(major ? QStringLiteral("font-weight: bold; margin-top: 6px")
                               : QStringLiteral("font-style: italic; margin-top: 4px"));
        m_grid->addWidget(l, gridRow++, 0, 1, 4);
        const int end = !major         ? static_cast<int>(m_order.size())
                        : from < first ? first
                                       : static_cast<int>(m_order.size());
        for (qsizetype h = fixedHeadings; h < m_headings.size(); ++h)
            if (!m_headings[h].major && m_headings[h].end > from)
                m_headings[h].end = from;
        m_headings.append({l, from, end, major});
    };
    QString site;
    for (int k = 0; k < m_order.size(); ++k) {
        const IndicatorRow& row = m_rows[m_order[k]];
        if (k == 0 && first > 0)
            heading(usesPanel() ? panelHeading()
                    : m_known.panelDate.isValid() ? QStringLiteral("Показатели последнего обследования (%1)")
                                                        .arg(analysis::dateText(m_known.panelDate))
                                                  : QStringLiteral("Показатели последнего обследования"),
                    k, true);
        if (k == first && first > 0)
            heading(QStringLiteral("Другие показатели"), k, true);
        // A site's heading is repeated where a group starts, even if the site has not changed. The
        // k == 0 test is needed too: site starts out empty, so a first row without a site would
        // otherwise get no heading.
        if (m_densitometry && (k == 0 || k == first || row.site != site))
            heading(row.site.isEmpty() ? QStringLiteral("Общие измерения") : row.site, k, false);
        site = row.site;
        m_grid->addWidget(row.name, gridRow, 0);
        m_grid->addWidget(row.value, gridRow, 1);
        m_grid->addWidget(row.norm, gridRow, 2);
        m_grid->addWidget(row.flag, gridRow, 3);
        ++gridRow;
    }
    m_grid->setRowStretch(gridRow, 1);

    // The tab chain has to be rebuilt with the list, otherwise Tab would still follow the former
    // order. Each value field is linked after the one listed before it, starting from the filter
    // and ending at the two buttons.
    QWidget* previous = m_filter;
    setTabOrder(m_name, m_date);
    setTabOrder(m_date, m_sex);
    setTabOrder(m_sex, m_filter);
    for (int k : std::as_const(m_order)) {
        setTabOrder(previous, m_rows[k].value);
        previous = m_rows[k].value;
    }
    setTabOrder(previous, m_save);
    setTabOrder(m_save, m_cancel);
    // Visibility is worked out by list position and the heading labels are new, so the current
    // filter is applied afresh.
    applyFilter();
}

void ExaminationForm::applyFilter()
{
    const QString filter = m_filter->text();
    // Indexed by position in m_order, as are the headings' ranges. A heading for [4, 10) is shown
    // if at least one of shown[4] to shown[9] is true.
    QList<bool> shown(m_order.size(), false);
    int count = 0;
    for (int k = 0; k < m_order.size(); ++k) {
        IndicatorRow& row = m_rows[m_order[k]];
        shown[k] = analysis::matchesFilter(filter, row.column.name, row.site);
        count += shown[k] ? 1 : 0;
        for (QWidget* w : std::initializer_list<QWidget*>{row.name, row.value, row.norm, row.flag})
            w->setVisible(shown[k]);
    }
    for (const Heading& h : std::as_const(m_headings)) {
        bool any = false;
        for (int k = h.first; k < h.end && !any; ++k)
            any = shown[k];
        h.label->setVisible(any);
    }
    // The notice label is shared with other messages. The method recognises its own by the opening
    // words and clears just that, so rewording the message means changing both places.
    if (!filter.trimmed().isEmpty() && count == 0)
        say(QStringLiteral("Нет показателя, в названии которого есть «%1».").arg(filter.trimmed()));
    else if (m_notice->text().startsWith(QStringLiteral("Нет показателя")))
        say(QString());
}

QString ExaminationForm::sexText() const
{
    // No choice gives an empty string, which updateNorms() shows as a request to pick the sex and
    // saveChecked() refuses.
    return m_sex->currentIndex() < 0 ? QString() : m_sex->currentText();
}

void ExaminationForm::updateRow(IndicatorRow& row)
{
    // Reads the text once and derives the norm, the flag, the colours and the accessible
    // description from it. A refused value is not judged against the range; its flag says what
    // type is needed, while the tooltip carries the fuller problem text.
    const analysis::ValueReading reading = analysis::readValue(row.column, row.value->text());
    const QString norm = analysis::normText(m_ranges, m_setup.table, row.column.name, sexText());
    row.norm->setText(norm);
    QStringList description;
    if (!norm.isEmpty())
        description << QStringLiteral("норма: ") + norm;
    QString flag;
    QColor colour;
    if (reading.isRefused()) {
        flag = refusedFlag(row.column.type);
        colour = refusedColour();
        description << QStringLiteral("нельзя сохранить: ") + reading.problem;
    } else {
        const analysis::RangeJudgement j =
            analysis::judgeReading(m_ranges, m_setup.table, row.column.name, sexText(), reading);
        if (j.isFlagged()) {
            flag = j.toolTip;
            colour = analysis::flagColour(j.flag);
            description << j.toolTip;
        }
    }
    row.flag->setText(flag);
    // Starts from the body's palette each time, so a row whose value is no longer flagged returns
    // to the normal colour. Text colours the line edit and WindowText the label.
    QPalette palette = m_body->palette();
    if (colour.isValid()) {
        palette.setColor(QPalette::Text, colour);
        palette.setColor(QPalette::WindowText, colour);
    }
    row.value->setPalette(palette);
    row.flag->setPalette(palette);
    row.value->setToolTip(reading.isRefused() ? reading.problem : flag);
    row.value->setAccessibleDescription(description.join(QStringLiteral("; ")));
}

void ExaminationForm::updateNorms()
{
    if (m_densitometry)
        m_normHeading->setText(QStringLiteral("Норма"));
    else
        m_normHeading->setText(sexText().isEmpty() ? QStringLiteral("Норма (выберите пол)")
                                                   : QStringLiteral("Норма для пола «%1»").arg(sexText()));
    // The norm and the judgement depend on the sex, so a change of it touches each row, including
    // those the filter hides.
    for (IndicatorRow& row : m_rows)
        updateRow(row);
}

void ExaminationForm::say(const QString& text)
{
    m_notice->setText(text);
    m_notice->setAccessibleName(text);
}

analysis::PersonExaminations& ExaminationForm::knowledgeOf(const QString& person)
{
    // Holds one person at a time; asking for another replaces m_known, and with it what an earlier
    // returned reference shows. Until m_knowledgeLoaded is set, m_known holds just the last
    // entered examination of the table and must not be taken for the person's own. If
    // examinationsOf throws, both members keep their former state.
    if (!m_knowledgeLoaded || m_known.person != person) {
        m_known = m_setup.examinationsOf(person);
        m_knowledgeLoaded = true;
    }
    return m_known;
}

void ExaminationForm::personEdited()
{
    const analysis::NameReading name = analysis::readPersonName(m_name->currentText(), m_setup.persons);
    if (name.trimmed) {
        // The trimmed name is written back so that the field shows the name that will be used.
        m_name->setEditText(name.name);
        say(QStringLiteral("Пробелы в начале и в конце имени убраны: «%1».").arg(name.name));
    }
    // Cleared before the read: a load still waiting in the timer then has nothing left to do.
    m_loadPending = false;
    // Returning here for the person already shown keeps a sex the user has changed by hand. It
    // relies on the data from examinationsOf carrying the requested name in person, as
    // arrangeList() copies m_arrangedFor from there; otherwise leaving the field would rebuild the
    // list each time.
    if (name.name.isEmpty() || name.name == m_arrangedFor)
        return;
    const analysis::PersonExaminations& known = knowledgeOf(name.name);
    if (known.hasLatest) {
        const analysis::Sex sex = analysis::sexOf(known.latestSex);
        // The indices follow the order in which buildHeader() adds the items: 0 is «м», 1 is «ж».
        // An unknown sex leaves the present choice alone.
        if (sex != analysis::Sex::Unknown)
            m_sex->setCurrentIndex(sex == analysis::Sex::Man ? 0 : 1);
    }
    arrangeList();
    updateNorms();
}

void ExaminationForm::dateEdited()
{
    // A refused date stays as typed, so that the user can correct it. An accepted one is rewritten
    // in the form's own notation; setText() does not emit editingFinished, so this does not call
    // itself again.
    const analysis::DateReading d = analysis::readExaminationDate(m_date->text(), m_setup.today);
    switch (d.state) {
    case analysis::DateReading::State::Refused:
        say(d.message);
        return;
    case analysis::DateReading::State::Unusual:
        // The message may have several parts separated by '\r'. Just the first goes into the
        // notice; saveChecked() uses the whole text for its question.
        say(d.message.section(QLatin1Char('\r'), 0, 0) +
            QStringLiteral(" Проверьте дату: при сохранении будет вопрос."));
        break;
    case analysis::DateReading::State::Ok:
        // The notice for an unusual date contains «дату», so this fragment finds it and a
        // corrected date removes it.
        if (m_notice->text().contains(QStringLiteral("дат")))
            say(QString());
        break;
    }
    m_date->setText(analysis::dateText(d.date));
}

void ExaminationForm::focusNextValue(QWidget* from)
{
    // Stays -1 when from is null or not a value field, so the search starts at the first listed
    // row. That is how the filter field enters the list.
    qsizetype at = -1;
    for (qsizetype k = 0; k < m_order.size(); ++k)
        if (m_rows[m_order[k]].value == from)
            at = k;
    for (qsizetype k = at + 1; k < m_order.size(); ++k) {
        QLineEdit* next = m_rows[m_order[k]].value;
        // Skips rows hidden by the filter. Visibility is taken relative to m_body, so it does not
        // depend on the form being on screen.
        if (next->isVisibleTo(m_body)) {
            next->setFocus(Qt::TabFocusReason);
            next->selectAll();
            m_scroll->ensureWidgetVisible(next);
            return;
        }
    }
    // Reached after the last visible field, or at once when the filter leaves none.
    m_save->setFocus(Qt::TabFocusReason);
}

bool ExaminationForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the keypad arrives with KeypadModifier, which is masked out so that both keys work
    // alike. Enter with Ctrl, Shift or Alt is not treated as a move.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        if (!enter)
            return false;
        button->click();
        return true;
    }
    if (watched == m_filter && (enter || key->key() == Qt::Key_Down)) {
        // Enter or Down in the filter goes to the first indicator still shown, so a value can be
        // found and typed without the mouse.
        focusNextValue(nullptr);
        return true;
    }
    if (!enter)
        return false;
    if (watched == m_name->lineEdit() || watched == m_date || watched == m_sex) {
        // Returning true keeps Enter from the field itself. The focus change is then what ends the
        // editing and emits editingFinished for the name and the date.
        focusNextChild();
        return true;
    }
    // Value fields are recognised by their parent: they are the line edits created directly on
    // m_body.
    if (qobject_cast<QLineEdit*>(watched) && static_cast<QWidget*>(watched)->parentWidget() == m_body) {
        focusNextValue(static_cast<QWidget*>(watched));
        return true;
    }
    return false;
}

QLineEdit* ExaminationForm::valueField(const QString& indicator) const
{
    for (const IndicatorRow& row : m_rows)
        if (row.column.name == indicator)
            return row.value;
    return nullptr;
}

QStringList ExaminationForm::listedIndicators() const
{
    QStringList names;
    for (int k : m_order)
        names << m_rows[k].column.name;
    return names;
}

QStringList ExaminationForm::shownIndicators() const
{
    QStringList names;
    // Tested against m_body, so the answer follows the filter even before the form is shown.
    for (int k : m_order)
        if (m_rows[k].value->isVisibleTo(m_body))
            names << m_rows[k].column.name;
    return names;
}

} // namespace velentor::app
