/*
 * Builds the dialog in which a report's person, period, sections and extra charts are chosen, and
 * collects the choices into a report::ReportRequest. The constructor fills the widgets from the
 * defaults; from then on the widgets hold the choices, and request() reads them anew on each call.
 * The two period buttons only set the date fields, and the section boxes switch the OK button
 * through updateOk(). No report is written here: OK just accepts the dialog.
 */
#include "reportdialog.h"

#include "pages/pagekit.h"
#include "report/rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velentor::app {

namespace {
// The indicators an item of the chart list asks for: one, or a densitometry site's T-score columns.
constexpr int kIndicatorRole = Qt::UserRole + 1;
}

ReportDialog::ReportDialog(const ReportDialogDefaults& defaults, QWidget* parent)
    : QDialog(parent), m_defaults(defaults)
{
    setObjectName(QStringLiteral("ДиалогОтчётаДляВрача"));
    setWindowTitle(QStringLiteral("Отчёт для врача (PDF)"));
    setAccessibleName(QStringLiteral("Отчёт для врача"));
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout();
    m_person = makeCombo(QStringLiteral("ОтчётЧеловек"), QStringLiteral("Отчёт: человек"), QString(), this);
    m_person->addItems(defaults.persons);
    // indexOf() gives -1 for a person who is not in the list: the first one is picked then, or
    // nothing when the list is empty.
    const qsizetype picked = defaults.persons.indexOf(defaults.person);
    m_person->setCurrentIndex(picked >= 0 ? static_cast<int>(picked) : (defaults.persons.isEmpty() ? -1 : 0));
    m_person->setMinimumWidth(260);
    const auto buddyLabel = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    form->addRow(buddyLabel(QStringLiteral("Человек:"), m_person), m_person);
    m_from = makeDateEdit(QStringLiteral("ОтчётДатаС"), QStringLiteral("Отчёт: дата с"), defaults.from, this);
    m_to = makeDateEdit(QStringLiteral("ОтчётДатаПо"), QStringLiteral("Отчёт: дата по"), defaults.to, this);
    auto* dates = new QHBoxLayout();
    dates->addWidget(m_from);
    dates->addWidget(buddyLabel(QStringLiteral("по"), m_to));
    dates->addWidget(m_to);
    dates->addStretch(1);
    form->addRow(buddyLabel(QStringLiteral("Даты: с"), m_from), dates);
    // The period in one click: the whole history of the person, or back to the last two years.
    auto* periods = new QHBoxLayout();
    m_lastYears = new QPushButton(QStringLiteral("Последние два года"), this);
    m_lastYears->setObjectName(QStringLiteral("ОтчётПоследниеДваГода"));
    m_lastYears->setAccessibleName(QStringLiteral("Отчёт: период — последние два года по сегодня"));
    m_wholeHistory = new QPushButton(QStringLiteral("Вся история"), this);
    m_wholeHistory->setObjectName(QStringLiteral("ОтчётВсяИстория"));
    m_wholeHistory->setAccessibleName(QStringLiteral("Отчёт: период — вся история, с первой записи по сегодня"));
    // Push buttons in a dialog are auto-default, so without this Enter could press one of these
    // and change the period instead of accepting.
    m_wholeHistory->setAutoDefault(false);
    m_lastYears->setAutoDefault(false);
    connect(m_wholeHistory, &QPushButton::clicked, this, &ReportDialog::showWholeHistory);
    connect(m_lastYears, &QPushButton::clicked, this, &ReportDialog::showLastYears);
    periods->addWidget(m_lastYears);
    periods->addWidget(m_wholeHistory);
    periods->addStretch(1);
    form->addRow(QString(), periods);
    layout->addLayout(form);

    auto* sections = new QGroupBox(QStringLiteral("Что включить:"), this);
    sections->setObjectName(QStringLiteral("ОтчётРазделы"));
    auto* sectionLayout = new QVBoxLayout(sections);
    for (const report::ReportSection section : report::allReportSections()) {
        const QString title = report::reportSectionTitle(section);
        auto* box = new QCheckBox(title, sections);
        box->setObjectName(QStringLiteral("ОтчётРаздел_") + report::reportSectionKey(section));
        box->setAccessibleName(QStringLiteral("Отчёт: включить раздел «%1»").arg(title));
        // Checked before the signal is connected: updateOk() uses m_buttons, which is made only
        // further down. The call at the end of the constructor sets the button's first state.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &ReportDialog::updateOk);
        sectionLayout->addWidget(box);
        m_sections.emplace_back(section, box);
    }
    layout->addWidget(sections);

    auto* chartsLabel = new QLabel(QStringLiteral("Графики показателей (рисуются те, что вне нормы при последнем "
                                                  "измерении и измерены за период не меньше 3 раз, не больше 12; "
                                                  "отметьте, какие добавить; денситометрия — по участку):"),
                                   this);
    chartsLabel->setWordWrap(true);
    layout->addWidget(chartsLabel);
    m_charts = new QListWidget(this);
    m_charts->setObjectName(QStringLiteral("ОтчётГрафики"));
    m_charts->setAccessibleName(QStringLiteral("Отчёт: показатели, для которых добавить графики"));
    m_charts->setMinimumHeight(160);
    // A densitometry site is one chart with its T-score columns (YA and AM): one item for them all.
    QHash<QString, QListWidgetItem*> sites;
    // A site's first column makes the item, and later ones only add their names to it. Two columns
    // of one site thus give one line whose role holds both names, while an indicator without a
    // site gets a line of its own.
    for (const auto& [kind, indicator] : defaults.indicators) {
        const QString site = report::tScoreSite(indicator);
        if (!site.isEmpty() && sites.contains(site)) {
            QListWidgetItem* item = sites.value(site);
            // data() returns a copy, so the longer list has to be set back on the item.
            item->setData(kIndicatorRole, item->data(kIndicatorRole).toStringList() << indicator);
            continue;
        }
        const QString text = site.isEmpty() ? kind + QStringLiteral(": ") + indicator
                                            : QStringLiteral("%1: участок «%2» (T-критерий)")
                                                  .arg(kind, report::tScoreSiteText(site));
        auto* item = new QListWidgetItem(text, m_charts);
        item->setData(kIndicatorRole, QStringList{indicator});
        // Without the selectable flag a line can be ticked but not highlighted, so the tick is the
        // only mark of a choice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        if (!site.isEmpty())
            sites.insert(site, item);
    }
    chartsLabel->setBuddy(m_charts);
    layout->addWidget(m_charts, 1);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("ОтчётКнопки"));
    QPushButton* ok = m_buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("Сохранить отчёт…"));
    ok->setAccessibleName(QStringLiteral("Отчёт: выбрать файл и сохранить"));
    QPushButton* cancel = m_buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("Отмена"));
    cancel->setAccessibleName(QStringLiteral("Отчёт: отмена"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
    updateOk();
}

QDate ReportDialog::today() const
{
    // A valid day in the defaults takes the place of the system clock for both period buttons.
    return m_defaults.today.isValid() ? m_defaults.today : QDate::currentDate();
}

void ReportDialog::showWholeHistory()
{
    QDate first;
    // Read only for its person and ticked sections: the earliest record is asked for in those
    // sections, or in all of them when none is ticked.
    const report::ReportRequest r = request();
    if (m_defaults.earliest && !r.person.isEmpty())
        first = m_defaults.earliest(r.person, r.sections.isEmpty() ? report::allReportSections() : r.sections);
    // Asked once, so both ends of the period rest on the same day even if midnight passes in
    // between.
    const QDate last = today();
    // A person without dated records (or with all of them after today) gets today alone.
    m_from->setDate(first.isValid() && first <= last ? first : last);
    m_to->setDate(last);
}

void ReportDialog::showLastYears()
{
    // addYears() falls back to the last day of the month where needed: from 29 February it gives
    // 28 February two years earlier.
    m_from->setDate(today().addYears(-2));
    m_to->setDate(today());
}

// Finds the box made for a section by a plain search; the result is nullptr when there is none, so
// it has to be checked before use.
QCheckBox* ReportDialog::sectionBox(report::ReportSection section) const
{
    for (const auto& [s, box] : m_sections)
        if (s == section)
            return box;
    return nullptr;
}

// OK needs at least one ticked section and at least one person in the list; dates and charts do
// not count. With no persons it stays off whatever is ticked.
void ReportDialog::updateOk()
{
    bool any = false;
    for (const auto& entry : m_sections)
        any = any || entry.second->isChecked();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(any && m_person->count() > 0);
}

report::ReportRequest ReportDialog::request() const
{
    report::ReportRequest r;
    // No current person gives an empty name, which showWholeHistory() checks for before it looks
    // up records.
    r.person = m_person->currentIndex() >= 0 ? m_person->currentText() : QString();
    r.from = m_from->date();
    r.to = m_to->date();
    for (const auto& [section, box] : m_sections)
        if (box->isChecked())
            r.sections << section;
    for (int i = 0; i < m_charts->count(); ++i) {
        const QListWidgetItem* item = m_charts->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        // One item may carry several columns, and a name already taken is skipped, so each is
        // listed once, in the order of the list. Ticking a site with two columns and one plain
        // indicator gives three names.
        for (const QString& indicator : item->data(kIndicatorRole).toStringList())
            if (!r.extraCharts.contains(indicator))
                r.extraCharts << indicator;
    }
    return r;
}

} // namespace velentor::app
