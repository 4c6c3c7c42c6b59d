// The form for a new examination, opened from each analysis page and driven from the keyboard and by a screen
// reader as a family enters results; checked on disk and on the page that shows the examination afterwards.
#include "examinationformfixture.h"

namespace {

namespace store = velentor::store;
using namespace velentor::testing;

// Each case brings its page into sight and opens the form twice, first by Ctrl+N and then by the
// button, so both ways are held to the same title, modality and list of indicators.
TEST_F(ExaminationFormTest, EveryAnalysisPageOpensTheFormOfItsKindByItsButtonAndByCtrlN)
{
    createDatabase();
    auto& w = connected();
    struct Case
    {
        const char* button;
        QString table;
        QString title;
        // Run at the start of its case and not when the table is built, since the cases need
        // different pages in sight. The lambdas hold w by reference, which lives as long as the
        // test.
        std::function<void()> show;
    };
    const Case cases[] = {
        {"НовоеОбследованиеБАК", kBak, QStringLiteral("Новое обследование — БАК"), [&] { showBakTable(w); }},
        {"НовоеОбследованиеОАК", QStringLiteral("Таб_ОАК"), QStringLiteral("Новое обследование — ОАК"),
         [&] {
             // showBakTable brings up the tab widget that holds the three blood and urine tables;
             // the line after it then switches to the wanted one.
             showBakTable(w);
             w.ЗакладкиТаблиц->setCurrentWidget(w.ОАК);
         }},
        {"НовоеОбследованиеОАМ", QStringLiteral("Таб_ОАМ"), QStringLiteral("Новое обследование — ОАМ"),
         [&] {
             showBakTable(w);
             w.ЗакладкиТаблиц->setCurrentWidget(w.ОАМ);
         }},
        {"НовоеОбследованиеДен", QStringLiteral("Таб_Ден"), QStringLiteral("Новое обследование — денситометрия"),
         [&] {
             w.Закладки_Главные->setCurrentWidget(w.Денситометрия);
             w.Закладки_денситометрия->setCurrentWidget(w.Таблицы_ден);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        c.show();
        // The form has an order of its own, so both lists are sorted and just their content is
        // compared. A missing, extra or doubled indicator still shows as a difference.
        QStringList indicators = store::standardschema::indicators(c.table);
        indicators.sort();
        for (bool byKey : {true, false}) {
            SCOPED_TRACE(byKey ? "Ctrl+N" : "button");
            ExaminationForm* f = nullptr;
            if (byKey) {
                f = openByShortcut();
            } else {
                auto* button = window->findChild<QPushButton*>(QString::fromUtf8(c.button));
                // Without the button the click below would go through a null pointer, so the test
                // ends here.
                ASSERT_NE(button, nullptr);
                button->click();
                f = form();
            }
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), c.title);
            EXPECT_TRUE(f->isModal());
            QStringList listed = f->listedIndicators();
            listed.sort();
            EXPECT_EQ(listed, indicators);
            // Nothing typed: closing asks nothing.
            f->cancelButton()->click();
            EXPECT_EQ(form(), nullptr);
            // An untouched form must close without a question; compare the forms further on that
            // hold values and do ask.
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        }
    }
    // Densitometry lists its sites (its page is in sight from the last case).
    ExaminationForm* den = openByShortcut();
    ASSERT_NE(den, nullptr);
    QStringList headings;
    for (QLabel* l : den->findChildren<QLabel*>())
        headings << l->text();
    for (const char* site : {"Позв L1", "Позв L1-L4", "Шейка бедра левая", "Итого шейка бедра правая", "Предплечье"})
        EXPECT_TRUE(headings.contains(QString::fromUtf8(site))) << site;
    den->cancelButton()->click();

    // Elsewhere the shortcut opens nothing, and no other control of the window answers it.
    w.Закладки_Главные->setCurrentWidget(w.ПиёмЛек);
    // Here a null result is the wanted one: the page in sight has no form for a new examination.
    EXPECT_EQ(openByShortcut(), nullptr);
    w.Закладки_Главные->setCurrentWidget(w.Кровь);
    w.Закладки->setCurrentWidget(w.Графики);
    EXPECT_EQ(openByShortcut(), nullptr);
    // A key can be held by a button, an action or a QShortcut, so the three kinds are searched. Qt
    // treats a key as ambiguous when two active holders share it, and then neither acts as usual;
    // the four buttons found here belong to different pages.
    const QKeySequence ctrlN(Qt::CTRL | Qt::Key_N);
    QStringList holders;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->shortcut() == ctrlN)
            holders << b->objectName();
    for (QAction* a : window->findChildren<QAction*>())
        if (a->shortcuts().contains(ctrlN))
            holders << a->objectName();
    for (QShortcut* s : window->findChildren<QShortcut*>())
        if (s->keys().contains(ctrlN))
            holders << s->objectName();
    holders.sort();
    // The list is in sorted order, as holders is after sort(). A new analysis page with its own
    // button has to be added here in its place.
    EXPECT_EQ(holders, (QStringList{QStringLiteral("НовоеОбследованиеБАК"), QStringLiteral("НовоеОбследованиеДен"),
                                    QStringLiteral("НовоеОбследованиеОАК"), QStringLiteral("НовоеОбследованиеОАМ")}));
}

