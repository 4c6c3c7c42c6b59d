// What a screen reader gets of the window, read and driven through Qt's accessibility interfaces.
#include "../analysis/analysistestsupport.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using velentor::testing::AnalysisFixture;

// Qt keeps the returned interface in its own cache, so callers must not delete it. A missing one
// is recorded with EXPECT, because gtest's ASSERT macros cannot be used in a function that returns
// a value; the null still reaches the caller.
QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(a, nullptr);
    return a;
}

// Lets the event loop run for a while, until done() holds or the time is up.
template <typename F> bool waitUntil(F done, int ms = 3000)
{
    // The limit is checked between passes of the event loop, so one slow event handler can overrun
    // it. If done() holds at the start, no events are processed at all.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met during the last pass still counts when
    // the time has run out. done() therefore runs at least twice and must be repeatable.
    return done();
}

// Adds nothing to the fixture. TEST_F takes the suite name from the class, so this gives the tests
// here a suite of their own.
class Accessibility : public AnalysisFixture
{
};

// Runs the whole sequence of window, action and connection once for each action on one database,
// since both must end in the same state: connected, button down, one message.
TEST_F(Accessibility, TheConnectButtonsPressAndToggleActionsEachConnectOnce)
{
    createDatabase();
    for (const QString& action :
         {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        SCOPED_TRACE(action.toStdString());
        // The message list is compared as a whole below, so what the first action left must not be
        // counted for the second.
        dialogs.clear();
        auto& w = startWindow();
        QAccessibleInterface* button = accessible(w.Подключится);
        ASSERT_NE(button->actionInterface(), nullptr);
        // A checkable button lists "Toggle" as its action; "Press" is still done when asked for.
        EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()))
            << button->actionInterface()->actionNames().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Подключиться к базе данных"));

        button->actionInterface()->doAction(action);
        // Polls because a press returns before its click has happened; reading the state straight
        // after doAction() would be too early.
        EXPECT_TRUE(waitUntil([&] { return w.isOpenState(); }));
        // A press clicks after a moment; nothing more may follow it.
        waitUntil([] { return false; }, 300);
        // Comparing the whole list is what proves a single connect: a second attempt would leave
        // another message beside this one.
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Соединение установлено.")});
        EXPECT_TRUE(w.Подключится->isChecked());
    }
}

TEST_F(Accessibility, AFailedConnectLeavesTheButtonUpAndTheNextToggleTriesAgain)
{
    createDatabase();
    password = velentor::testing::FixedPassword(QStringLiteral("wrong"));
    auto& w = startWindow();
    // The same action interface serves both attempts, so the second toggle acts on the very button
    // the failure left behind.
    QAccessibleActionInterface* actions = accessible(w.Подключится)->actionInterface();
    ASSERT_NE(actions, nullptr);
    // There is no wait here: the message and the states are read as soon as doAction() returns, so
    // a toggle has to finish its connection attempt within the call.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Не удалось подключится.")});
    // A toggle flips a checkable button. If it stayed down after the failure, the next toggle
    // would release it rather than ask for a connection.
    EXPECT_FALSE(w.Подключится->isChecked());
    EXPECT_FALSE(w.isOpenState());

    password = velentor::testing::FixedPassword(QString::fromLatin1(kPassword));
    dialogs.clear();
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Соединение установлено.")});
    EXPECT_TRUE(w.isOpenState());
}

