// A laboratory's sheet brought into the form for a new examination as a family does it: copied and pasted with
// Ctrl+Shift+V, or opened as a PDF; the values checked in their fields, every line not taken listed, the sheet's
// person and date asked about, and nothing on disk until «Сохранить». Panels picked, made from the form and edited.
#include "examinationformfixture.h"

#include "app/paneleditor.h"
#include "labsheet/panels.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace {

using namespace velentor::testing;
namespace labsheet = velentor::labsheet;
namespace store = velentor::store;
using velentor::app::PanelEditor;

// The table's name, as the store helpers and the standard schema take it. The labsheet calls below
// take the kind «ОАК» instead, so the two strings are not interchangeable.
const QString kOak = QStringLiteral("Таб_ОАК");

QString sheetFile(const QString& name)
{
    QFile f(QStringLiteral(VELENTOR_SHEETS_DIR "/") + name);
    // The function returns a value, so a fatal ASSERT cannot stand here. A missing sheet is
    // reported at this line and the test goes on with empty text.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

class LabSheetFormTest : public ExaminationFormTest
{
protected:
    // Ольга with one earlier blood count; the form open on the ОАК page, nobody picked.
    ExaminationForm* openBloodCountForm()
    {
        // The row goes into the file before the window connects to it. Its single value,
        // Гемоглобин, is what the panel test later relies on to know the last examination's order.
        createDatabase();
        addAnalysisRow(kOak, kOlga, serial(2024, 5, 2), QStringLiteral("ж"), QStringLiteral("Гемоглобин"), 131.0);
        auto& w = connected();
        showBakTable(w);
        w.ЗакладкиТаблиц->setCurrentWidget(w.ОАК);
        return openByShortcut();
    }
    // Copies the rows whole and in list order. A contains() on the result therefore matches a
    // complete line, with its number and its reason, and not a part of one.
    QStringList leftLines(ExaminationForm* f) const
    {
        QStringList lines;
        for (int i = 0; i < f->leftLinesList()->count(); ++i)
            lines << f->leftLinesList()->item(i)->text();
        return lines;
    }
    // Looks through all descendants of the window but counts only an editor that is visible, so
    // one that is closed and not yet destroyed is passed over. A null result means that no editor
    // is on the screen.
    PanelEditor* panelEditor() const
    {
        for (PanelEditor* e : window->findChildren<PanelEditor*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
};

} // namespace

TEST_F(LabSheetFormTest, PastedSheetFillsMarkedFieldsListsTheRestAndIsSavedOnlyBySave)
{
    ExaminationForm* f = openBloodCountForm();
    ASSERT_NE(f, nullptr);
    // Kept to be compared twice: the paste must leave the number of rows and the last row as they
    // are, and the save must add exactly one row.
    const auto before = stored(kOak);
    // A value typed before the paste that the sheet gives otherwise.
    f->valueField(QStringLiteral("Гемоглобин"))->setFocus();
    type(QStringLiteral("130"));
    QGuiApplication::clipboard()->setText(sheetFile(QStringLiteral("columns_oak.txt")));
    dialogs.clear();
    dialogs.chooseAnswers = {1};           // keep the form's value
    dialogs.confirmAnswers = {true, true}; // the sheet's person, then its date
    press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);

    // Fields show the decimal comma, 3,62; the stored row is checked further down as the number
    // 3.62.
    EXPECT_EQ(f->valueField(QStringLiteral("Лейкоциты"))->text(), QStringLiteral("3,62"));
    EXPECT_TRUE(f->isPasted(QStringLiteral("Лейкоциты")));
    EXPECT_EQ(f->valueField(QStringLiteral("Нейтрофилы_абс"))->text(), QStringLiteral("1,73"));
    EXPECT_EQ(f->valueField(QStringLiteral("MCHC"))->text(), QStringLiteral("324"));
    EXPECT_EQ(f->valueField(QStringLiteral("Гемоглобин"))->text(), QStringLiteral("130"));
    // The answer that keeps the form's 130 also keeps the field unmarked. The sheet's 126 is not
    // lost: its line goes to the list of lines not taken.
    EXPECT_FALSE(f->isPasted(QStringLiteral("Гемоглобин")));
    const QStringList boxes = dialogs.texts();
    // Fatal, because three boxes are indexed next. Their order is part of the check: first the
    // conflicting value, then the person, then the date, which is also the order of the two
    // confirm answers.
    ASSERT_GE(boxes.size(), 3);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Гемоглобин: в форме 130, на бланке 126"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("На бланке пациент «Петрова Ольга Ивановна»")));
    EXPECT_TRUE(boxes[2].contains(QStringLiteral("На бланке дата 12.03.2025, в форме — 16.12.2026")));
    EXPECT_EQ(f->nameField()->currentText(), kOlga);
    EXPECT_EQ(f->dateField()->text(), QStringLiteral("12.03.2025"));
    EXPECT_EQ(f->sexField()->currentText(), QStringLiteral("ж"));

    const QStringList left = leftLines(f);
    // The number is the line's place in the pasted text, and the ending gives the reason. An
    // unrecognised line and a recognised value that was declined are listed side by side with
    // different reasons.
    EXPECT_TRUE(left.contains(QStringLiteral("строка 6: «Врач: Смирнова А.В.» — не распознано")))
        << left.join('\n').toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("строка 12: «Гемоглобин  126  г/л  117 - 155» — в форме оставлено 130")))
        << left.join('\n').toStdString();
    EXPECT_TRUE(f->leftLinesList()->isVisible());
    EXPECT_TRUE(f->notice()->text().contains(QStringLiteral("вписано значений: 19")));
    // Nothing reached the file.
    EXPECT_EQ(stored(kOak).size(), before.size());
    EXPECT_TRUE(sameCells(stored(kOak).constLast(), before.constLast()));

    // Typing into a pasted field makes it the user's own.
    f->valueField(QStringLiteral("СОЭ"))->setFocus();
    // Without the selection the typed 17 would be added to the pasted text instead of replacing
    // it.
    f->valueField(QStringLiteral("СОЭ"))->selectAll();
    type(QStringLiteral("17"));
    EXPECT_FALSE(f->isPasted(QStringLiteral("СОЭ")));

    dialogs.clear();
    press(Qt::Key_S, Qt::ControlModifier);
    const auto after = stored(kOak);
    ASSERT_EQ(after.size(), before.size() + 1) << dialogs.texts().join('\n').toStdString();
    const auto& row = after.constLast();
    EXPECT_EQ(row.value(QStringLiteral("Имя")).toString(), kOlga);
    EXPECT_EQ(row.value(QStringLiteral("Лейкоциты")).toDouble(), 3.62);
    EXPECT_EQ(row.value(QStringLiteral("Гемоглобин")).toDouble(), 130);
    EXPECT_EQ(row.value(QStringLiteral("СОЭ")).toDouble(), 17);
    // Имя, Дата and Пол make 3. The 20 values are the 19 written by the paste plus the hand-typed
    // Гемоглобин; СОЭ was retyped but is already among the 19, so it does not raise the count.
    EXPECT_EQ(row.size(), 3 + 20);
}

