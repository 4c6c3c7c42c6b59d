/*
 * Edits a copy of a panel in a dialog and writes it to the database on saving. While the dialog is
 * open, the list widget holds the working order of indicators, and the picker is refilled from
 * whatever the list lacks, so the two together keep an indicator from being added twice. The
 * stored copy changes only after a successful save or delete, and the dialog is then accepted. A
 * store error shows a warning and leaves the dialog open with its entries.
 */
#include "paneleditor.h"

#include "dialogservice.h"
#include "guard.h"
#include "pages/pagekit.h"
#include "store/connection.h"
#include "store/storeerror.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace velentor::app {

PanelEditor::PanelEditor(DialogService& dialogs, store::Connection& connection, labsheet::Panel panel,
                         const QStringList& indicators, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_connection(connection), m_panel(std::move(panel)), m_indicators(indicators)
{
    setObjectName(QStringLiteral("РедакторБланка"));
    // An id above 0 marks a panel already in the database; a new one is titled by its kind, and
    // further down it gets no delete button.
    setWindowTitle(m_panel.id > 0 ? QStringLiteral("Бланк «%1»").arg(m_panel.name)
                                  : QStringLiteral("Новый бланк — %1").arg(m_panel.kind));
    setAccessibleName(windowTitle());
    setWindowModality(Qt::WindowModal);
    auto* outer = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout();
    m_name = makeLineEdit(QStringLiteral("НазваниеБланка"), QStringLiteral("Название бланка"), this, m_panel.name);
    m_name->setPlaceholderText(QStringLiteral("например, %1 — наша лаборатория").arg(m_panel.kind));
    auto* nameCaption = new QLabel(QStringLiteral("&Название:"), this);
    nameCaption->setBuddy(m_name);
    nameRow->addWidget(nameCaption);
    nameRow->addWidget(m_name, 1);
    outer->addLayout(nameRow);

    auto* caption = new QLabel(QStringLiteral("Показатели в порядке бланка:"), this);
    outer->addWidget(caption);
    auto* middle = new QHBoxLayout();
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ПоказателиБланка"));
    m_list->setAccessibleName(QStringLiteral("Показатели бланка по порядку"));
    caption->setBuddy(m_list);
    // Names the kind does not have are left out of the list. Since save() writes what the list
    // shows, such a name also leaves the stored panel at the next save.
    const QSet<QString> known(m_indicators.cbegin(), m_indicators.cend());
    for (const QString& name : std::as_const(m_panel.indicators))
        if (known.contains(name))
            m_list->addItem(name);
    m_list->setCurrentRow(0);
    middle->addWidget(m_list, 1);
    auto* side = new QVBoxLayout();
    const auto sideButton = [&](const QString& name, const QString& text, const QString& accessible,
                                const std::function<void()>& action) {
        QPushButton* b = makeButton(name, text, accessible, this);
        // Qt makes push buttons in a dialog auto-default, so Enter in a text field would press one
        // of them. It is turned off for each button here, so Enter in the name or the picker
        // neither saves nor deletes.
        b->setAutoDefault(false);
        // The action is captured by copy because the parameter is gone by the time of the click.
        connect(b, &QPushButton::clicked, this, [this, action] { runGuarded(m_dialogs, action); });
        side->addWidget(b);
        return b;
    };
    sideButton(QStringLiteral("ВышеВБланке"), QStringLiteral("Выше"), QStringLiteral("Переместить показатель выше"),
               [this] { move(-1); });
    sideButton(QStringLiteral("НижеВБланке"), QStringLiteral("Ниже"), QStringLiteral("Переместить показатель ниже"),
               [this] { move(1); });
    sideButton(QStringLiteral("УбратьИзБланка"), QStringLiteral("Убрать"),
               QStringLiteral("Убрать показатель из бланка"), [this] { removeCurrent(); });
    side->addStretch(1);
    middle->addLayout(side);
    outer->addLayout(middle, 1);

    auto* addRow = new QHBoxLayout();
    m_addChoice = makeCombo(QStringLiteral("ДобавитьВБланк"), QStringLiteral("Показатель, чтобы добавить в бланк"),
                            QString(), this);
    m_addChoice->setEditable(true);
    // The picker is editable for typing a name; without NoInsert, pressing Enter would add the
    // typed text as an entry, and addPicked() would then find it and accept it as an indicator.
    m_addChoice->setInsertPolicy(QComboBox::NoInsert);
    // This must follow the filling of the list, as the picker offers just what the list does not
    // hold.
    refillAddChoice();
    addRow->addWidget(m_addChoice, 1);
    QPushButton* add = makeButton(QStringLiteral("ДобавитьПоказательВБланк"), QStringLiteral("Добавить"),
                                  QStringLiteral("Добавить показатель в конец бланка"), this);
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] { runGuarded(m_dialogs, [this] { addPicked(); }); });
    addRow->addWidget(add);
    outer->addLayout(addRow);

    auto* buttons = new QHBoxLayout();
    if (m_panel.id > 0) {
        QPushButton* remove = makeButton(QStringLiteral("УдалитьБланк"), QStringLiteral("Удалить бланк"),
                                         QStringLiteral("Удалить бланк"), this);
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [this] { runGuarded(m_dialogs, [this] { deletePanel(); }); });
        buttons->addWidget(remove);
    }
    buttons->addStretch(1);
    QPushButton* saveButton = makeButton(QStringLiteral("СохранитьБланк"), QStringLiteral("Сохранить"),
                                         QStringLiteral("Сохранить бланк"), this);
    QPushButton* cancel =
        makeButton(QStringLiteral("ОтменаБланка"), QStringLiteral("Отмена"), QStringLiteral("Отмена"), this);
    saveButton->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, [this] { runGuarded(m_dialogs, [this] { save(); }); });
    // Cancelling needs no undo: the edits so far live in the widgets and m_panel is untouched.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    resize(520, 560);
}

