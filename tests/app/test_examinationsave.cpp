// Saving the form: a new person, bad input, an examination of the same day, a file that refuses the write, and a
// grid's unsaved row; whatever happens, nothing typed is lost and nothing stored is overwritten.
#include "examinationformfixture.h"

namespace {

namespace store = velentor::store;
using namespace velentor::testing;

// The first half saves a person not on file and follows the examination to the page; the second
// half offers a name differing from a listed one in letter case alone and declines the question,
// which must leave both form and table as they were.
TEST_F(ExaminationFormTest, ANewPersonsNameIsTrimmedAndSaidAndTheirExaminationComesIntoView)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(focusedName(), QStringLiteral("Имя")); // nobody picked on the page
    type(QStringLiteral("Пётр  "));
    // The page would hide a row dated before its from-date, so this date forces the page to widen
    // its span after saving.
    f->dateField()->setText(QStringLiteral("01.03.2021")); // before the page's from-date
    f->sexField()->setCurrentIndex(0);
    f->valueField(kGlucose)->setText(QStringLiteral("4,4"));
    f->saveButton()->click();

    // The two trailing blanks are dropped, and that is told and not asked: a single text appears
    // and the save goes through.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Пробелы в начале и в конце имени убраны: обследование "
                                                          "записывается на «Пётр».")});
    EXPECT_EQ(form(), nullptr);
    EXPECT_TRUE(sameCells(stored(kBak).last(),
                          cells(QStringLiteral("Пётр"), QDate(2021, 3, 1), QStringLiteral("м"), {{kGlucose, 4.4}})))
        << text(stored(kBak).last());
    EXPECT_EQ(w.ComboBoxИмя_БАК->currentText(), QStringLiteral("Пётр"));
    // The from-date has moved back exactly to the examination's day. With the new person picked as
    // well, the count is 1, the one row just written.
    EXPECT_EQ(w.DateTimePickerБАК_с->date(), QDate(2021, 3, 1));
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 1"));
    EXPECT_EQ(w.Query_БАК->fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("Пётр"));

    // A name that is a listed one mistyped is asked about; "no" keeps the form as it was.
    f = openByShortcut();
    ASSERT_NE(f, nullptr);
    dialogs.clear();
    // One answer for one question, here "no" to recording a new person.
    dialogs.confirmAnswers = {false};
    f->nameField()->setEditText(QStringLiteral("ольга петрова"));
    f->valueField(kGlucose)->setText(QStringLiteral("5"));
    const int before = stored(kBak).size();
    f->saveButton()->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("В списке есть «Ольга Петрова», а введено «ольга петрова».\r"
                                                          "Записать обследование нового человека «ольга петрова»?")});
    // The same pointer as before, so the form stayed open and was not closed and built again.
    EXPECT_EQ(form(), f);
    EXPECT_EQ(stored(kBak).size(), before);
    // A value is still typed, so cancelling asks whether to drop it; this answer lets the form
    // close.
    dialogs.confirmAnswers = {true};
    f->cancelButton()->click();
}

