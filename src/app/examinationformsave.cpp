// The form's save: the checks, the questions, the write in one transaction, and the page shown afterwards.
#include "examinationform.h"

#include "dialogservice.h"
#include "guard.h"
#include "store/connection.h"
#include "store/storeerror.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>

namespace velentor::app {

namespace {

// saveChecked() offers these texts as answers and compares the chosen one with them, so each text
// has to stay distinct.
const QString kAddInto = QStringLiteral("Дописать в эту запись");
const QString kNewRow = QStringLiteral("Новая запись");
const QString kBack = QStringLiteral("Вернуться к форме");

} // namespace

bool ExaminationForm::hasTypedValues() const
{
    // Looks at the rows hidden by the filter as well. Blanks alone do not count as typed, nor do
    // the name, the date and the sex.
    for (const IndicatorRow& row : m_rows)
        if (!row.value->text().trimmed().isEmpty())
            return true;
    return false;
}

void ExaminationForm::reject()
{
    // Escape and the window's close button also come through reject(), so they ask the same
    // question as «Отмена». Declining leaves the form open and unchanged.
    if (hasTypedValues() && !m_setup.dialogs.confirm(QStringLiteral("Закрыть форму без сохранения?\rВведённые "
                                                                    "значения не сохранены и будут потеряны.")))
        return;
    QDialog::reject();
}

void ExaminationForm::save()
{
    // Checks that stop the save leave through abortSilently(), which ends the whole of
    // saveChecked() under this guard.
    runGuarded(m_setup.dialogs, [this] { saveChecked(); });
}

analysis::Examination ExaminationForm::collect(const QString& person, const QDate& date, const QString& sex) const
{
    analysis::Examination e{m_setup.table, person, date, sex, {}};
    // Takes the rows in the table's order, hidden ones included. Empty and refused fields are both
    // left out without a word, so saveChecked() must report refused values before it calls this.
    for (const IndicatorRow& row : m_rows) {
        const analysis::ValueReading reading = analysis::readValue(row.column, row.value->text());
        if (reading.state == analysis::ValueReading::State::Value)
            e.values.append({row.column.name, reading.value});
    }
    return e;
}

void ExaminationForm::saveChecked()
{
    // The order matters: first the checks that need no answer, then the questions, then the lookup
    // of that day's row, and the write last. Stopping at any earlier step leaves the file
    // unwritten and the typed values in the form.
    DialogService& dialogs = m_setup.dialogs;
    // Does not come back to its caller: the code after each call relies on the condition just
    // tested no longer being true.
    const auto refuse = [&](const QString& text, QWidget* field) {
        dialogs.warning(text);
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
        // Scrolls to a value field; a header field lies outside the scrolled list and is not
        // affected.
        m_scroll->ensureWidgetVisible(field);
        abortSilently();
    };

    const analysis::NameReading name = analysis::readPersonName(m_name->currentText(), m_setup.persons);
    if (name.name.isEmpty())
        refuse(QStringLiteral("Введите имя: чьё это обследование."), m_name);
    const analysis::DateReading date = analysis::readExaminationDate(m_date->text(), m_setup.today);
    if (date.state == analysis::DateReading::State::Refused)
        refuse(date.message, m_date);
    if (sexText().isEmpty())
        refuse(QStringLiteral("Выберите пол: «м» или «ж»."), m_sex);
    // The refused values are gathered in listed order and reported together, so the user can
    // correct them in one go. The focus goes to the first of them.
    QStringList problems;
    QLineEdit* firstRefused = nullptr;
    for (int k : std::as_const(m_order)) {
        const analysis::ValueReading reading = analysis::readValue(m_rows[k].column, m_rows[k].value->text());
        if (!reading.isRefused())
            continue;
        problems << reading.problem;
        if (!firstRefused)
            firstRefused = m_rows[k].value;
    }
    if (firstRefused) {
        // A field hidden by the filter could not take the focus. Clearing the filter runs
        // applyFilter() at once, so the field is visible before refuse() uses it.
        if (!firstRefused->isVisibleTo(m_body))
            m_filter->clear();
        refuse(QStringLiteral("Эти значения нельзя сохранить:\r") + problems.join(QLatin1Char('\r')), firstRefused);
    }
    const analysis::Examination examination = collect(name.name, date.date, sexText());
    if (examination.values.isEmpty()) {
        m_filter->clear();
        // A table without indicator columns has no value field to go to, so the filter field
        // stands in.
        QWidget* first = m_order.isEmpty() ? static_cast<QWidget*>(m_filter) : m_rows[m_order.constFirst()].value;
        refuse(QStringLiteral("Форма пуста: введите значение хотя бы одного показателя."), first);
    }

    // A new name is allowed, but one close to a listed name is asked about first, as it may be a
    // slip of typing that would split one person's examinations between two names.
    if (!name.known) {
        const QString near = analysis::nearlySameName(name.name, m_setup.persons);
        if (!near.isEmpty() &&
            !dialogs.confirm(QStringLiteral("В списке есть «%1», а введено «%2».\rЗаписать обследование нового "
                                            "человека «%2»?")
                                 .arg(near, name.name))) {
            m_name->setFocus(Qt::OtherFocusReason);
            abortSilently();
        }
    }
    if (date.state == analysis::DateReading::State::Unusual && !dialogs.confirm(date.message)) {
        m_date->setFocus(Qt::OtherFocusReason);
        m_date->selectAll();
        abortSilently();
    }
    if (name.trimmed) {
        m_name->setEditText(name.name);
        dialogs.information(
            QStringLiteral("Пробелы в начале и в конце имени убраны: обследование записывается на «%1».")
                .arg(name.name));
    }

    // What is known of the person is read again when another program has written meanwhile.
    knowledgeOf(name.name);
    // knowledgeOf() compares just the person, not the age of what it holds, so the data version is
    // checked separately. findExisting() works from m_known and would otherwise miss a row written
    // since.
    if (analysis::dataVersion(m_setup.connection) != m_known.dataVersion)
        m_known = analysis::readPersonExaminations(m_setup.connection, m_setup.table, name.name);
    const std::optional<analysis::ExistingExamination> existing =
        analysis::findExisting(m_setup.connection, examination, m_known);
    bool addInto = false;
    if (existing) {
        QString text = QStringLiteral("У «%1» уже есть обследование «%2» за %3.")
                           .arg(name.name, m_setup.kindName, analysis::dateText(date.date));
        if (existing->sameDayRows > 1)
            text += QStringLiteral(" Записей за этот день: %1; дописать можно в последнюю введённую.")
                        .arg(existing->sameDayRows);
        QStringList answers;
        // Adding into the row is offered only without conflicts. If the row holds 5 and 5 is
        // typed, the value is merely listed as already there; if 7 is typed, that is a conflict
        // and the answers are a new row or going back.
        if (existing->conflicts.isEmpty()) {
            if (!existing->alreadyEqual.isEmpty())
                text += QStringLiteral("\rТе же значения в ней уже записаны: %1.")
                            .arg(existing->alreadyEqual.join(QStringLiteral(", ")));
            text += QStringLiteral("\rДописать введённые значения в пустые ячейки этой записи или сохранить их новой "
                                   "записью? Записанные значения не меняются.");
            answers = {kAddInto, kNewRow, kBack};
        } else {
            QStringList lines;
            for (const analysis::ExistingExamination::Conflict& c : existing->conflicts)
                lines << QStringLiteral("%1: записано %2, введено %3").arg(c.column, c.stored, c.typed);
            text += QStringLiteral("\rВ ней уже записаны другие значения:\r%1\rЗаписанное не меняется: введённое можно "
                                   "сохранить новой записью.")
                        .arg(lines.join(QLatin1Char('\r')));
            answers = {kNewRow, kBack};
        }
        // The answer is an index whose meaning depends on the list: 0 is kAddInto among three
        // answers but kNewRow among two. It is therefore turned back into its text. A dismissed
        // question gives an empty text, which matches neither and stops the save.
        const std::optional<int> answer = dialogs.choose(text, answers);
        const QString chosen = answer ? answers.value(*answer) : QString();
        if (chosen == kAddInto)
            addInto = true;
        else if (chosen != kNewRow)
            abortSilently();
    }

    qint64 rowid = 0;
    // A store error is caught here so that the message can say the values are still in the form.
    // accept() is not reached then, and the user can try again.
    try {
        if (addInto) {
            // existing is set whenever addInto is true, since the question is asked only for a row
            // that was found.
            analysis::addIntoExamination(m_setup.connection, examination, existing->rowid);
            rowid = existing->rowid;
        } else {
            rowid = analysis::writeNewExamination(m_setup.connection, examination);
        }
    } catch (const store::StoreError& e) {
        dialogs.warning(QStringLiteral("Обследование не сохранено.\r%1\rВведённые значения остались в форме.")
                            .arg(e.reason().isEmpty() ? e.message() : e.reason()),
                        e.engineText());
        abortSilently();
    }
    // accept() closes the form without passing through reject(), so there is no question about
    // unsaved values. The page is told afterwards, with the row id of the new row or of the one
    // added into; showSaved may be unset.
    accept();
    if (m_setup.showSaved)
        m_setup.showSaved({name.name, date.date, rowid});
}

} // namespace velentor::app
