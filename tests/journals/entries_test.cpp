/*
 * Checks how entries and searches behave in the medication, doctor visit and neoplasm journals.
 * Most tests prepare a database, add rows or a refusing trigger, open the window and work its
 * widgets; the last few call the entry and search functions on queries of their own. Results are
 * read from the recorded dialogs, the rows on disk and the state of the journal's query. The
 * recorded dialogs pile up, so tests clear them between steps, and clockNow supplies the moment
 * stamped on a new entry.
 */
#include "journalfixture.h"

#include "journals/journals.h"

#include <QChartView>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QToolButton>

using velentor::testing::JournalFixture;
namespace store = velentor::store;

namespace {

const QString kEntered = QStringLiteral("Введено.");

// The helpers write through db() and not through the window, so tests call them after
// createDatabase and before open, and the window finds the rows when it loads.
class Entries : public JournalFixture
{
protected:
    // Connects and forgets the connecting message.
    velentor::testing::WindowView& open()
    {
        auto& w = connectWindow();
        // EXPECT and not ASSERT, because gtest's ASSERT macros work only in functions returning
        // void.
        EXPECT_TRUE(w.isOpenState());
        // Later checks compare the full list of messages or their number, so one left over from
        // connecting would fail them.
        dialogs.clear();
        return w;
    }
    // Makes the table refuse rows whose column holds the given text, as a damaged or locked table would.
    void refuse(const QString& table, const QString& column, const QString& text)
    {
        // Only an insert with exactly this text is stopped; the same row with another value goes
        // through. RAISE(ABORT) carries the message that the tests look for in the dialog. The
        // trigger is named after its table, so a table can have one at a time, and the text goes
        // between the quotes as it is.
        db().exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 WHEN NEW.%2 = '%3' "
                                 "BEGIN SELECT RAISE(ABORT, 'строка отклонена'); END")
                      .arg(table, column, text));
    }
    void addVisit(const QDateTime& when, const std::optional<QString>& event)
    {
        // No event becomes SQL NULL, not empty text. Apostrophes are doubled, so д'Артаньян is
        // written as 'д''Артаньян'. Both values go into a single arg call, which does not look for
        // placeholders inside the inserted text.
        db().exec(QStringLiteral("INSERT INTO Таб_ПоходыВрач (Событие, Дата) VALUES (%1, %2)")
                      .arg(event ? QStringLiteral("'") +
                                       QString(*event).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                       QStringLiteral("'")
                                 : QStringLiteral("NULL"),
                           serialText(when)));
    }
    void addFinding(const QDateTime& when, const QString& place, double volume)
    {
        // Seventeen significant digits with a point as the mark, so the volume is stored as the
        // very same double.
        db().exec(
            QStringLiteral("INSERT INTO Таб_Новообразования (Где, Размеры, Объём, Дата) VALUES ('%1', '', %2, %3)")
                .arg(place, QString::number(volume, 'g', 17), serialText(when)));
    }
    // Fixed days in November 2026. The tests on the order of entry expect a row stamped with
    // clockNow to sort after them.
    static QDateTime day(int d, int h = 12) { return QDateTime(QDate(2026, 11, d), QTime(h, 0)); }
};

// ---- medications

TEST_F(Entries, MedicationWithoutNameIsRefusedAndNothingIsWritten)
{
    createDatabase();
    auto& w = open();
    w.MemoОписание->setPlainText(QStringLiteral("описание без названия"));
    w.ButtonВвести->click();
    // The description alone is not enough: the empty name is reported and the description does not
    // reach the disk either.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Поле Название пусто.")});
    EXPECT_EQ(dialogs.boxes[0].kind, "information");
    EXPECT_TRUE(rowsOnDisk(QStringLiteral("Tab_Lek")).isEmpty());
    // Browse means that no half-made row was left pending by the refusal.
    EXPECT_EQ(w.QueryЛек->state(), store::Query::State::Browse);
}