TEST_F(ExaminationFormTest, TheFormStartsWithThePersonTheirLatestSexAndTheirLastPanelFirst)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nameField()->currentText(), kOlga);
    // The expected day is fixed, so the test relies on the fixture's today being 16.12.2026 and
    // not on the computer's clock.
    EXPECT_EQ(f->dateField()->text(), QStringLiteral("16.12.2026")); // today
    EXPECT_EQ(f->sexField()->currentText(), QStringLiteral("ж"));    // the latest examination's, not the earlier "м"
    EXPECT_EQ(f->listedIndicators().mid(0, 2), (QStringList{kGlucose, kUrea}));
    // The name came from the page, so the focus starts at the next field to fill, the date.
    EXPECT_EQ(focusedName(), QStringLiteral("Дата обследования"));

    // The range beside each value is the one for the sex picked.
    const auto norm = [&](const QString& indicator) { return f->valueField(indicator)->accessibleDescription(); };
    EXPECT_EQ(norm(kUrea), QStringLiteral("норма: 2,6 – 6,7"));
    // Index 0 is "м". The description must follow the change at once: the range for Мочевина or
    // its like goes from 2,6 – 6,7 to 3,2 – 7,4 with no value typed.
    f->sexField()->setCurrentIndex(0);
    EXPECT_EQ(norm(kUrea), QStringLiteral("норма: 3,2 – 7,4"));

    // Another person brings their own sex and panel; the values typed stay with their indicators.
    f->valueField(kUrea)->setText(QStringLiteral("5"));
    f->nameField()->setCurrentIndex(f->nameField()->findText(QStringLiteral("Борис")));
    // setCurrentIndex does not emit activated, which a combo box sends when the user picks an
    // entry, so the signal is sent by hand.
    emit f->nameField()->activated(f->nameField()->currentIndex());
    EXPECT_EQ(f->sexField()->currentText(), QStringLiteral("м"));
    EXPECT_EQ(f->listedIndicators().first(), kAlbumin);
    // The list was rebuilt in another order for Борис, yet the 5 typed before is still found under
    // its own indicator.
    EXPECT_EQ(f->valueField(kUrea)->text(), QStringLiteral("5"));

    // The filter narrows the list as one types, every word counting.
    f->filterField()->setFocus();
    type(QStringLiteral("холестерин лп"));
    // The text splits at the blank into two words and a name must contain both, in either letter
    // case: "холестерин" alone would not be enough, "лп" picks out the three names that hold ЛП.
    EXPECT_EQ(f->shownIndicators(), (QStringList{QStringLiteral("Холестерин_ЛПВП"), QStringLiteral("Холестерин_ЛПНП"),
                                                 QStringLiteral("Холестерин_ЛПОНП")}));
    f->filterField()->clear();
    EXPECT_EQ(f->shownIndicators().size(), f->listedIndicators().size());
    // With the value gone the form counts as empty again, so cancelling asks nothing.
    f->valueField(kUrea)->clear();
    f->cancelButton()->click();

    // With the whole table in view the page knows the person's examinations already: the form opens complete.
    w.СброситьФильтрБАК->click();
    window->findChild<QPushButton*>(QStringLiteral("НовоеОбследованиеБАК"))->click();
    f = form();
    ASSERT_NE(f, nullptr);
    // Checked straight after the click, with no waiting: the form has the person's sex and panel
    // from the start.
    EXPECT_TRUE(f->isReady());
    EXPECT_EQ(f->sexField()->currentText(), QStringLiteral("ж"));
    EXPECT_EQ(f->listedIndicators().mid(0, 2), (QStringList{kGlucose, kUrea}));
    f->cancelButton()->click();
}

