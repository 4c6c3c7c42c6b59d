#include "examinationentry.h"

#include "app/datagrid.h"
#include "app/examinationform.h"
#include "app/guard.h"
#include "store/query.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeySequence>
#include <QPushButton>

namespace velentor::app {

QKeySequence newExaminationShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::Key_N);
}

namespace {

// A button's shortcut shows the press for a moment before it clicks; this one clicks at once, as the form is what
// the user waits for.
class ClickAtOnce : public QObject
{
public:
    explicit ClickAtOnce(QAbstractButton* button) : QObject(button), m_button(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button || event->type() != QEvent::Shortcut || !m_button->isEnabled())
            return false;
        m_button->setFocus(Qt::ShortcutFocusReason);
        m_button->click();
        return true;
    }

private:
    QAbstractButton* m_button;
};

} // namespace

QPushButton* makeNewExaminationButton(const QString& name, const QString& kindCaption, QWidget* parent)
{
    QPushButton* b = makeButton(name, QStringLiteral("Новое обследование…"),
                                kindCaption + QStringLiteral(": новое обследование"), parent);
    // A button's shortcut works only while the button is in sight, so each analysis page's own button answers it.
    b->setShortcut(newExaminationShortcut());
    new ClickAtOnce(b);
    b->setToolTip(QStringLiteral("Ввести новое обследование в форме (%1)")
                      .arg(newExaminationShortcut().toString(QKeySequence::NativeText)));
    return b;
}

namespace {

// An edit the grid holds unsaved is saved first: the page's view is reloaded after the form saves.
void saveGridEdit(const ExaminationEntry& entry)
{
    if (!entry.grid->commitOpenEditor())
        abortSilently(); // said, and back in its cell to be mended
    store::Query& q = entry.query;
    if (!q.isOpen())
        return;
    if (q.state() == store::Query::State::Insert && !q.isModified())
        q.cancel();
    else if (q.state() == store::Query::State::Edit || q.state() == store::Query::State::Insert)
        q.post();
}

} // namespace

void showSavedExamination(const ExaminationEntry& entry, const SavedExamination& saved)
{
    QComboBox* picker = entry.personPicker;
    int index = picker->findText(saved.person, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        picker->addItem(saved.person);
        index = picker->count() - 1;
    }
    picker->setCurrentIndex(index);
    // The page runs its filter when a different person is picked; this one is picked now.
    picker->setProperty("lastPicked", index + 1);
    if (saved.date < entry.fromDate->date())
        entry.fromDate->setDate(saved.date);
    if (saved.date > entry.toDate->date())
        entry.toDate->setDate(saved.date);
    entry.filterAndChart();
    const int row = entry.query.isOpen() ? entry.query.rowOfId(saved.rowid) : -1;
    if (row >= 0)
        entry.query.setRecNo(row + 1);
    entry.grid->setFocus(Qt::OtherFocusReason);
}

void openExaminationForm(const ExaminationEntry& entry, QWidget* window)
{
    saveGridEdit(entry);
    QStringList persons;
    for (int i = 0; i < entry.personPicker->count(); ++i)
        persons << entry.personPicker->itemText(i);
    const QString person = entry.personPicker->currentIndex() < 0 ? QString() : entry.personPicker->currentText();
    store::Query& query = entry.query;
    store::Connection& connection = entry.context.connection;
    const QString table = entry.table;
    const QString wholeSql = entry.wholeTableSql;
    // The page's whole-table view answers without reading the file again.
    const auto atHand = [&query, wholeSql](const QString& name) -> std::optional<analysis::PersonExaminations> {
        if (query.isOpen() && query.sql() == wholeSql && query.state() == store::Query::State::Browse)
            return analysis::personExaminationsIn(query, name);
        return std::nullopt;
    };
    ExaminationFormSetup setup{entry.context.dialogs,
                               connection,
                               entry.table,
                               entry.kindName,
                               persons,
                               person,
                               entry.context.now().date(),
                               [atHand, &connection, table](const QString& name) {
                                   if (std::optional<analysis::PersonExaminations> known = atHand(name))
                                       return std::move(*known);
                                   return analysis::readPersonExaminations(connection, table, name);
                               },
                               atHand,
                               [entry](const SavedExamination& saved) { showSavedExamination(entry, saved); }};
    auto* form = new ExaminationForm(std::move(setup), window);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setModal(true);
    form->show();
    form->activateWindow();
}

} // namespace velentor::app