TEST_F(Entries, MedicationIsOnDiskAtOnceWithItsLinesAndMomentOfEntry)
{
    createDatabase();
    auto& w = open();
    // The blanks around the name are deliberate: it must be stored as typed, not trimmed.
    w.EditНазвание->setText(QStringLiteral("  Аспирин "));
    w.MemoОписание->setPlainText(QStringLiteral("по 1 таблетке\nутром\nпосле еды"));
    clockNow = QDateTime(QDate(2026, 12, 16), QTime(10, 15, 30));
    w.ButtonВвести->click();
    // A name of blanks only is accepted; only a truly empty one is refused.
    w.EditНазвание->setText(QStringLiteral("   "));
    w.MemoОписание->clear();
    // The second entry gets its own moment, 10:17:00, so a stamp kept over from the first would
    // show.
    clockNow = clockNow.addSecs(90);
    w.ButtonВвести->click();

    EXPECT_EQ(dialogs.texts(QStringLiteral("information")), (QStringList{kEntered, kEntered}));
    EXPECT_EQ(dialogs.boxes.size(), 2);
    const auto rows = rowsOnDisk(QStringLiteral("Tab_Lek"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][QStringLiteral("Название")].toString(), QStringLiteral("  Аспирин "));
    // The box separates lines with a single \n, while the table holds \r\n.
    EXPECT_EQ(rows[0][QStringLiteral("Описание")].toString(), QStringLiteral("по 1 таблетке\r\nутром\r\nпосле еды"));
    // Serials count days, so 1e-9 is about 0.09 milliseconds and the stamp must be right to the
    // millisecond.
    EXPECT_NEAR(rows[0][QStringLiteral("Дата")].toDouble(), serialOf(QDateTime(QDate(2026, 12, 16), QTime(10, 15, 30))),
                1e-9);
    EXPECT_EQ(rows[1][QStringLiteral("Название")].toString(), QStringLiteral("   "));
    EXPECT_EQ(rows[1][QStringLiteral("Описание")].toString(), QString());
    EXPECT_NEAR(rows[1][QStringLiteral("Дата")].toDouble(), serialOf(clockNow), 1e-9);
    // The boxes keep what was typed.
    EXPECT_EQ(w.EditНазвание->text(), QStringLiteral("   "));
    EXPECT_EQ(w.QueryЛек->state(), store::Query::State::Browse);
}

TEST_F(Entries, RefusedMedicationSaysWhyAndStaysPending)
{
    createDatabase();
    // The trigger needs its table, so this comes after createDatabase; it is set before the window
    // opens.
    refuse(QStringLiteral("Tab_Lek"), QStringLiteral("Название"), QStringLiteral("Запрет"));
    auto& w = open();
    w.EditНазвание->setText(QStringLiteral("Запрет"));
    w.ButtonВвести->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, "information");
    // The message is a fixed first line, a \r, and then the reason, which has to contain the
    // trigger's own text.
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Не удалось подключиться.\r")));
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("строка отклонена")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(rowsOnDisk(QStringLiteral("Tab_Lek")).isEmpty());
    // The row that could not be written stays in the query with its values, so the user's entry is
    // not lost.
    EXPECT_EQ(w.QueryЛек->state(), store::Query::State::Insert);
    EXPECT_EQ(w.QueryЛек->fieldByName(QStringLiteral("Название")).asString(), QStringLiteral("Запрет"));
    // The pending row can still be put right and posted.
    w.QueryЛек->fieldByName(QStringLiteral("Название")).setAsString(QStringLiteral("Разрешено"));
    // Succeeds because the trigger compares the name, which is no longer the refused one.
    w.QueryЛек->post();
    ASSERT_EQ(rowsOnDisk(QStringLiteral("Tab_Lek")).size(), 1);
}