TEST_F(LabSheetFormTest, SheetOfAnotherKindOrWithoutValuesFillsNothing)
{
    ExaminationForm* f = openBloodCountForm();
    ASSERT_NE(f, nullptr);
    // Only the first element spells out std::pair; the braced ones after it take its type, so it
    // has to stay first and hold two QStrings. One form serves all three cases, which works
    // because each must leave it without values.
    for (const auto& [text, said] :
         {std::pair{sheetFile(QStringLiteral("urine_oam.txt")),
                    QStringLiteral("Это похоже на бланк анализа «ОАМ», а форма — для «ОАК».\rНичего не вставлено.")},
          {QStringLiteral("Добрый день!\nРезультаты во вложении."),
           QStringLiteral("На бланке не найдено ни одного значения показателей «ОАК». Ничего не вставлено; строки "
                          "бланка — в списке под формой.")},
          {QStringLiteral("   \n"), QStringLiteral("В буфере обмена нет текста.\rСкопируйте бланк лаборатории (текст "
                                                   "из PDF, со страницы или из таблицы) и нажмите «Вставить из "
                                                   "бланка» ещё раз.")}}) {
        QGuiApplication::clipboard()->setText(text);
        dialogs.clear();
        f->pasteSheetButton()->click();
        // Equality with a one-element list means a single box: a refused sheet must not go on to
        // ask about its person or date. The third text is only blanks and a line break, and counts
        // as no text at all.
        EXPECT_EQ(dialogs.texts(), QStringList{said});
        EXPECT_FALSE(f->hasTypedValues());
    }
}