TEST_F(ExaminationFormTest, BadInputIsSaidAndTheFormKeepsEverything)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    const int before = stored(kBak).size();
    struct Case
    {
        const char* what;
        QString date;
        QString glucose;
        int sex; // -1: none picked
        // Answers for the questions of this case, in the order asked. Cases that end in a plain
        // message need none.
        std::deque<bool> answers;
        QStringList said;
        QString focused;
        // The one case with true stands last. A saved row raises the count, and the cases before
        // it compare with the count taken at the start.
        bool saved;
    };
    const QString emptyForm = QStringLiteral("Форма пуста: введите значение хотя бы одного показателя.");
    const Case cases[] = {
        {"an empty form", QStringLiteral("10.12.2026"), QString(), 1, {}, {emptyForm}, kGlucose, false},
        {"blanks only", QStringLiteral("10.12.2026"), QStringLiteral("   "), 1, {}, {emptyForm}, kGlucose, false},
        {"text in a number",
         QStringLiteral("10.12.2026"),
         QStringLiteral("7,2 ммоль"),
         1,
         {},
         {QStringLiteral("Эти значения нельзя сохранить:\r«Глюкоза»: здесь нужно число, например 5,5 или 5.5 "
                         "(введено: «7,2 ммоль»).")},
         kGlucose,
         false},
        {"an impossible date",
         QStringLiteral("31.02.2024"),
         QStringLiteral("5"),
         1,
         {},
         {QStringLiteral("Такой даты нет: «31.02.2024». Введите дату в виде дд.мм.гггг, например 16.12.2026.")},
         QStringLiteral("Дата обследования"),
         false},
        {"no sex",
         QStringLiteral("10.12.2026"),
         QStringLiteral("5"),
         -1,
         {},
         {QStringLiteral("Выберите пол: «м» или «ж».")},
         QStringLiteral("Пол"),
         false},
        {"a date before 1900, not confirmed",
         QStringLiteral("01.01.1890"),
         QStringLiteral("5"),
         1,
         {false},
         {QStringLiteral("Дата обследования 01.01.1890 — раньше 1900 года.\rСохранить с этой датой?")},
         QStringLiteral("Дата обследования"),
         false},
        {"a date after next year, confirmed",
         QStringLiteral("01.01.2028"),
         QStringLiteral("5"),
         1,
         {true},
         {QStringLiteral("Дата обследования 01.01.2028 — больше чем через год после сегодняшнего дня (16.12.2026).\r"
                         "Сохранить с этой датой?")},
         QString(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExaminationForm* f = openByShortcut();
        ASSERT_NE(f, nullptr);
        dialogs.clear();
        // Replaces the whole queue, so an answer the previous case did not use cannot slip into
        // this one.
        dialogs.confirmAnswers = c.answers;
        f->dateField()->setText(c.date);
        // -1 clears the choice, which is how the "no sex" case takes away the sex the form filled
        // in by itself.
        f->sexField()->setCurrentIndex(c.sex);
        f->valueField(kGlucose)->setText(c.glucose);
        f->saveButton()->click();
        EXPECT_EQ(dialogs.texts(), c.said);
        // A refused or declined save must leave the number of rows alone; a confirmed one adds
        // exactly one.
        EXPECT_EQ(stored(kBak).size(), before + (c.saved ? 1 : 0));
        if (c.saved) {
            EXPECT_EQ(form(), nullptr);
            // The form is gone after a save, so f must not be touched any more in this round.
            continue;
        }
        ASSERT_EQ(form(), f);
        // The focus goes to the field to be corrected. For an empty form that is the first
        // indicator in the list.
        EXPECT_EQ(focusedName(), c.focused);
        // Everything typed is still there.
        EXPECT_EQ(f->dateField()->text(), c.date);
        // The text is compared as typed, so the three blanks and "7,2 ммоль" have to come back
        // unchanged, not trimmed or cut to a number.
        EXPECT_EQ(f->valueField(kGlucose)->text(), c.glucose);
        // Lets the form close if it asks about the values typed; the next case starts with a form
        // of its own.
        dialogs.confirmAnswers = {true};
        f->cancelButton()->click();
        EXPECT_EQ(form(), nullptr);
    }

    // An impossible date and a value the column cannot take are said at once, before any save.
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("31.02.2024"));
    press(Qt::Key_Return);
    // Leaving the field with Return is enough for the check. The message stands in the form's own
    // notice and the wrong text stays in the field for correcting.
    EXPECT_EQ(f->notice()->text(),
              QStringLiteral("Такой даты нет: «31.02.2024». Введите дату в виде дд.мм.гггг, например 16.12.2026."));
    EXPECT_EQ(f->dateField()->text(), QStringLiteral("31.02.2024"));
    f->dateField()->setText(QStringLiteral("16.12.2026"));
    f->valueField(kGlucose)->setFocus();
    type(QStringLiteral("7.2.1"));
    // The sign of a bad value is added to the same description that carries the range, so a screen
    // reader gets it too.
    EXPECT_TRUE(f->valueField(kGlucose)->accessibleDescription().contains(
        QStringLiteral("нельзя сохранить: «Глюкоза»: здесь нужно число")))
        << f->valueField(kGlucose)->accessibleDescription().toStdString();

    // Closing with values typed asks whether to drop them: "no" keeps them, Escape asks again, "yes" closes.
    dialogs.clear();
    // One answer for each way of closing below: the button meets "no", Escape meets "yes".
    dialogs.confirmAnswers = {false, true};
    f->cancelButton()->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Закрыть форму без сохранения?\rВведённые значения не "
                                                          "сохранены и будут потеряны.")});
    ASSERT_EQ(form(), f);
    EXPECT_EQ(f->valueField(kGlucose)->text(), QStringLiteral("7.2.1"));
    press(Qt::Key_Escape);
    // The list was not cleared in between, so 2 means that Escape asked once more.
    EXPECT_EQ(dialogs.texts().size(), 2);
    EXPECT_EQ(form(), nullptr);
    // The extra row is the confirmed examination of 2028; nothing typed into this last form was
    // stored.
    EXPECT_EQ(stored(kBak).size(), before + 1);
}