TEST_F(Entries, FindMovesToTheFirstNameBeginningWithTheTextInAnyCase)
{
    createDatabase();
    // The names differ in case and share beginnings, and Аспирин stands before аспаркам both by
    // insertion and by date.
    db().exec(QStringLiteral("INSERT INTO Tab_Lek (Название, Дата) VALUES ('Парацетамол', 1), ('Аспирин', 2), "
                             "('аспаркам', 3), ('Ибупрофен', 4), ('', 5)"));
    auto& w = open();
    struct Case
    {
        QString typed;
        QString expected;
    };
    // The order of the cases matters, as each starts on the row the previous one left. Two
    // searches in a row find nothing and must stay on Ибупрофен; "цетамол" is one of them because
    // it occurs only inside a name. The empty text goes to the row with an empty name, although
    // every name begins with it.
    const Case cases[] = {
        {QStringLiteral("АСП"), QStringLiteral("Аспирин")},
        {QStringLiteral("аспа"), QStringLiteral("аспаркам")},
        {QStringLiteral("и"), QStringLiteral("Ибупрофен")},
        {QStringLiteral("нет такого"), QStringLiteral("Ибупрофен")},
        {QStringLiteral("цетамол"), QStringLiteral("Ибупрофен")},
        {QString(), QString()},
        {QStringLiteral("пАрАцЕтАмОл"), QStringLiteral("Парацетамол")},
    };
    for (const Case& c : cases) {
        w.Поиск->setText(c.typed);
        w.Button3->click();
        EXPECT_EQ(w.QueryЛек->fieldByName(QStringLiteral("Название")).asString(), c.expected) << c.typed.toStdString();
        // Query records are counted from 1 and grid rows from 0; the two must point at the same
        // row.
        EXPECT_EQ(w.ТабЛек->currentIndex().row(), w.QueryЛек->recNo() - 1);
    }
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

// ---- doctor visits

TEST_F(Entries, VisitIsOnDiskAtOnceEvenWhileTheJournalIsNarrowed)
{
    createDatabase();
    addVisit(day(1), QStringLiteral("Терапевт"));
    auto& w = open();
    w.MemoПохВрач->setPlainText(QString());
    w.ButtonВвестиПохВрач->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Вы ничего не написали.")});
    EXPECT_EQ(rowsOnDisk(QStringLiteral("Таб_ПоходыВрач")).size(), 1);

    dialogs.clear();
    // The journal is narrowed to Терапевт first, and the visit entered next does not contain that
    // word. It must reach the disk although the current search would not list it.
    w.EditНайтиПохВрач->setText(QStringLiteral("Терапевт"));
    w.ButtonНайтиПохВрач->click();
    w.MemoПохВрач->setPlainText(QStringLiteral("Хирург:\nвсё хорошо"));
    clockNow = QDateTime(QDate(2026, 12, 16), QTime(9, 5));
    w.ButtonВвестиПохВрач->click();
    EXPECT_EQ(dialogs.texts(), QStringList{kEntered});
    const auto rows = rowsOnDisk(QStringLiteral("Таб_ПоходыВрач"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][QStringLiteral("Событие")].toString(), QStringLiteral("Хирург:\r\nвсё хорошо"));
    EXPECT_NEAR(rows[1][QStringLiteral("Дата")].toDouble(), serialOf(clockNow), 1e-9);
    // Entering does not clear the box, and its text keeps the plain \n although \r\n was stored.
    EXPECT_EQ(w.MemoПохВрач->toPlainText(), QStringLiteral("Хирург:\nвсё хорошо"));
    EXPECT_FALSE(w.ТабПохВрач->isColumnHidden(1));
    EXPECT_TRUE(w.ТабПохВрач->isColumnHidden(0)) << "the layout is applied again";
}

TEST_F(Entries, RefusedVisitSaysWhyAndStaysPending)
{
    createDatabase();
    refuse(QStringLiteral("Таб_ПоходыВрач"), QStringLiteral("Событие"), QStringLiteral("нельзя"));
    auto& w = open();
    // The trigger compares the whole event, so the box holds the refused text and nothing else.
    w.MemoПохВрач->setPlainText(QStringLiteral("нельзя"));
    w.ButtonВвестиПохВрач->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, "information");
    // Visits use a different first line from medications; the reason follows it in the same way.
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Не удалось ввести.\r")));
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("строка отклонена")));
    EXPECT_EQ(w.QueryПохВрач->state(), store::Query::State::Insert);
    EXPECT_TRUE(rowsOnDisk(QStringLiteral("Таб_ПоходыВрач")).isEmpty());
}