TEST_F(LabSheetFormTest, OpenedPdfIsReadLikeAPastedSheetAndAScanIsSaidToBeOne)
{
    ExaminationForm* f = openBloodCountForm();
    ASSERT_NE(f, nullptr);
    const QString pdfPath = dataFolder() + QStringLiteral("/бланк.pdf");
    {
        QPdfWriter writer(pdfPath);
        QTextDocument document;
        document.setPlainText(sheetFile(QStringLiteral("flags_oak.txt")));
        document.print(&writer);
    }
    const QString scanPath = dataFolder() + QStringLiteral("/скан.pdf");
    {
        QPdfWriter writer(scanPath);
        // Declared after the writer, so it is destroyed before it and ends the painting while the
        // writer still exists. The block closes before the button is pressed, so the form reads a
        // finished file.
        QPainter painter(&writer);
        // A page holding nothing but a picture has no text to extract, and that is what the form
        // must report as a scan.
        QImage scan(200, 100, QImage::Format_RGB32);
        scan.fill(Qt::gray);
        painter.drawImage(QRect(0, 0, 2000, 1000), scan);
    }
    dialogs.clear();
    dialogs.openAnswers = {scanPath};
    f->openSheetButton()->click();
    ASSERT_EQ(dialogs.texts(QStringLiteral("warning")).size(), 1);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("warning"))[0].contains(QStringLiteral("похоже, это скан")));
    // The refused scan leaves the form empty, so the values checked after the second opening can
    // come only from the text PDF.
    EXPECT_FALSE(f->hasTypedValues());

    dialogs.clear();
    dialogs.openAnswers = {pdfPath};
    dialogs.confirmAnswer = false; // neither the sheet's date nor its person
    f->openSheetButton()->click();
    EXPECT_EQ(f->valueField(QStringLiteral("Гемоглобин"))->text(), QStringLiteral("118"));
    EXPECT_EQ(f->valueField(QStringLiteral("Базофилы_абс"))->text(), QStringLiteral("0,05"));
    EXPECT_TRUE(f->isPasted(QStringLiteral("MPV")));
    // Declining the date leaves the form's own one, while the values above are filled in all the
    // same: the answers about date and person do not decide whether the values are taken.
    EXPECT_EQ(f->dateField()->text(), QStringLiteral("16.12.2026"));
    EXPECT_TRUE(f->notice()->text().contains(QStringLiteral("На бланке пациент «Кузнецова А. С.»: такого имени в "
                                                            "списке нет")));
    // Searches the joined list for the words alone, since the line's number and spacing depend on
    // how the text comes out of the PDF.
    EXPECT_TRUE(leftLines(f).join('\n').contains(QStringLiteral("Reticulocyte production index")));
}

