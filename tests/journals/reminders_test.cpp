/*
 * Runs the reminders pass through the real window and a test database: rows are inserted, the
 * window is connected, and then the message boxes and the memo are compared with the expected
 * texts. Connecting opens the queries, announces overdue reminders in boxes and lists those due in
 * the memo. The tests steer the result through clockNow, the rows and the days-ahead setting,
 * which must be in place before the window connects. Day counts are judged against 16 December
 * 2026 unless a test moves the clock.
 */
#include "journalfixture.h"

#include "store/storeerror.h"

#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>

using velentor::testing::JournalFixture;
namespace store = velentor::store;

namespace {

class Reminders : public JournalFixture
{
protected:
    // QSettings::setPath affects only QSettings objects made afterwards, so it must run before a
    // test creates its own or opens a window. Both formats are redirected, whichever one the
    // settings are opened with.
    void SetUp() override
    {
        JournalFixture::SetUp();
        // The settings are read from a folder of the test's own, never the user's.
        ASSERT_TRUE(m_config.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
    }
    // gtest builds a new fixture for each test, so each gets an empty folder and a days-ahead
    // value saved by one test doesn't reach the next. The folder is removed along with the
    // fixture.
    QTemporaryDir m_config;

    // One reminder; a null date or mark is left as no value at all.
    void addReminder(const std::optional<QDateTime>& date, const QString& name, const QString& what,
                     const std::optional<QString>& mark)
    {
        // std::nullopt is written as NULL, while a QString that is merely empty is written as the
        // empty text ''. Both forms have to count as unmarked, so the tests use both. The texts
        // are put in by one arg() call, so a percent sign in one of them is not taken for a
        // placeholder.
        db().exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать, Отметка_выполнения) "
                                 "VALUES (%1, '%2', '%3', %4)")
                      .arg(date ? serialText(*date) : QStringLiteral("NULL"), name, what,
                           mark ? QStringLiteral("'") + *mark + QStringLiteral("'") : QStringLiteral("NULL")));
    }
    // Splitting an empty text gives a list of one empty string, not an empty list, so an empty
    // memo compares equal to {QString()}.
    QStringList memoLines() const { return window->MemoНапоминания->toPlainText().split(QLatin1Char('\n')); }
};

TEST_F(Reminders, AnnouncesUnmarkedOverdueOnesInDateOrderAndListsWhatIsDue)
{
    createDatabase();
    // The time matters as well as the day: at 10:00 a reminder dated today at midnight is already
    // past. An invalid QTime(), as passed for most rows, makes QDateTime use midnight.
    clockNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    // Stored out of date order on purpose: the pass follows the dates.
    addReminder(QDateTime(QDate(2026, 12, 17), QTime()), QStringLiteral("Анна"), QStringLiteral("Анализ крови"), {});
    addReminder(QDateTime(QDate(2026, 12, 13), QTime()), QStringLiteral("Иван"), QStringLiteral("УЗИ"),
                QStringLiteral("сделано"));
    // This mark is the empty text, unlike the {} of the other unmarked rows, which becomes NULL.
    addReminder(QDateTime(QDate(2026, 12, 16), QTime()), QStringLiteral("Анна"), QStringLiteral("Прививка"), QString());
    // A reminder with no date counts as overdue and comes before the dated ones, both in the boxes
    // and in the memo.
    addReminder(std::nullopt, QStringLiteral("Пётр"), QStringLiteral("Флюорография"), {});
    addReminder(QDateTime(QDate(2026, 12, 10), QTime(14, 30)), QStringLiteral("Иван"), QStringLiteral("Окулист"), {});
    // 47 days ahead, past the default of 30, so it shows up nowhere although it is unmarked.
    addReminder(QDateTime(QDate(2027, 2, 1), QTime()), QString(), QStringLiteral("Через полтора месяца"), {});

    auto& w = connectWindow();

    const QString head = QStringLiteral("! \rНет отметки выполнения работы на дату:\r");
    EXPECT_EQ(
        dialogs.texts(),
        (QStringList{QStringLiteral("Соединение установлено."),
                     QStringLiteral("Пётр") + head + QStringLiteral("\rЧто сделать: Флюорография\rДата не указана."),
                     QStringLiteral("Иван") + head +
                         QStringLiteral("10.12.2026 14:30:00\rЧто сделать: Окулист\rПросрочено на 6 дней."),
                     QStringLiteral("Анна") + head +
                         QStringLiteral("16.12.2026\rЧто сделать: Прививка\rСрок — сегодня.")}));
    // Box 0 is the message about the connection; the reminders' boxes start at 1.
    for (qsizetype i = 1; i < dialogs.boxes.size(); ++i)
        EXPECT_EQ(dialogs.boxes[i].kind, "plain");

    // Done ones and those beyond the days ahead stay out of the pane.
    EXPECT_EQ(memoLines(), (QStringList{QStringLiteral("Пётр: Флюорография — дата не указана"),
                                        QStringLiteral("10.12.2026 14:30:00, Иван: Окулист — просрочено на 6 дней"),
                                        QStringLiteral("16.12.2026, Анна: Прививка — сегодня"),
                                        QStringLiteral("17.12.2026, Анна: Анализ крови — через 1 день")}));
    EXPECT_TRUE(w.MemoНапоминания->isVisible());
    EXPECT_TRUE(w.isOpenState());

    // The pass walks the query itself and leaves it on the last of the six rows. Record numbers
    // start at 1 and the table's rows at 0, so both values name the same row.
    EXPECT_EQ(w.Query_Напоминаний->recNo(), 6);
    EXPECT_EQ(w.Табл_Напоминаний->currentIndex().row(), 5);
}