TEST_F(Accessibility, PickersKeepTheirCaptionAndSayWhichEntryIsChosen)
{
    createDatabase();
    addRows(QStringLiteral("Таб_БАК"), {{QStringLiteral("Вера"), day(2023, 1, 5), QStringLiteral("ж"), {}},
                                        {QStringLiteral("Олег"), day(2023, 1, 6), QStringLiteral("м"), {}}});
    addRows(QStringLiteral("Таб_Ден"), {{QStringLiteral("Вера"), day(2023, 1, 5), QString(), {}}});
    auto& w = connectWindow();
    struct Case
    {
        QComboBox* picker;
        const char* caption;
    };
    // The captions are narrow UTF-8 strings, hence the fromUtf8() calls in the loop.
    const Case cases[] = {
        {w.ComboBoxИмя_БАК, "БАК: имя"},           {w.ComboBoxАнализ_БАК, "БАК: показатель"},
        {w.ComboBoxИмя_ОАК, "ОАК: имя"},           {w.ComboBoxАнализ_ОАМ, "ОАМ: показатель"},
        {w.ComboBoxИмя_Ден, "Денситометрия: имя"}, {w.ComboBoxПокзатель_Ден, "Денситометрия: показатель"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ASSERT_NE(c.picker, nullptr);
        QAccessibleInterface* a = accessible(c.picker);
        EXPECT_EQ(c.picker->accessibleName(), QString::fromUtf8(c.caption));
        const QString caption = QString::fromUtf8(c.caption);
        EXPECT_EQ(a->text(QAccessible::Description), caption + QStringLiteral(" — ничего не выбрано"));
        // With no entries there is nothing to pick: last would be -1, which means no selection, so
        // such a picker is checked in its unchosen state and left there.
        if (c.picker->count() == 0)
            continue;
        const int last = c.picker->count() - 1;
        c.picker->setCurrentIndex(last);
        // The caption stays in the description after a pick, whatever a bridge makes of the name.
        EXPECT_EQ(a->text(QAccessible::Description),
                  caption + QStringLiteral(" — выбрано: ") + c.picker->itemText(last));
        // The chosen entry is also the value on its own, without the caption, so it can be read
        // separately from the description.
        EXPECT_EQ(a->text(QAccessible::Value), c.picker->itemText(last));
        EXPECT_EQ(c.picker->accessibleName(), QString::fromUtf8(c.caption));
        // Index -1 clears the choice. The description must go back to its first wording, and the
        // picker is left unchosen for the pick made after the loop.
        c.picker->setCurrentIndex(-1);
        EXPECT_EQ(a->text(QAccessible::Description), caption + QStringLiteral(" — ничего не выбрано"));
    }
    // Picking the way a user does changes the description with the chosen person.
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Олег"));
    EXPECT_EQ(accessible(w.ComboBoxИмя_БАК)->text(QAccessible::Description),
              QStringLiteral("БАК: имя — выбрано: Олег"));

    // The label beside a picker labels it.
    const std::pair<QComboBox*, const char*> labelled[] = {{w.ComboBoxИмя_БАК, "По имени:"},
                                                           {w.ComboBoxАнализ_ОАК, "По анализу:"},
                                                           {w.ComboBoxИмя_ОАМ, "По имени:"},
                                                           {w.ComboBoxИмя_Ден, "По имени:"},
                                                           {w.ComboBoxПокзатель_Ден, "По показателю:"}};
    for (const auto& [picker, label] : labelled) {
        SCOPED_TRACE(picker->accessibleName().toStdString());
        QStringList labels;
        // Each relation is a pair of the labelling interface and the relation type; the first half
        // supplies the label's text.
        for (const auto& relation : accessible(picker)->relations(QAccessible::Label))
            labels << relation.first->text(QAccessible::Name);
        // The group box around it labels it too.
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << labels.join(" | ").toStdString();
    }
}

TEST_F(Accessibility, EveryChartHasANameAndAnEmptyOneSaysSo)
{
    createDatabase();
    auto& w = connectWindow();
    // No person, indicator or search has been chosen at this point, so all five charts are still
    // empty.
    const std::pair<QChartView*, const char*> charts[] = {{w.ГрафикБАК, "График БАК"},
                                                          {w.ГрафикОАК, "График ОАК"},
                                                          {w.ГрафикОАМ, "График ОАМ"},
                                                          {w.ГрафДен, "График денситометрии"},
                                                          {w.ГрафикНО, "График объёма новообразований"}};
    for (const auto& [chart, name] : charts) {
        SCOPED_TRACE(name);
        ASSERT_NE(chart, nullptr);
        QAccessibleInterface* a = accessible(chart);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(name));
        // The chart's title says how to draw it; the description says that and that it is empty.
        EXPECT_EQ(a->text(QAccessible::Description), chart->chart()->title() + QStringLiteral(". График пуст."));
    }
}

