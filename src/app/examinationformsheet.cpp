// The form's laboratory sheet: the panel picker and its editing, «Вставить из бланка» (Ctrl+Shift+V) and «Открыть
// бланк (PDF)…», which fill the fields from a sheet for the user to check before «Сохранить».
#include "examinationform.h"

#include "dialogservice.h"
#include "guard.h"
#include "labsheet/pdftext.h"
#include "labsheet/recogniser.h"
#include "labsheet/sheetreader.h"
#include "pages/pagekit.h"
#include "paneleditor.h"
#include "store/connection.h"
#include "store/storeerror.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace velentor::app {

namespace {

// The style sheet set in buildLeftLines names this same property, so the two must stay equal. Qt
// works out such selectors when a widget is polished, which is why each change of the property is
// followed by unpolish and polish.
const char* const kPastedProperty = "pastedFromSheet";

QString lastExaminationEntry()
{
    return QStringLiteral("Как в последнем обследовании");
}

// "строка 7: «Врач: …» — не распознано"
QString leftLineText(int line, const QString& text, const QString& reason)
{
    // Columns apart by two blanks, however wide the sheet set them.
    static const QRegularExpression gap(QStringLiteral("\\t+| {2,}"));
    // Works on a copy. "A\t\t5,1" is shown as "A  5,1", and an entry that spans two sheet lines is
    // joined with " / " so that it stays one list item.
    QString shown = text;
    shown.replace(gap, QStringLiteral("  ")).replace(QLatin1Char('\n'), QStringLiteral(" / "));
    // The sheet's text and the reason go in through one arg call, which replaces both places in a
    // single pass. With chained calls, a "%3" standing in the sheet's own text would be taken for
    // a placeholder.
    return QStringLiteral("строка %1: «%2» — %3").arg(line).arg(shown.trimmed(), reason);
}

} // namespace

// There is no separate flag for "no panel": an empty m_panel stands for the picker's first entry,
// and a panel without indicators counts the same.
bool ExaminationForm::usesPanel() const
{
    return !m_panel.indicators.isEmpty();
}

QString ExaminationForm::panelHeading() const
{
    return QStringLiteral("Бланк «%1»").arg(m_panel.name);
}

QStringList ExaminationForm::panelOrderedIndicators(int* first) const
{
    QStringList columns;
    for (const IndicatorRow& row : m_rows)
        columns << row.column.name;
    return labsheet::panelOrder(columns, m_panel.indicators, first);
}

// Reads the field's live property rather than m_pasted, so an indicator that was pasted and then
// changed by hand answers false. An indicator without a field answers false as well.
bool ExaminationForm::isPasted(const QString& indicator) const
{
    const QLineEdit* field = valueField(indicator);
    return field && field->property(kPastedProperty).toBool();
}