TEST_F(Entries, VisitSearchFindsTextAnywhereNewestFirstWithWildcardsAndQuotes)
{
    createDatabase();
    // Added out of date order, so a list in order of insertion could not pass for newest first.
    addVisit(day(1), QStringLiteral("Терапевт: скидка 50% на анализы"));
    addVisit(day(5), QStringLiteral("Хирург_осмотр"));
    addVisit(day(3), QStringLiteral("Окулист д'Артаньян"));
    addVisit(day(4), QStringLiteral("ЛОР"));
    addVisit(day(2), QStringLiteral("Кардиолог, давление 120/80"));
    // An event of NULL matches no search, not even a lone %, so this newest row is missing from
    // all the expected lists.
    addVisit(day(6), std::nullopt);
    auto& w = open();

    struct Case
    {
        QString typed;
        QStringList expected; // newest first
    };
    // What is typed acts as a LIKE pattern that may match anywhere: % stands for any run and _ for
    // one character, so "Т_р" finds the "Тер" of Терапевт. Quotes must remain plain text: if the
    // double quote ended the string in the SQL, the OR 1=1 case would list rows instead of none.
    const Case cases[] = {
        {QStringLiteral("%"),
         {QStringLiteral("Хирург_осмотр"), QStringLiteral("ЛОР"), QStringLiteral("Окулист д'Артаньян"),
          QStringLiteral("Кардиолог, давление 120/80"), QStringLiteral("Терапевт: скидка 50% на анализы")}},
        {QStringLiteral("давлен"), {QStringLiteral("Кардиолог, давление 120/80")}},
        {QStringLiteral("д'Ар"), {QStringLiteral("Окулист д'Артаньян")}},
        {QStringLiteral("лор"), {QStringLiteral("ЛОР")}},
        {QStringLiteral("50% на"), {QStringLiteral("Терапевт: скидка 50% на анализы")}},
        {QStringLiteral("г_о"), {QStringLiteral("Хирург_осмотр")}},
        {QStringLiteral("Т_р"), {QStringLiteral("Терапевт: скидка 50% на анализы")}},
        {QStringLiteral("\" OR 1=1 --"), {}},
        {QStringLiteral("нет такого"), {}},
    };
    for (const Case& c : cases) {
        w.EditНайтиПохВрач->setText(c.typed);
        w.ButtonНайтиПохВрач->click();
        EXPECT_EQ(columnTexts(*w.QueryПохВрач, QStringLiteral("Событие")), c.expected) << c.typed.toStdString();
        // The grid's model must have followed the query, not just the query itself.
        EXPECT_EQ(w.ТабПохВрач->model()->rowCount(), c.expected.size());
    }
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    // The last case found nothing, so the statement's text is compared: it shows that an empty
    // search leaves the narrowed query as it was.
    const QString narrowedSql = w.QueryПохВрач->sql();
    w.EditНайтиПохВрач->clear();
    w.ButtonНайтиПохВрач->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Вы ничего не написали.")});
    EXPECT_EQ(w.QueryПохВрач->sql(), narrowedSql);
    EXPECT_TRUE(w.QueryПохВрач->isOpen());
}

// ---- neoplasms