// Gives null when there is no such button, as for «УдалитьБланк» on a new panel.
QPushButton* PanelEditor::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

QStringList PanelEditor::listed() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names << m_list->item(i)->text();
    return names;
}

void PanelEditor::refillAddChoice()
{
    const QStringList inPanel = listed();
    m_addChoice->clear();
    for (const QString& name : std::as_const(m_indicators))
        if (!inPanel.contains(name))
            m_addChoice->addItem(name);
    // Qt selects the first entry added to an empty picker. Resetting to -1 undoes that and clears
    // the edit field, so «Добавить» cannot add an indicator nobody chose.
    m_addChoice->setCurrentIndex(-1);
}

void PanelEditor::addPicked()
{
    const QString typed = m_addChoice->currentText().trimmed();
    // MatchFixedString compares whole texts without regard to case, so «гемоглобин» finds
    // «Гемоглобин». An indicator already in the panel is not in the picker, so it ends in the same
    // warning as an unknown one.
    const int at = m_addChoice->findText(typed, Qt::MatchFixedString);
    if (typed.isEmpty() || at < 0) {
        // The two-argument arg() fills both places in one pass, so a «%2» typed by the user is
        // shown as typed and not replaced by the kind.
        m_dialogs.warning(typed.isEmpty() ? QStringLiteral("Выберите показатель, который добавить в бланк.")
                                          : QStringLiteral("Показателя «%1» нет среди показателей «%2» или он уже "
                                                           "в бланке.")
                                                .arg(typed, m_panel.kind));
        return;
    }
    // The entry's own text is added, not the typed one, so the panel keeps the spelling of the
    // indicator list.
    m_list->addItem(m_addChoice->itemText(at));
    m_list->setCurrentRow(m_list->count() - 1);
    refillAddChoice();
}

void PanelEditor::removeCurrent()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    // The selection stays on the same row, or goes to the new last one. Removing row 2 of three
    // gives min(2, 1) = 1; removing the sole row gives -1, no selection.
    m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    refillAddChoice();
}

void PanelEditor::move(int step)
{
    const int row = m_list->currentRow();
    const int to = row + step;
    // The row is checked apart from the target: with nothing selected, a step of 1 gives -1 + 1 =
    // 0, which looks like a valid target.
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    QListWidgetItem* item = m_list->takeItem(row);
    // The target index needs no correction for the removed item. Moving A down in A, B, C leaves
    // B, C, and inserting at 1 gives B, A, C.
    m_list->insertItem(to, item);
    // The moved item is selected again, so repeated clicks carry the same indicator further.
    m_list->setCurrentRow(to);
}

void PanelEditor::save()
{
    labsheet::Panel panel = m_panel;
    // simplified() trims the ends and reduces inner runs of whitespace to one space, so «  ОАК
    // наша » is saved as «ОАК наша».
    panel.name = m_name->text().simplified();
    panel.indicators = listed();
    try {
        // The id is taken from the result, so a new panel gets its number here. The work is done
        // on a copy, so a failure leaves m_panel as it was for another try.
        panel.id = labsheet::savePanel(m_connection, panel);
    } catch (const store::StoreError& e) {
        m_dialogs.warning(QStringLiteral("Бланк не сохранён.\r%1").arg(e.reason().isEmpty() ? e.message() : e.reason()),
                          e.engineText());
        return;
    }
    m_panel = panel;
    accept();
}

void PanelEditor::deletePanel()
{
    // The question names the panel as it was loaded, not the text now in the name field.
    if (!m_dialogs.confirm(
            QStringLiteral("Удалить бланк «%1»? Записанные обследования не меняются.").arg(m_panel.name)))
        return;
    try {
        labsheet::deletePanel(m_connection, m_panel.id);
    } catch (const store::StoreError& e) {
        m_dialogs.warning(QStringLiteral("Бланк не удалён.\r%1").arg(e.reason().isEmpty() ? e.message() : e.reason()),
                          e.engineText());
        return;
    }
    m_deleted = true;
    // Only the kind is kept. The dialog is accepted just as after a save, so the caller tells the
    // two apart by deleted() or the id of 0.
    m_panel = {0, m_panel.kind, {}, {}};
    accept();
}

} // namespace velentor::app