void ExaminationForm::buildSheetControls(QGridLayout* head)
{
    // Densitometry gets no picker, buttons or shortcut. fillPanelPicker tests m_panelPicker for
    // this reason, and other code that uses these controls has to expect them to be absent.
    if (m_densitometry)
        return;
    auto* row = new QHBoxLayout();
    m_panelPicker =
        makeCombo(QStringLiteral("БланкОбследования"), QStringLiteral("Порядок показателей (бланк)"), QString(), this);
    m_panelPicker->setMinimumWidth(260);
    auto* caption = new QLabel(QStringLiteral("&Бланк:"), this);
    caption->setBuddy(m_panelPicker);
    head->addWidget(caption, 2, 0);
    row->addWidget(m_panelPicker);
    // QComboBox sends activated only for a choice made by the user. fillPanelPicker can therefore
    // clear and refill the picker without panelPicked running halfway through.
    connect(m_panelPicker, &QComboBox::activated, this,
            [this] { runGuarded(m_setup.dialogs, [this] { panelPicked(); }); });
    const auto button = [&](const QString& name, const QString& text, const QString& accessible,
                            const std::function<void()>& action) {
        QPushButton* b = makeButton(name, text, accessible, this);
        b->setAutoDefault(false);
        b->installEventFilter(this);
        // The action is captured by copy because the parameter is a reference to a temporary that
        // is gone once the button is made, while the click comes much later.
        connect(b, &QPushButton::clicked, this, [this, action] { runGuarded(m_setup.dialogs, action); });
        row->addWidget(b);
        return b;
    };
    m_editPanel = button(QStringLiteral("ИзменитьБланк"), QStringLiteral("Изменить бланк…"),
                         QStringLiteral("Изменить выбранный бланк"), [this] { editPanel(); });
    m_savePanel = button(QStringLiteral("СохранитьПорядокКакБланк"), QStringLiteral("Сохранить порядок как бланк…"),
                         QStringLiteral("Сохранить порядок как бланк"), [this] { saveOrderAsPanel(); });
    row->addSpacing(12);
    m_pasteSheet = button(QStringLiteral("ВставитьИзБланка"), QStringLiteral("Вставить из бланка"),
                          QStringLiteral("Вставить из бланка"), [this] { pasteSheet(); });
    m_pasteSheet->setToolTip(QStringLiteral("Вставить значения из скопированного бланка лаборатории (Ctrl+Shift+V)"));
    m_openSheet = button(QStringLiteral("ОткрытьБланкPDF"), QStringLiteral("Открыть бланк (PDF)…"),
                         QStringLiteral("Открыть бланк лаборатории в формате PDF"), [this] { openSheetPdf(); });
    row->addStretch(1);
    head->addLayout(row, 2, 1, 1, 6);
    auto* pasteKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), this);
    connect(pasteKey, &QShortcut::activated, this, [this] { runGuarded(m_setup.dialogs, [this] { pasteSheet(); }); });
    // Has to come after the buttons are made, since fillPanelPicker also enables or disables
    // m_editPanel.
    fillPanelPicker(0);
}

void ExaminationForm::buildLeftLines(QVBoxLayout* outer)
{
    m_leftCaption = new QLabel(this);
    m_leftCaption->setObjectName(QStringLiteral("ЗаголовокНеВписанныхСтрок"));
    m_leftLines = new QListWidget(this);
    m_leftLines->setObjectName(QStringLiteral("НеВписанныеСтрокиБланка"));
    m_leftLines->setAccessibleName(QStringLiteral("Строки бланка, которые не вписаны"));
    m_leftLines->setMaximumHeight(120);
    m_leftCaption->setBuddy(m_leftLines);
    m_leftCaption->hide();
    m_leftLines->hide();
    outer->addWidget(m_leftCaption);
    outer->addWidget(m_leftLines);
    // Pasted fields look so until the user types into them.
    m_body->setStyleSheet(QStringLiteral("QLineEdit[pastedFromSheet=\"true\"] { background-color: #fff2bf; }"));
    // textEdited is sent for the user's typing but not for setText, so applySheet can write a
    // field without losing the mark it sets. The lambda keeps the field pointer itself, not a
    // reference to the row.
    for (IndicatorRow& row : m_rows)
        connect(row.value, &QLineEdit::textEdited, this, [field = row.value] {
            if (field->property(kPastedProperty).toBool()) {
                field->setProperty(kPastedProperty, false);
                field->style()->unpolish(field);
                field->style()->polish(field);
            }
        });
}

// Rereads the panels from the database and selects the one whose id is given; 0, or an id no
// longer there, leaves the first entry selected. It does not touch m_panel: a caller that changes
// the selection sets m_panel itself and then calls arrangeList.
void ExaminationForm::fillPanelPicker(qint64 select)
{
    if (!m_panelPicker)
        return;
    m_panels = labsheet::panelsOf(m_setup.connection, m_setup.kindName);
    m_panelPicker->clear();
    m_panelPicker->addItem(lastExaminationEntry());
    int current = 0;
    // Entry 0 is the fixed "last examination" line, so panel i stands at picker index i + 1. The
    // third panel (i = 2) is at index 3, and panelPicked finds it again as m_panels.value(3 - 1).
    // The picker and m_panels must be refilled together to keep this shift true.
    for (qsizetype i = 0; i < m_panels.size(); ++i) {
        m_panelPicker->addItem(m_panels[i].name);
        if (select != 0 && m_panels[i].id == select)
            current = static_cast<int>(i) + 1;
    }
    m_panelPicker->setCurrentIndex(current);
    m_editPanel->setEnabled(current > 0);
}