TEST_F(Entries, FindingIsStoredAsTypedWithAVolumeAbove100)
{
    createDatabase();
    auto& w = open();
    // Sizes are given but no place, and the place is the field that must not be empty.
    w.EditРазмеры->setText(QStringLiteral("2x3 см"));
    w.ВвестиНО->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Вы ничего не написали в поле Где.")});
    EXPECT_TRUE(rowsOnDisk(QStringLiteral("Таб_Новообразования")).isEmpty());

    dialogs.clear();
    w.EditГде->setText(QStringLiteral("Щитовидная железа, левая доля"));
    // A QDoubleSpinBox goes up to 99.99 unless told otherwise and would cut this value down to
    // that.
    w.NBoxОбём->setValue(250.75);
    w.ВвестиНО->click();
    w.EditРазмеры->clear();
    // Empty sizes and a volume of 0 are accepted. The place is still in its box from the first
    // entry, so the second one passes the check.
    w.NBoxОбём->setValue(0);
    w.ВвестиНО->click();
    EXPECT_EQ(dialogs.texts(), (QStringList{kEntered, kEntered}));
    const auto rows = rowsOnDisk(QStringLiteral("Таб_Новообразования"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][QStringLiteral("Где")].toString(), QStringLiteral("Щитовидная железа, левая доля"));
    EXPECT_EQ(rows[0][QStringLiteral("Размеры")].toString(), QStringLiteral("2x3 см"));
    EXPECT_DOUBLE_EQ(rows[0][QStringLiteral("Объём")].toDouble(), 250.75);
    EXPECT_NEAR(rows[0][QStringLiteral("Дата")].toDouble(), serialOf(clockNow), 1e-9);
    EXPECT_EQ(rows[1][QStringLiteral("Размеры")].toString(), QString());
    EXPECT_DOUBLE_EQ(rows[1][QStringLiteral("Объём")].toDouble(), 0);
    EXPECT_TRUE(w.ГрафикНО->isHidden()) << "adding does not touch the chart";
}

TEST_F(Entries, RefusedFindingSaysWhyAndStaysPending)
{
    createDatabase();
    refuse(QStringLiteral("Таб_Новообразования"), QStringLiteral("Где"), QStringLiteral("Печень"));
    auto& w = open();
    // No size or volume is set: the place alone gets the entry as far as the table, where the
    // trigger stops it.
    w.EditГде->setText(QStringLiteral("Печень"));
    w.ВвестиНО->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, "information");
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Не удалось ввести.\r")));
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("строка отклонена")));
    EXPECT_EQ(w.QueryНО->state(), store::Query::State::Insert);
    EXPECT_TRUE(rowsOnDisk(QStringLiteral("Таб_Новообразования")).isEmpty());
}