TEST_F(Reminders, ManyOverdueOnesAreSaidInOneBoxTheOldestFirstWithACountOfTheRest)
{
    // The clock is left as the fixture sets it; the expected distances, such as 45 days from 1
    // November, hold for 16 December 2026.
    createDatabase();
    addReminder(QDateTime(QDate(1996, 12, 16), QTime()), QStringLiteral("Пётр"), QStringLiteral("Денситометрия"), {});
    for (int i = 1; i <= 8; ++i)
        addReminder(QDateTime(QDate(2026, 11, i), QTime()), QStringLiteral("Анна"), QStringLiteral("Дело %1").arg(i),
                    {});
    addReminder(QDateTime(QDate(2026, 11, 9), QTime()), QStringLiteral("Анна"), QStringLiteral("Сделано"),
                QStringLiteral("да"));

    auto& w = connectWindow();

    // Nine are overdue, one from 1996 and eight from November, which is too many for separate
    // boxes. Five are named and the last line counts the other 9 - 5 = 4; the marked one is not in
    // either number.
    const QStringList boxes = dialogs.texts(QStringLiteral("plain"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].split(QLatin1Char('\r')),
              (QStringList{QStringLiteral("Просроченные напоминания без отметки выполнения: 9."),
                           QStringLiteral("16.12.1996, Пётр: Денситометрия — просрочено на 10957 дней"),
                           QStringLiteral("01.11.2026, Анна: Дело 1 — просрочено на 45 дней"),
                           QStringLiteral("02.11.2026, Анна: Дело 2 — просрочено на 44 дня"),
                           QStringLiteral("03.11.2026, Анна: Дело 3 — просрочено на 43 дня"),
                           QStringLiteral("04.11.2026, Анна: Дело 4 — просрочено на 42 дня"),
                           QStringLiteral("и ещё 4 просроченных — см. «Напоминания»")}));
    // The limit of five applies to the box alone: the memo lists all nine.
    EXPECT_EQ(memoLines().size(), 9);
    EXPECT_EQ(memoLines().constFirst(), QStringLiteral("16.12.1996, Пётр: Денситометрия — просрочено на 10957 дней"));
    EXPECT_TRUE(w.isOpenState());
}

TEST_F(Reminders, HowFarAheadThePaneLooksIsTheUsersSetting)
{
    QSettings settings(QStringLiteral("Velentor"), QStringLiteral("Velentor"));
    createDatabase();
    addReminder(QDateTime(QDate(2026, 12, 17), QTime()), QStringLiteral("Анна"), QStringLiteral("Завтра"), {});
    addReminder(QDateTime(QDate(2027, 3, 16), QTime()), QStringLiteral("Анна"), QStringLiteral("Через 90 дней"), {});
    // The rows lie 1 and 90 days ahead. With no setting the default of 30 reaches the first, 0
    // reaches neither and leaves the memo empty, and 90 includes the day exactly 90 ahead.
    const std::pair<QVariant, QStringList> cases[] = {
        {QVariant(), {QStringLiteral("17.12.2026, Анна: Завтра — через 1 день")}},
        {QVariant(0), {QString()}},
        {QVariant(90),
         {QStringLiteral("17.12.2026, Анна: Завтра — через 1 день"),
          QStringLiteral("16.03.2027, Анна: Через 90 дней — через 90 дней")}},
    };
    for (const auto& [stored, lines] : cases) {
        SCOPED_TRACE(stored.toString().toStdString());
        // An invalid variant stands for a setting that was never saved, so the key is removed
        // rather than written. This also keeps the case independent of the ones before it.
        if (stored.isValid())
            settings.setValue(QStringLiteral("reminders/daysAhead"), stored);
        else
            settings.remove(QStringLiteral("reminders/daysAhead"));
        // Writes the change out before the window is connected and looks the setting up.
        settings.sync();
        connectWindow();
        EXPECT_EQ(memoLines(), lines);
    }
}

TEST_F(Reminders, EmptyTableGivesNoBoxAndAnEmptyShownMemo)
{
    createDatabase();
    auto& w = connectWindow();
    // The connection message is the sole box: with nothing overdue there is no summary with a zero
    // count. The memo is still shown, just empty.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Соединение установлено.")});
    EXPECT_TRUE(w.MemoНапоминания->toPlainText().isEmpty());
    EXPECT_TRUE(w.MemoНапоминания->isVisible());
}