void ExaminationForm::panelPicked()
{
    const int index = m_panelPicker->currentIndex();
    m_panel = index > 0 ? m_panels.value(index - 1) : labsheet::Panel{};
    m_editPanel->setEnabled(index > 0);
    arrangeList();
}

void ExaminationForm::saveOrderAsPanel()
{
    // The order the form shows: the filled fields, else the first group (the panel or the last examination's).
    QStringList order;
    // Walks m_order, not m_rows, so the names come out in the order on the screen. Fields holding
    // only blanks count as empty.
    for (int k : std::as_const(m_order))
        if (!m_rows[k].value->text().trimmed().isEmpty())
            order << m_rows[k].column.name;
    if (order.isEmpty()) {
        int first = 0;
        const QStringList listed = listedIndicators();
        // Used when no field is filled. The major heading that starts at position 0 gives its end
        // as the length to take: with an end of 5, listed.mid(0, 5) yields the first five names.
        // Without such a heading the whole list is taken.
        for (const Heading& h : std::as_const(m_headings))
            if (h.major && h.first == 0)
                first = h.end;
        order = listed.mid(0, first > 0 ? first : listed.size());
    }
    // A zero id and a blank name start the editor on a new panel, whereas editPanel hands over the
    // one already chosen.
    openPanelEditor({0, m_setup.kindName, QString(), order});
}

void ExaminationForm::editPanel()
{
    if (!usesPanel())
        return;
    openPanelEditor(m_panel);
}

void ExaminationForm::openPanelEditor(const labsheet::Panel& panel)
{
    QStringList columns;
    for (const IndicatorRow& row : m_rows)
        columns << row.column.name;
    auto* editor = new PanelEditor(m_setup.dialogs, m_setup.connection, panel, columns, this);
    // open() returns at once, so the result is handled in the accepted slot and the editor frees
    // itself after closing. Qt defers that deletion to the event loop, so the pointer is still
    // valid inside the slot.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::accepted, this, [this, editor] {
        runGuarded(m_setup.dialogs, [this, editor] {
            const labsheet::Panel saved = editor->panel();
            // The picker is refilled first, because the panel may be new, renamed or gone. Then
            // m_panel is set, and only then is the list arranged. After a deletion the id 0 brings
            // the picker back to its first entry, matching the emptied m_panel.
            fillPanelPicker(editor->deleted() ? 0 : saved.id);
            if (editor->deleted())
                m_panel = {};
            else
                m_panel = saved;
            arrangeList();
            say(editor->deleted() ? QStringLiteral("Бланк удалён.")
                                  : QStringLiteral("Бланк «%1» сохранён: показатели в его порядке.").arg(saved.name));
        });
    });
    editor->open();
}

// The button and the shortcut both come here. A clipboard holding no text, or only blanks, ends
// with a message and leaves the form as it was.
void ExaminationForm::pasteSheet()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.trimmed().isEmpty()) {
        m_setup.dialogs.information(QStringLiteral("В буфере обмена нет текста.\rСкопируйте бланк лаборатории (текст "
                                                   "из PDF, со страницы или из таблицы) и нажмите «Вставить из "
                                                   "бланка» ещё раз."));
        return;
    }
    applySheet(text);
}

void ExaminationForm::openSheetPdf()
{
    const std::optional<QString> path =
        m_setup.dialogs.openFile({QStringLiteral("Открыть бланк лаборатории (PDF)"), QString(),
                                  QStringLiteral("PDF (*.pdf *.PDF)"), QDir::homePath()});
    if (!path)
        return;
    // Only the text is taken from the PDF, and from here it goes the same way as pasted text. A
    // file that cannot be read is reported and the form stays unchanged.
    const labsheet::PdfText pdf = labsheet::readPdfFile(*path);
    if (!pdf.ok()) {
        m_setup.dialogs.warning(labsheet::pdfProblemText(pdf.problem, *path));
        return;
    }
    applySheet(pdf.text);
}