TEST_F(ExaminationFormTest, ADensitometryExaminationIsShownOnItsPageWithItsTScoreFlag)
{
    createDatabase();
    auto& w = connected();
    w.Закладки_Главные->setCurrentWidget(w.Денситометрия);
    w.Закладки_денситометрия->setCurrentWidget(w.Таблицы_ден);
    const QString tScore = QStringLiteral("Позв_L1_YA_Тпоказатель");
    // The chart draws the picked indicator, so it is chosen here for the points compared at the
    // end.
    pickIndicator(w.ComboBoxПокзатель_Ден, tScore);
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    // No person is picked on the page, so the focus is in the name field and the typing goes
    // there.
    type(QStringLiteral("Анна"));
    f->dateField()->setText(QStringLiteral("02.12.2026"));
    f->sexField()->setCurrentIndex(1);
    f->valueField(tScore)->setText(QStringLiteral("-2,7"));
    // -2,7 lies under both limits, −1 and −2,5, and the text names the stricter finding. The
    // grid's colour below must agree with it.
    EXPECT_EQ(f->valueField(tScore)->accessibleDescription(),
              QStringLiteral("норма: не ниже −1; ниже нормы (остеопороз: T ≤ −2,5)"));
    f->valueField(QStringLiteral("Рост"))->setText(QStringLiteral("168"));
    f->saveButton()->click();

    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form(), nullptr);
    const QList<QMap<QString, QVariant>> rows = stored(QStringLiteral("Таб_Ден"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(sameCells(rows[0], cells(QStringLiteral("Анна"), QDate(2026, 12, 2), QStringLiteral("ж"),
                                         {{tScore, -2.7}, {QStringLiteral("Рост"), 168.0}})))
        << text(rows[0]);
    EXPECT_EQ(w.ComboBoxИмя_Ден->currentText(), QStringLiteral("Анна"));
    EXPECT_EQ(w.ВсегоЗапДен->text(), QStringLiteral("Всего записей: 1"));
    // The table was empty before, so the chart holds this one point and nothing else.
    EXPECT_EQ(points(w.SeriesГрафДен), QList<QPointF>{QPointF(x(day(2026, 12, 2)), -2.7)});
    store::Query& q = *w.QueryДен;
    const QModelIndex cell = w.ТаблицаДен->model()->index(q.currentRow(), q.fieldIndex(tScore));
    EXPECT_EQ(w.ТаблицаДен->model()->data(cell, Qt::ForegroundRole).value<QBrush>().color(),
              velentor::analysis::flagColour(velentor::analysis::RangeFlag::Osteoporosis));
}

TEST_F(ExaminationFormTest, AnExaminationOfTheSameDayIsSaidAndNoValueIsEverOverwritten)
{
    createDatabase();
    addFamily();
    // The row has the day the form proposes by itself, so the two meet without the date being
    // touched. It holds glucose alone, which leaves the other cells free to be filled.
    addRows(kBak, {{kOlga, day(2026, 12, 16), QStringLiteral("ж"), {{kGlucose, 5.5}}}});
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    const QList<QMap<QString, QVariant>> before = stored(kBak);
    // From here on this text hides the function day() used above.
    const QString day = QStringLiteral("У «Ольга Петрова» уже есть обследование «БАК» за 16.12.2026.");

    // Back to the form: nothing written.
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    f->valueField(kUrea)->setText(QStringLiteral("5"));
    f->valueField(kAlbumin)->setText(QStringLiteral("40"));
    dialogs.clear();
    // The answer is the place of the button in the list checked below, counted from 0: 2 is the
    // way back to the form.
    dialogs.chooseAnswers = {2};
    f->saveButton()->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("choose"));
    EXPECT_EQ(dialogs.boxes[0].text, day + QStringLiteral("\rДописать введённые значения в пустые ячейки этой записи "
                                                          "или сохранить их новой записью? Записанные значения не "
                                                          "меняются."));
    EXPECT_EQ(dialogs.boxes[0].detail, QStringLiteral("Дописать в эту запись|Новая запись|Вернуться к форме"));
    EXPECT_EQ(form(), f);
    // Whole rows are compared and not just their number, so a value written into an existing row
    // would show as well.
    EXPECT_EQ(stored(kBak), before);

    // Into that row: its empty cells take the values, the row count stays.
    dialogs.chooseAnswers = {0};
    // The same form is saved again without new typing, which works only if the way back kept both
    // values.
    f->saveButton()->click();
    EXPECT_EQ(form(), nullptr);
    QList<QMap<QString, QVariant>> after = stored(kBak);
    ASSERT_EQ(after.size(), before.size());
    // The 5.5 already on file stays, and the two typed values fill cells that were empty.
    EXPECT_TRUE(sameCells(after.last(), cells(kOlga, QDate(2026, 12, 16), QStringLiteral("ж"),
                                              {{kGlucose, 5.5}, {kUrea, 5.0}, {kAlbumin, 40.0}})))
        << text(after.last());
    // The page must read the row again, since the change was made to a row it already showed.
    EXPECT_EQ(w.Query_БАК->fieldByName(kUrea).asString(), QStringLiteral("5"));

    // Another value for a filled cell: adding into the row is not offered; a new row keeps both.
    f = openByShortcut();
    ASSERT_NE(f, nullptr);
    f->valueField(kGlucose)->setText(QStringLiteral("6"));
    dialogs.clear();
    // The choices are fewer now: adding into the row is not among them, so 0 means a new row here.
    dialogs.chooseAnswers = {0};
    f->saveButton()->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    // 6 meets the stored 5,5 in the same cell. The question shows both numbers, so the user can
    // see what differs.
    EXPECT_EQ(dialogs.boxes[0].text, day + QStringLiteral("\rВ ней уже записаны другие значения:\rГлюкоза: записано "
                                                          "5,5, введено 6\rЗаписанное не меняется: введённое можно "
                                                          "сохранить новой записью."));
    EXPECT_EQ(dialogs.boxes[0].detail, QStringLiteral("Новая запись|Вернуться к форме"));
    const QList<QMap<QString, QVariant>> last = stored(kBak);
    ASSERT_EQ(last.size(), after.size() + 1);
    // The earlier rows must come back the same, cell by cell; the new one stands behind them.
    EXPECT_EQ(last.mid(0, after.size()), after);
    EXPECT_TRUE(sameCells(last.last(), cells(kOlga, QDate(2026, 12, 16), QStringLiteral("ж"), {{kGlucose, 6.0}})));
    // Two rows from addFamily, the one added for this day and the new one.
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 4"));
}