TEST_F(Entries, FindingSearchChartsVolumesInDateOrderWhileTheGridListsNewestFirst)
{
    createDatabase();
    // Four of the five places contain the searched text, in varying case, and their dates are out
    // of order. Печень is there to be left out.
    addFinding(day(1), QStringLiteral("Щитовидная железа, узел"), 1.5);
    addFinding(day(9), QStringLiteral("Печень"), 30);
    addFinding(day(7), QStringLiteral("Щитовидная железа"), 2.25);
    addFinding(day(3), QStringLiteral("щитовидная, правая доля"), 4);
    // The newest match has a volume of 0: it is listed in the grid but gets no point, hence four
    // rows and three points below.
    addFinding(day(8), QStringLiteral("ЩИТОВИДНАЯ"), 0);
    auto& w = open();
    w.EditНайтиНО->setText(QStringLiteral("щитовид"));
    w.НайтиНО->click();

    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral(
                  "График загружен.\rСмотрите его на закладках Кровь->Графики->Новообразования и увеличения.")});
    EXPECT_EQ(columnTexts(*w.QueryНО, QStringLiteral("Где")),
              (QStringList{QStringLiteral("ЩИТОВИДНАЯ"), QStringLiteral("Щитовидная железа"),
                           QStringLiteral("щитовидная, правая доля"), QStringLiteral("Щитовидная железа, узел")}));
    // The title takes the place from the newest match, even though that row has no point in the
    // chart.
    EXPECT_EQ(w.ГрафикНО->chart()->title(), QStringLiteral("График: ЩИТОВИДНАЯ (объём)"));
    const QList<QPointF> points = w.SeriesНО->points();
    ASSERT_EQ(points.size(), 3);
    // Oldest first, the reverse of the grid, and without day 8, whose volume is 0.
    const QDateTime expectedX[] = {day(1), day(3), day(7)};
    const double expectedY[] = {1.5, 4, 2.25};
    for (int i = 0; i < 3; ++i) {
        // The x values are milliseconds since the epoch, so they are turned back into local times
        // before comparing.
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points[i].x())), expectedX[i]) << i;
        EXPECT_DOUBLE_EQ(points[i].y(), expectedY[i]) << i;
    }
    EXPECT_FALSE(w.ГрафикНО->isHidden());
    EXPECT_EQ(w.QueryНО->recNo(), 4) << "the oldest match is current at the end";

    // A search that finds nothing empties the grid and the line but still shows the chart and the notice.
    dialogs.clear();
    w.EditНайтиНО->setText(QStringLiteral("Лёгкое"));
    w.НайтиНО->click();
    EXPECT_EQ(w.QueryНО->recordCount(), 0);
    EXPECT_TRUE(w.SeriesНО->points().isEmpty());
    // The two spaces are right: the place between them is empty when there is no match.
    EXPECT_EQ(w.ГрафикНО->chart()->title(), QStringLiteral("График:  (объём)"));
    EXPECT_EQ(dialogs.boxes.size(), 1);
}

TEST_F(Entries, EmptyFindingSearchChangesNothing)
{
    createDatabase();
    addFinding(day(1), QStringLiteral("Печень"), 3);
    auto& w = open();
    w.НайтиНО->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Вы ничего не написали в поиске.")});
    // The chart still has the hint it starts with, which shows that the search was stopped before
    // touching it.
    EXPECT_EQ(w.ГрафикНО->chart()->title(),
              QStringLiteral("Введите на странице «Новообразования или увеличения», где искать, и нажмите «Найти»"));
    EXPECT_TRUE(w.ГрафикНО->isHidden());
    EXPECT_EQ(w.QueryНО->recordCount(), 1);
}

// ---- the entry panel follows the grid