TEST_F(Reminders, OverdueIsJudgedByTheStartMomentDaysLeftByTheClockAtThePass)
{
    createDatabase();
    addReminder(QDateTime(QDate(2026, 12, 16), QTime()), QStringLiteral("Анна"), QStringLiteral("Вчерашнее"), {});
    addReminder(QDateTime(QDate(2026, 12, 17), QTime()), QStringLiteral("Анна"), QStringLiteral("Сегодняшнее"), {});
    addReminder(QDateTime(QDate(2026, 12, 18), QTime()), QStringLiteral("Анна"), QStringLiteral("Завтрашнее"), {});
    // The window is created a second before midnight; the connect button is pressed after it.
    clockNow = QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59));
    // The window remembers this moment as its start. Midnight of the 16th lies before it and is
    // overdue; midnight of the 17th comes a second later and is not, though the clock has passed
    // it by the time of the click.
    auto& w = startWindow();
    clockNow = QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1));
    w.Подключится->click();

    // The box counts days from the start, so it says "today" for the 16th, while the memo below
    // counts from the clock after midnight and calls the same reminder one day overdue.
    EXPECT_EQ(dialogs.texts(QStringLiteral("plain")),
              QStringList{QStringLiteral("Анна! \rНет отметки выполнения работы на дату:\r16.12.2026\r"
                                         "Что сделать: Вчерашнее\rСрок — сегодня.")});
    EXPECT_EQ(memoLines(), (QStringList{QStringLiteral("16.12.2026, Анна: Вчерашнее — просрочено на 1 день"),
                                        QStringLiteral("17.12.2026, Анна: Сегодняшнее — сегодня"),
                                        QStringLiteral("18.12.2026, Анна: Завтрашнее — через 1 день")}));
}

TEST_F(Reminders, MarkedOnesAreNeitherAnnouncedNorListedWhateverTheMarkSays)
{
    // The mark "нет" hides a reminder just as "да" does; its wording is not interpreted.
    createDatabase();
    addReminder(QDateTime(QDate(2020, 1, 1), QTime()), QStringLiteral("Анна"), QStringLiteral("Давнее"),
                QStringLiteral("да"));
    addReminder(QDateTime(QDate(2026, 12, 1), QTime()), QStringLiteral("Анна"), QStringLiteral("Недавнее"),
                QStringLiteral("нет"));
    // A mark of blanks marks nothing.
    addReminder(QDateTime(QDate(2026, 12, 15), QTime()), QStringLiteral("Иван"), QStringLiteral("Пробелы"),
                QStringLiteral("  "));
    connectWindow();
    EXPECT_EQ(dialogs.texts(QStringLiteral("plain")),
              QStringList{QStringLiteral("Иван! \rНет отметки выполнения работы на дату:\r15.12.2026\r"
                                         "Что сделать: Пробелы\rПросрочено на 1 день.")});
    EXPECT_EQ(memoLines(), QStringList{QStringLiteral("15.12.2026, Иван: Пробелы — просрочено на 1 день")});
}

TEST_F(Reminders, PassOnAClosedQueryFailsWithTheStoresError)
{
    createDatabase();
    auto& w = startWindow();
    // Before connecting the query is closed, so the pass has no rows to read. It must report that
    // as a StoreError and not pass for an empty list.
    EXPECT_THROW(w.RemindersPass(), store::StoreError);
    // The memo is built while connecting; before that there is none to write in.
    EXPECT_TRUE(!w.MemoНапоминания || w.MemoНапоминания->toPlainText().isEmpty());
}

// A foreign file's date that no calendar holds is said to be invalid; the pass goes on and the window opens.
TEST_F(Reminders, ADateOutsideTheCalendarIsListedAsInvalidNotAnnounced)
{
    createDatabase();
    clockNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    // Written as raw numbers because no QDateTime can hold them; 1e999 is too large for a double
    // and becomes infinity. The mark is left out, so nothing but the date keeps these rows from
    // being announced.
    db().exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES "
                             "(-1e20, 'Анна', 'Давно'), (1e20, 'Анна', 'Нескоро'), (1e999, 'Иван', 'Никогда')"));
    addReminder(QDateTime(QDate(2026, 12, 17), QTime()), QStringLiteral("Анна"), QStringLiteral("Завтра"), {});

    auto& w = connectWindow();

    // Even -1e20, which as a number lies far before the start, is not taken as overdue.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Соединение установлено.")});
    // Reminders with an invalid date follow the valid one, unlike those with no date, which come
    // first.
    EXPECT_EQ(memoLines(), (QStringList{QStringLiteral("17.12.2026, Анна: Завтра — через 1 день"),
                                        QStringLiteral("Анна: Давно — неверная дата"),
                                        QStringLiteral("Анна: Нескоро — неверная дата"),
                                        QStringLiteral("Иван: Никогда — неверная дата")}));
    EXPECT_TRUE(w.isOpenState());
    // The field itself gives this text for the row the pass left current, so the date can be read
    // without an exception.
    EXPECT_EQ(w.Query_Напоминаний->fieldByName(QStringLiteral("Дата")).asString(), QStringLiteral("неверная дата"));
}

} // namespace