TEST_F(LabSheetFormTest, PanelsOrderTheListAndAreMadeAndEditedFromTheForm)
{
    ExaminationForm* f = openBloodCountForm();
    ASSERT_NE(f, nullptr);
    QComboBox* picker = f->panelPicker();
    ASSERT_NE(picker, nullptr);
    // Entry 0 is no panel: it stands for the last examination's order, and the form returns to it
    // when a panel is deleted. The panels start at index 1.
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(1), QStringLiteral("ОАК — стандартный бланк"));
    picker->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends the signal itself.
    emit picker->activated(1);
    const QStringList standard = labsheet::standardPanel(QStringLiteral("ОАК"));
    EXPECT_EQ(f->listedIndicators().mid(0, standard.size()), standard);
    // A panel orders the list and hides nothing: its indicators come first and the rest of the
    // table's indicators follow, so the total stays that of the schema.
    EXPECT_EQ(f->listedIndicators().size(), store::standardschema::indicators(kOak).size());

    // Three values typed make a panel of their own in the form's order, edited before it is saved.
    for (const auto& [indicator, value] : {std::pair{QStringLiteral("Лейкоциты"), QStringLiteral("5")},
                                           {QStringLiteral("Гемоглобин"), QStringLiteral("120")},
                                           {QStringLiteral("СОЭ"), QStringLiteral("4")}})
        f->valueField(indicator)->setText(value);
    f->savePanelButton()->click();
    PanelEditor* editor = panelEditor();
    ASSERT_NE(editor, nullptr);
    QStringList listed;
    for (int i = 0; i < editor->list()->count(); ++i)
        listed << editor->list()->item(i)->text();
    // The values were entered as Лейкоциты, Гемоглобин, СОЭ; the editor lists them as the form
    // does, with Гемоглобин first.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Гемоглобин"), QStringLiteral("Лейкоциты"), QStringLiteral("СОЭ")}));
    // Saved without a name: refused, the editor stays.
    dialogs.clear();
    editor->button(QStringLiteral("СохранитьБланк"))->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Бланк не сохранён.\rВведите название бланка.")});
    ASSERT_EQ(panelEditor(), editor);
    editor->nameField()->setText(QStringLiteral("ОАК — поликлиника"));
    // Rows count from 0. Moving row 2 up gives Гемоглобин, СОЭ, Лейкоциты; removing row 0 leaves
    // СОЭ, Лейкоциты; adding MCV makes СОЭ, Лейкоциты, MCV.
    editor->list()->setCurrentRow(2);
    editor->button(QStringLiteral("ВышеВБланке"))->click(); // СОЭ before Лейкоциты
    editor->list()->setCurrentRow(0);
    editor->button(QStringLiteral("УбратьИзБланка"))->click(); // Гемоглобин out
    editor->addChoice()->setEditText(QStringLiteral("MCV"));
    editor->button(QStringLiteral("ДобавитьПоказательВБланк"))->click(); // MCV last
    editor->button(QStringLiteral("СохранитьБланк"))->click();
    EXPECT_EQ(panelEditor(), nullptr);

    // Read through a reopened database, so the panel is known to be in the file and not just in
    // the form. The two are the new panel, which comes first, and the standard one.
    const QList<labsheet::Panel> panels = labsheet::panelsOf(*reopen(), QStringLiteral("ОАК"));
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0].name, QStringLiteral("ОАК — поликлиника"));
    EXPECT_EQ(panels[0].indicators,
              (QStringList{QStringLiteral("СОЭ"), QStringLiteral("Лейкоциты"), QStringLiteral("MCV")}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("ОАК — поликлиника"));
    EXPECT_EQ(f->listedIndicators().mid(0, 3), panels[0].indicators);
    // The values typed stay where they were.
    EXPECT_EQ(f->valueField(QStringLiteral("Гемоглобин"))->text(), QStringLiteral("120"));

    // Deleted from the editor: the form goes back to the last examination's order.
    f->editPanelButton()->click();
    // Fetched again, because the earlier pointer belongs to the editor that closed on saving.
    editor = panelEditor();
    ASSERT_NE(editor, nullptr);
    dialogs.confirmAnswer = true;
    editor->button(QStringLiteral("УдалитьБланк"))->click();
    EXPECT_EQ(labsheet::panelsOf(*reopen(), QStringLiteral("ОАК")).size(), 1);
    EXPECT_EQ(picker->currentIndex(), 0);
    // The only earlier examination has Гemоглобин alone, so that indicator leads the list again
    // once the panel with СОЭ in front is gone.
    EXPECT_EQ(f->listedIndicators().constFirst(), QStringLiteral("Гемоглобин"));
}