TEST_F(ExaminationFormTest, AnExaminationEnteredFromTheKeyboardAloneIsSavedWholeAndShownOnThePage)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickIndicator(w.ComboBoxАнализ_БАК, kGlucose);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    // The starting count for the "3" expected after saving.
    ASSERT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 2"));
    const int before = stored(kBak).size();

    ASSERT_NE(openByShortcut(), nullptr);
    ExaminationForm* f = form();
    // Saving may delete the form. A QPointer turns null then, while f would dangle, so the check
    // after saving goes through guard.
    QPointer<ExaminationForm> guard(f);
    EXPECT_EQ(focusedName(), QStringLiteral("Дата обследования"));
    // The date field already holds today's date; selecting it all makes the typing replace it.
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("10.12.2026"));
    // Return moves on to the next field instead of saving. The path is date, sex, filter, first
    // value, next value.
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), QStringLiteral("Пол"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), QStringLiteral("Найти показатель"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), kGlucose); // the last examination's first indicator
    type(QStringLiteral("7,2"));
    // Flagged as typed, in words.
    EXPECT_EQ(f->valueField(kGlucose)->accessibleDescription(),
              QStringLiteral("норма: 3,9 – 6,1; выше нормы (макс. 6,1)"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), kUrea);
    type(QStringLiteral("5.1"));
    // Two steps back from the second value: over the first value to the filter.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("Найти показатель"));
    type(QStringLiteral("альбум"));
    EXPECT_EQ(f->shownIndicators(), QStringList{kAlbumin});
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), kAlbumin);
    type(QStringLiteral("40"));
    // The filter leaves one value in sight, so the next stop is the save button and not a hidden
    // field.
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("Сохранить"));
    press(Qt::Key_Return);
    // Lets events queued by the save run before the results are looked at.
    QCoreApplication::processEvents();

    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
    const QList<QMap<QString, QVariant>> rows = stored(kBak);
    ASSERT_EQ(rows.size(), before + 1);
    // The filter still reads "альбум" at this moment, so the two values it hides must be saved
    // too. "7,2" and "5.1" were typed with different marks and both arrive as numbers.
    EXPECT_TRUE(sameCells(rows.last(), cells(kOlga, QDate(2026, 12, 10), QStringLiteral("ж"),
                                             {{kGlucose, 7.2}, {kUrea, 5.1}, {kAlbumin, 40.0}})))
        << text(rows.last());

    // The page shows it: count, current row, colour and chart.
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 3"));
    store::Query& q = *w.Query_БАК;
    // The row and the field number of the query serve as row and column of the grid's model below,
    // so there has to be a current row.
    ASSERT_GE(q.currentRow(), 0);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Дата")).asString(), QStringLiteral("10.12.2026"));
    const QModelIndex cell = w.DBGТаблицаБАК->model()->index(q.currentRow(), q.fieldIndex(kGlucose));
    EXPECT_EQ(w.DBGТаблицаБАК->model()->data(cell, Qt::ForegroundRole).value<QBrush>().color(),
              velentor::analysis::flagColour(velentor::analysis::RangeFlag::Above));
    EXPECT_TRUE(w.DBGТаблицаБАК->selectionModel()->isRowSelected(q.currentRow(), {}));
    // The typed date and value must reach the chart as one point, with the day turned into an axis
    // position by x().
    EXPECT_TRUE(points(w.SeriesГрафБАК).contains(QPointF(x(day(2026, 12, 10)), 7.2)));
    EXPECT_EQ(w.ГрафикБАК->chart()->title(), QStringLiteral("График анализа: Глюкоза от Ольга Петрова"));
}

TEST_F(ExaminationFormTest, AScreenReaderHearsEveryFieldByItsRussianNameAndTheFlagInWords)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    QStringList unnamed;
    for (QWidget* widget : f->findChildren<QWidget*>()) {
        // findChildren also returns hidden widgets and ones that never take the focus; a user
        // moving by keyboard does not land on those.
        if (!widget->isVisibleTo(f) || widget->focusPolicy() == Qt::NoFocus)
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(a, nullptr);
        const QString name = a->text(QAccessible::Name);
        // A name made of Latin letters, blanks and points alone counts as missing, as "Line Edit"
        // would. One Cyrillic letter is enough to pass.
        if (name.isEmpty() || name.contains(QRegularExpression(QStringLiteral("^[A-Za-z .]+$"))))
            unnamed << widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName();
    }
    // The offenders are gathered first, so one failure names them all by class and object name.
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(',')).toStdString();

    QAccessibleInterface* urea = QAccessible::queryAccessibleInterface(f->valueField(kUrea));
    EXPECT_EQ(urea->text(QAccessible::Name), kUrea);
    f->valueField(kUrea)->setText(QStringLiteral("1,5"));
    // The interface was fetched once, before the text changed, so the description has to be worked
    // out anew on reading: 1,5 lies under 2,6 and adds the warning, 5 lies inside the range and
    // takes it away.
    EXPECT_EQ(urea->text(QAccessible::Description), QStringLiteral("норма: 2,6 – 6,7; ниже нормы (мин. 2,6)"));
    f->valueField(kUrea)->setText(QStringLiteral("5"));
    EXPECT_EQ(urea->text(QAccessible::Description), QStringLiteral("норма: 2,6 – 6,7"));
    f->valueField(kUrea)->clear();
    f->cancelButton()->click();
}

} // namespace