TEST_F(Accessibility, ALabChartSaysItsTitlePointsDatesValuesAndBand)
{
    createDatabase();
    // The name is read from the table rather than written here, and goes into the expected text
    // through %1.
    const QString ind = indicators(QStringLiteral("Таб_БАК")).at(0);
    addRows(QStringLiteral("Таб_БАК"), {{QStringLiteral("Вера"), day(2023, 1, 5), QStringLiteral("ж"), {{ind, 5.5}}},
                                        {QStringLiteral("Вера"), day(2023, 4, 5), QStringLiteral("ж"), {{ind, -1.25}}},
                                        {QStringLiteral("Вера"), day(2023, 5, 5), QStringLiteral("ж"), {{ind, 7.0}}}});
    auto& w = connectWindow();
    pickIndicator(w.ComboBoxАнализ_БАК, ind);
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Вера"));
    // Women's range 3,9 to 6,1: -1,25 and 7 are marked.
    const QString drawn = QStringLiteral("График анализа: %1 от Вера. Точек: 3, с 05.01.2023 по 05.05.2023. "
                                         "Наименьшее значение: -1,25, наибольшее: 7. Значения: 05.01.2023 — 5,5; "
                                         "05.04.2023 — -1,25; 05.05.2023 — 7. Отмечены: вне нормы — 2.")
                              .arg(ind);
    EXPECT_EQ(accessible(w.ГрафикБАК)->text(QAccessible::Description), drawn);

    // One number is typed with a point and the other with a comma. Both must be accepted, and both
    // come back with a comma: 8,25 and 3,5.
    w.БАКmax->setText(QStringLiteral("8.25"));
    w.БАКmin->setText(QStringLiteral("3,5"));
    w.ButtonВвестиДопЗначБАК->click();
    // The count of marked values stays at 2 although 7 lies inside the band from 3,5 to 8,25: the
    // marks follow the reference range, not the lines typed here.
    EXPECT_EQ(accessible(w.ГрафикБАК)->text(QAccessible::Description),
              drawn + QStringLiteral(" Линии: max — 8,25; min — 3,5."));

    // A refused band leaves the lines it did not draw out of the description.
    w.БАКmax->setText(QStringLiteral("много"));
    w.ButtonВвестиДопЗначБАК->click();
    // The lower field still holds a valid 3,5, yet the text must equal the one without lines, so
    // one unreadable bound drops both.
    EXPECT_EQ(accessible(w.ГрафикБАК)->text(QAccessible::Description), drawn);
}

TEST_F(Accessibility, TheDensitometryChartNamesItsTScoreLines)
{
    createDatabase();
    const QString ind = QStringLiteral("Позв_L1_YA_Тпоказатель");
    // Both scores lie between the lines at -1 and -2,5, so both count as osteopenia. The later
    // one, -2, is the smallest value.
    addRows(QStringLiteral("Таб_Ден"), {{QStringLiteral("Вера"), day(2022, 10, 1), QString(), {{ind, -1.5}}},
                                        {QStringLiteral("Вера"), day(2024, 10, 1), QString(), {{ind, -2}}}});
    auto& w = connectWindow();
    pickIndicator(w.ComboBoxПокзатель_Ден, ind);
    pickPerson(w.ComboBoxИмя_Ден, QStringLiteral("Вера"));
    const QString d = accessible(w.ГрафДен)->text(QAccessible::Description);
    EXPECT_TRUE(d.contains(QStringLiteral("Точек: 2, с 01.10.2022 по 01.10.2024. Наименьшее значение: -2, "
                                          "наибольшее: -1,5. Значения: 01.10.2022 — -1,5; 01.10.2024 — -2.")))
        << d.toStdString();
    // The spaces at both ends are part of the check: the sentence stands between others and is not
    // the last one.
    EXPECT_TRUE(d.contains(QStringLiteral(" Отмечены: остеопения — 2. "))) << d.toStdString();
    // The lines must close the description, in this order, without anyone having typed a band.
    EXPECT_TRUE(d.endsWith(QStringLiteral("Линии: Норма — 2,5; Остеопения — -1; Остеопороз — -2,5.")))
        << d.toStdString();
}

TEST_F(Accessibility, TheVolumeChartIsDescribedAfterASearch)
{
    createDatabase();
    // Dates are stored as serial numbers. Chained arg() calls fill the lowest placeholder first,
    // so 10 January goes to the first finding and 10 June to the second.
    db().exec(QStringLiteral("INSERT INTO Таб_Новообразования (Где, Размеры, Объём, Дата) VALUES "
                             "('шея', '1x1', 2.5, %1), ('шея', '2x2', 10.25, %2)")
                  .arg(serial(2024, 1, 10))
                  .arg(serial(2024, 6, 10)));
    auto& w = connectWindow();
    w.EditНайтиНО->setText(QStringLiteral("шея"));
    w.НайтиНО->click();
    const QString d = accessible(w.ГрафикНО)->text(QAccessible::Description);
    // endsWith() also shows that no marks or lines follow the values on this chart.
    EXPECT_TRUE(d.endsWith(QStringLiteral("Точек: 2, с 10.01.2024 по 10.06.2024. Наименьшее значение: 2,5, "
                                          "наибольшее: 10,25. Значения: 10.01.2024 — 2,5; 10.06.2024 — 10,25.")))
        << d.toStdString();
    EXPECT_TRUE(d.startsWith(w.ГрафикНО->chart()->title() + QStringLiteral(". "))) << d.toStdString();
}

} // namespace