// Sorts the sheet's values into fills, conflicts and left lines before any field is written, so
// one question can cover all conflicts and the comparison sees the form as the user left it. After
// the answer it writes the fields, shows the list of left lines, and last offers the person and
// the date. Nothing is saved here; the user still has to do that.
void ExaminationForm::applySheet(const QString& text)
{
    DialogService& dialogs = m_setup.dialogs;
    const labsheet::KindSheetReader reader(m_setup.connection, m_setup.kindName);
    const labsheet::SheetRecognition sheet = reader.read(text);
    // Stops before the list of left lines is touched, so what an earlier sheet left there stays
    // visible.
    if (sheet.isOtherKind()) {
        dialogs.warning(QStringLiteral("Это похоже на бланк анализа «%1», а форма — для «%2».\rНичего не вставлено.")
                            .arg(sheet.otherKind, m_setup.kindName));
        return;
    }

    // Each value as the field would take it typed; a field already filled with another value is asked about.
    struct Fill
    {
        // Both pointers refer into containers, m_rows and sheet.values. Neither may be resized or
        // reassigned while a Fill is in use, and that includes the time the question about
        // conflicts is open.
        IndicatorRow* row;
        const labsheet::RecognisedValue* value;
        QString text;
    };
    QList<Fill> fills, conflicts;
    // The number is the line on the sheet, kept beside the finished text as the key for the sort
    // below.
    QList<std::pair<int, QString>> left;
    QStringList converted;
    for (const labsheet::RecognisedValue& v : sheet.values) {
        IndicatorRow* row = nullptr;
        for (IndicatorRow& r : m_rows)
            if (r.column.name == v.indicator)
                row = &r;
        if (!row)
            continue;
        const QString valueText = labsheet::formText(v.value);
        const analysis::ValueReading reading = analysis::readValue(row->column, valueText);
        if (reading.state != analysis::ValueReading::State::Value) {
            left.append({v.line, leftLineText(v.line, v.text, reading.problem)});
            continue;
        }
        if (v.converted)
            converted
                << QStringLiteral("%1: %2 %3 → %4 %5").arg(v.indicator, v.valueText, v.unit, valueText, v.ownUnit);
        // Compares the values read, not the texts, so another spelling of the same number is no
        // conflict. For 5.1 on the sheet, an empty field becomes a fill, a field already reading
        // 5.1 is passed over, and a field with 4.8 or with text that cannot be read becomes a
        // conflict.
        const analysis::ValueReading typed = analysis::readValue(row->column, row->value->text());
        if (typed.state == analysis::ValueReading::State::Empty)
            fills.append({row, &v, valueText});
        else if (typed.state != analysis::ValueReading::State::Value || typed.value != reading.value)
            conflicts.append({row, &v, valueText});
    }
    for (const labsheet::LeftLine& l : sheet.left)
        left.append({l.line, leftLineText(l.line, l.text, labsheet::reasonText(l))});
    if (!conflicts.isEmpty()) {
        QStringList lines;
        for (const Fill& c : std::as_const(conflicts))
            lines
                << QStringLiteral("%1: в форме %2, на бланке %3").arg(c.row->column.name, c.row->value->text(), c.text);
        const QStringList answers = {QStringLiteral("Заменить значениями с бланка"),
                                     QStringLiteral("Оставить значения формы")};
        const std::optional<int> answer =
            dialogs.choose(QStringLiteral("В форме уже есть значения, а на бланке другие:\r%1\rЗаменить их?")
                               .arg(lines.join(QLatin1Char('\r'))),
                           answers);
        // Closing the box without an answer gives an empty optional, which is not equal to 0, so
        // the form's values are kept. Each value kept this way is added to the left lines, so the
        // user can still see what the sheet said.
        if (answer == 0)
            fills += conflicts;
        else
            for (const Fill& c : std::as_const(conflicts))
                left.append(
                    {c.value->line, leftLineText(c.value->line, c.value->text,
                                                 QStringLiteral("в форме оставлено %1").arg(c.row->value->text()))});
    }
    for (const Fill& f : std::as_const(fills)) {
        f.row->value->setText(f.text);
        // Set after the text and followed by a repolish; without that the field would keep its old
        // background although the property has changed.
        f.row->value->setProperty(kPastedProperty, true);
        f.row->value->style()->unpolish(f.row->value);
        f.row->value->style()->polish(f.row->value);
        f.row->value->setToolTip(
            QStringLiteral("Вставлено из бланка, строка %1: %2").arg(f.value->line).arg(f.value->text.simplified()));
        m_pasted.insert(f.row->column.name);
    }

    std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_leftLines->clear();
    // Notes on converted units share the list and stand at its top, but the number in the caption
    // counts only the lines not entered.
    for (const QString& c : std::as_const(converted))
        m_leftLines->addItem(QStringLiteral("пересчитано: ") + c);
    for (const auto& [line, said] : std::as_const(left))
        m_leftLines->addItem(said);
    m_leftCaption->setText(QStringLiteral("Строки бланка, которые не вписаны (%1):").arg(left.size()));
    m_leftCaption->setVisible(m_leftLines->count() > 0);
    m_leftLines->setVisible(m_leftLines->count() > 0);

    // Tests what was recognised, not what was filled: a sheet whose values all match the form
    // still goes on to the person and the date. The list is already filled at this point, so the
    // message can refer to it.
    if (sheet.values.isEmpty()) {
        dialogs.warning(QStringLiteral("На бланке не найдено ни одного значения показателей «%1». Ничего не "
                                       "вставлено; строки бланка — в списке под формой.")
                            .arg(m_setup.kindName));
        return;
    }

    // The sheet's person and date are offered, never taken without a word.
    QStringList notes;
    if (!sheet.person.isEmpty()) {
        // The typed name is first resolved against the list of persons, so both sides of the
        // comparison below are names in the same form. If they agree, nothing is asked.
        const QString current = analysis::readPersonName(m_name->currentText(), m_setup.persons).name;
        const QString listed = labsheet::matchPerson(sheet.person, m_setup.persons);
        if (listed.isEmpty()) {
            notes << QStringLiteral("На бланке пациент «%1»: такого имени в списке нет, имя в форме не изменено.")
                         .arg(sheet.person);
        } else if (listed != current &&
                   dialogs.confirm(
                       QStringLiteral("На бланке пациент «%1».\rЗаписать обследование на «%2»%3?")
                           .arg(sheet.person, listed,
                                current.isEmpty() ? QString() : QStringLiteral(" (в форме — «%1»)").arg(current)))) {
            // The exact, case-sensitive search picks the very entry matchPerson returned.
            // personEdited comes after it so that it works with the new name.
            m_name->setCurrentIndex(m_name->findText(listed, Qt::MatchExactly | Qt::MatchCaseSensitive));
            personEdited();
        }
    }
    if (sheet.date.isValid()) {
        const analysis::DateReading formDate = analysis::readExaminationDate(m_date->text(), m_setup.today);
        // A date the form cannot accept counts as different, so the sheet's date is offered in its
        // place. Equal dates raise no question.
        const bool same = formDate.state != analysis::DateReading::State::Refused && formDate.date == sheet.date;
        if (!same && dialogs.confirm(QStringLiteral("На бланке дата %1, в форме — %2.\rПоставить дату с бланка?")
                                         .arg(analysis::dateText(sheet.date), m_date->text()))) {
            m_date->setText(analysis::dateText(sheet.date));
            dateEdited();
        }
    }
    // Put in front because the count should be read before any note about the person. Replaced
    // conflicts count as entered and kept ones as not entered; values that already agreed are in
    // neither number.
    notes.prepend(QStringLiteral("Из бланка вписано значений: %1; не вписано строк: %2. Проверьте и нажмите "
                                 "«Сохранить».")
                      .arg(fills.size())
                      .arg(left.size()));
    say(notes.join(QLatin1Char(' ')));
    if (!fills.isEmpty())
        m_scroll->ensureWidgetVisible(fills.constFirst().row->value);
}

} // namespace velentor::app