TEST_F(ExaminationFormTest, AFileRefusingTheWriteIsSaidInRussianAndTheFormKeepsTheValues)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    const int before = stored(kBak).size();
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    f->valueField(kGlucose)->setText(QStringLiteral("5,8"));

    // Another program holds the file's write lock.
    window->Connection.setBusyTimeout(100);
    // BEGIN IMMEDIATE takes the write lock and keeps it until the ROLLBACK below. Nothing frees it
    // while click() runs, so the save has to give up after the 100 ms set above.
    auto other = reopen();
    other->exec(QStringLiteral("BEGIN IMMEDIATE"));
    dialogs.clear();
    f->saveButton()->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("warning"));
    const QString reason = store::errorreason::reasonText(store::ErrorCause::Locked, databasePath());
    // An empty reason would let the comparison below pass with no explanation in the message, so
    // it is ruled out first.
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Обследование не сохранено.\r%1\rВведённые значения остались в "
                                                    "форме.")
                                         .arg(reason));
    EXPECT_EQ(form(), f);
    EXPECT_EQ(f->valueField(kGlucose)->text(), QStringLiteral("5,8"));
    // A failed save must also end its transaction; one left open would stand in the way of the
    // second try on the same connection.
    EXPECT_FALSE(window->Connection.inTransaction());

    // Once the file is free, the same form saves.
    other->exec(QStringLiteral("ROLLBACK"));
    dialogs.clear();
    // No field is filled again: the value kept after the failure is the one saved now.
    f->saveButton()->click();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(stored(kBak).size(), before + 1);
}

TEST_F(ExaminationFormTest, ARowTheGridHoldsUnsavedIsSavedBeforeTheFormOpens)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    store::Query& q = *w.Query_БАК;
    q.setRecNo(1);
    // The value set next lives in the query's edit state and is not posted by the test, so any
    // write to the file comes from opening the form.
    q.edit();
    q.fieldByName(kUrea).setAsString(QStringLiteral("6,6"));
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    // Back in Browse means that the pending edit was finished, not left waiting behind the modal
    // form.
    EXPECT_EQ(q.state(), store::Query::State::Browse);
    // Read from the table and not from the query, so the 6,6 typed into the grid has really been
    // written, and before the form was closed.
    EXPECT_EQ(stored(kBak).first().value(kUrea).toDouble(), 6.6);
    f->cancelButton()->click();
}

} // namespace