TEST_F(Entries, EachJournalsPanelShowsTheSelectedRowUntilTheUserTypesIntoIt)
{
    createDatabase();
    // char(13) and char(10) store the line break as \r\n, which the panel must show as a single
    // \n.
    db().exec(QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES ('Аспирин', "
                             "'утром' || char(13) || char(10) || 'после еды', %1), ('Ибупрофен', 'при боли', %2)")
                  .arg(serialText(day(1)), serialText(day(2))));
    addVisit(day(1), QStringLiteral("Терапевт"));
    addVisit(day(2), QStringLiteral("Окулист"));
    addFinding(day(1), QStringLiteral("Печень"), 2.5);
    addFinding(day(2), QStringLiteral("Почка"), 140);
    auto& w = open();

    // Column 1, since column 0 is hidden in the visits grid.
    const auto select = [](QTableView* grid, int row) { grid->setCurrentIndex(grid->model()->index(row, 1)); };
    const auto medication = [&] { return QStringList{w.EditНазвание->text(), w.MemoОписание->toPlainText()}; };
    const auto visit = [&] { return QStringList{w.MemoПохВрач->toPlainText()}; };
    // The volume is compared as text, so 140 has to appear as "140" and not be cut at the box's
    // limit.
    const auto finding = [&] {
        return QStringList{w.EditГде->text(), w.EditРазмеры->text(), QString::number(w.NBoxОбём->value())};
    };
    struct Case
    {
        QTableView* grid;
        int row;
        // A function and not a value: the panel has to be read after the row is selected, not when
        // the table of cases is built.
        std::function<QStringList()> panel;
        QStringList shown;
    };
    // Row 1 comes before row 0 for each grid, so that both selections change the current row even
    // if the grid opens on row 0.
    const Case cases[] = {
        {w.ТабЛек, 1, medication, {"Ибупрофен", "при боли"}},
        {w.ТабЛек, 0, medication, {"Аспирин", "утром\nпосле еды"}},
        {w.ТабПохВрач, 1, visit, {"Окулист"}},
        {w.ТабПохВрач, 0, visit, {"Терапевт"}},
        {w.ТабНовообразования, 1, finding, {"Почка", "", "140"}},
        {w.ТабНовообразования, 0, finding, {"Печень", "", "2.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid->objectName().toStdString() + " row " + std::to_string(c.row));
        select(c.grid, c.row);
        EXPECT_EQ(c.panel(), c.shown);
    }

    // Typed and not yet entered: another row leaves it alone; once entered, the panel follows again.
    w.EditНазвание->setText(QStringLiteral("Парацетамол"));
    select(w.ТабЛек, 1);
    // Only the name was typed, yet the description stays as well: the panel is held as a whole and
    // does not mix in the new row's text.
    EXPECT_EQ(medication(), (QStringList{"Парацетамол", "утром\nпосле еды"}));
    w.ButtonВвести->click();
    EXPECT_EQ(dialogs.texts(), QStringList{kEntered});
    const auto rows = rowsOnDisk(QStringLiteral("Tab_Lek"));
    ASSERT_EQ(rows.size(), 3);
    // Entering adds a row of its own and does not overwrite the one selected in the grid.
    EXPECT_EQ(rows[2].value(QStringLiteral("Название")).toString(), QStringLiteral("Парацетамол"));
    // Nothing typed is waiting any more, so selecting a row fills the panel again.
    select(w.ТабЛек, 1);
    EXPECT_EQ(medication(), (QStringList{"Ибупрофен", "при боли"}));
}

// ---- order of entry (the entry function on the pages' own queries, without the window)

TEST_F(Entries, ANameEnteredTwiceIsFoundAtItsFirstEntry)
{
    createDatabase();
    db().exec(QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES ('Бисопролол', '', %1), "
                             "('Витамин D', '', %2)")
                  .arg(serialText(day(1)), serialText(day(5))));
    store::Query medications(db(), QStringLiteral("QueryЛек"));
    medications.addSql(QStringLiteral("SELECT * FROM Tab_Lek ORDER BY Дата"));
    medications.open();
    medications.setRecNo(1); // the page opens on its first row
    // The two entries share a name, so the description is what tells them apart at the end.
    for (const QString& description : {QStringLiteral("первая запись"), QStringLiteral("вторая запись")}) {
        // The query is ordered by date, so the clock moves on before each entry to give the second
        // one a later place than the first.
        clockNow = clockNow.addSecs(60);
        // enterRow takes the query, a function that fills in the fields, the moment of entry and
        // the first line for a failure, and returns the text to show. Recording that text as a
        // dialog lets it be checked like the window's messages.
        dialogs.information(velentor::journals::enterRow(
            medications,
            [&](store::Query& q) {
                q.fieldByName(QStringLiteral("Название")).setAsString(QStringLiteral("Аспирин"));
                q.fieldByName(QStringLiteral("Описание")).setAsString(description);
            },
            clockNow, QStringLiteral("Не удалось подключиться.\r")));
        // Each entry stands after every older row as soon as it is posted, and is the current row.
        EXPECT_EQ(medications.recNo(), medications.recordCount());
    }
    EXPECT_EQ(dialogs.texts(), (QStringList{kEntered, kEntered}));
    EXPECT_EQ(columnTexts(medications, QStringLiteral("Название")),
              (QStringList{QStringLiteral("Бисопролол"), QStringLiteral("Витамин D"), QStringLiteral("Аспирин"),
                           QStringLiteral("Аспирин")}));

    // The search starts while the second Аспирин is current, so it must look from the top and not
    // from the current row.
    ASSERT_TRUE(medications.locate(QStringLiteral("Название"), QStringLiteral("асп")));
    EXPECT_EQ(medications.fieldByName(QStringLiteral("Описание")).asString(), QStringLiteral("первая запись"));
}

TEST_F(Entries, AnEntryMadeNowLeadsANewestFirstSearchResult)
{
    createDatabase();
    addVisit(day(1), QStringLiteral("Терапевт, осмотр"));
    addVisit(day(9), QStringLiteral("Терапевт, анализы"));
    store::Query visits(db(), QStringLiteral("QueryПохВрач"));
    // The query has no SQL yet: findContaining gives it a statement, newest first, and opens it.
    velentor::journals::findContaining(visits, QStringLiteral("Таб_ПоходыВрач"), QStringLiteral("Событие"),
                                       QStringLiteral("терапевт"));
    // Stands on the oldest row, so the new entry cannot come first merely by being put next to the
    // current row.
    visits.last();
    dialogs.information(velentor::journals::enterRow(
        visits,
        [](store::Query& q) { q.fieldByName(QStringLiteral("Событие")).setAsString(QStringLiteral("Терапевт")); },
        clockNow, QStringLiteral("Не удалось ввести.\r")));
    // The new entry has the latest date and therefore heads the list at once; the other two keep
    // their order.
    EXPECT_EQ(columnTexts(visits, QStringLiteral("Событие")),
              (QStringList{QStringLiteral("Терапевт"), QStringLiteral("Терапевт, анализы"),
                           QStringLiteral("Терапевт, осмотр")}));
    EXPECT_EQ(visits.recNo(), 1);
}

TEST_F(Entries, AnEntryTheFileRefusesSaysWhyAndWhatToDo)
{
    createDatabase();
    store::Query medications(db(), QStringLiteral("QueryЛек"));
    medications.addSql(QStringLiteral("SELECT * FROM Tab_Lek ORDER BY Дата"));
    medications.open();
    // Deleted under the open connection: the engine calls that a read-only database.
    ASSERT_TRUE(QFile::remove(databasePath()));
    dialogs.information(velentor::journals::enterRow(
        medications,
        [](store::Query& q) { q.fieldByName(QStringLiteral("Название")).setAsString(QStringLiteral("Аспирин")); },
        clockNow, QStringLiteral("Не удалось подключиться.\r")));
    ASSERT_EQ(dialogs.texts().size(), 1);
    // The message has three lines separated by \r: what failed, why, and what to do about it.
    const QStringList lines = dialogs.texts().constFirst().split(QLatin1Char('\r'));
    // ASSERT, because the lines are taken by index below and a shorter message would read past the
    // end.
    ASSERT_EQ(lines.size(), 3) << dialogs.texts().constFirst().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Не удалось подключиться."));
    // In the program's words, not the engine's "attempt to write a readonly database".
    EXPECT_TRUE(lines[1].contains(QStringLiteral("запись не сохранена"), Qt::CaseInsensitive))
        << lines[1].toStdString();
    EXPECT_FALSE(lines[1].contains(QStringLiteral("readonly"))) << lines[1].toStdString();
    // The path is shown with the platform's own separators, so the expected text is built the same
    // way.
    EXPECT_TRUE(lines[2].startsWith(
        QStringLiteral("Файла «%1» больше нет на месте").arg(QDir::toNativeSeparators(databasePath()))))
        << lines[2].toStdString();
    // Even with the file gone the entry stays pending in the query, as after a refusal by the
    // table.
    EXPECT_EQ(medications.state(), store::Query::State::Insert);
}

} // namespace
