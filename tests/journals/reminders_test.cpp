#include "journalfixture.h"

#include "store/storeerror.h"

#include <QPlainTextEdit>

using velentor::testing::JournalFixture;
namespace store = velentor::store;

namespace {

class Reminders : public JournalFixture
{
protected:
    // One reminder; a null date or mark is left as no value at all.
    void addReminder(const std::optional<QDateTime>& date, const QString& name, const QString& what,
                     const std::optional<QString>& mark)
    {
        db().exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать, Отметка_выполнения) "
                                 "VALUES (%1, '%2', '%3', %4)")
                      .arg(date ? serialText(*date) : QStringLiteral("NULL"), name, what,
                           mark ? QStringLiteral("'") + *mark + QStringLiteral("'") : QStringLiteral("NULL")));
    }
    QStringList memoLines() const { return window->MemoНапоминания->toPlainText().split(QLatin1Char('\n')); }
};

TEST_F(Reminders, AnnouncesUnmarkedOverdueOnesInDateOrderAndListsDaysLeftForAll)
{
    createDatabase();
    clockNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    // Stored out of date order on purpose: the pass follows the query's date order.
    addReminder(QDateTime(QDate(2026, 12, 17), QTime()), QStringLiteral("Анна"), QStringLiteral("Анализ крови"), {});
    addReminder(QDateTime(QDate(2026, 12, 13), QTime()), QStringLiteral("Иван"), QStringLiteral("УЗИ"),
                QStringLiteral("сделано"));
    addReminder(QDateTime(QDate(2026, 12, 16), QTime()), QStringLiteral("Анна"), QStringLiteral("Прививка"), QString());
    addReminder(std::nullopt, QStringLiteral("Пётр"), QStringLiteral("Флюорография"), {});
    addReminder(QDateTime(QDate(2026, 12, 10), QTime(14, 30)), QStringLiteral("Иван"), QStringLiteral("Окулист"), {});
    addReminder(QDateTime(QDate(2027, 2, 1), QTime()), QString(), QString(), {});

    auto& w = connectWindow();

    const QString head = QStringLiteral("! \rНет отметки выполнения работы на дату:\r");
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Соединение установлено."), QStringLiteral("Пётр") + head,
                                            QStringLiteral("Иван") + head + QStringLiteral("10.12.2026 14:30:00"),
                                            QStringLiteral("Анна") + head + QStringLiteral("16.12.2026")}));
    for (qsizetype i = 1; i < dialogs.boxes.size(); ++i)
        EXPECT_EQ(dialogs.boxes[i].kind, "plain");

    const int today = static_cast<int>(serialOf(QDateTime(QDate(2026, 12, 16), QTime())));
    EXPECT_EQ(w.MemoНапоминания->toPlainText(), QStringLiteral("До \"Флюорография\"\n осталось %1 дней.\n"
                                                               "До \"Окулист\"\n осталось -6 дней.\n"
                                                               "До \"УЗИ\"\n осталось -3 дней.\n"
                                                               "До \"Прививка\"\n осталось 0 дней.\n"
                                                               "До \"Анализ крови\"\n осталось 1 дней.\n"
                                                               "До \"\"\n осталось 47 дней.")
                                                    .arg(-today));
    EXPECT_EQ(w.MemoНапоминания->document()->blockCount(), 12);
    EXPECT_TRUE(w.MemoНапоминания->isVisible());
    EXPECT_TRUE(w.isOpenState());

    EXPECT_EQ(w.Query_Напоминаний->recNo(), 6);
    EXPECT_EQ(w.Табл_Напоминаний->currentIndex().row(), 5);
}

TEST_F(Reminders, EmptyTableGivesNoBoxAndAnEmptyShownMemo)
{
    createDatabase();
    auto& w = connectWindow();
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
    auto& w = startWindow();
    clockNow = QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1));
    w.Подключится->click();

    EXPECT_EQ(dialogs.texts(QStringLiteral("plain")),
              QStringList{QStringLiteral("Анна! \rНет отметки выполнения работы на дату:\r16.12.2026")});
    EXPECT_EQ(memoLines(), (QStringList{QStringLiteral("До \"Вчерашнее\""), QStringLiteral(" осталось -1 дней."),
                                        QStringLiteral("До \"Сегодняшнее\""), QStringLiteral(" осталось 0 дней."),
                                        QStringLiteral("До \"Завтрашнее\""), QStringLiteral(" осталось 1 дней.")}));
}

TEST_F(Reminders, MarkedOnesAreNeverAnnouncedButStillListed)
{
    createDatabase();
    addReminder(QDateTime(QDate(2020, 1, 1), QTime()), QStringLiteral("Анна"), QStringLiteral("Давнее"),
                QStringLiteral("да"));
    addReminder(std::nullopt, QStringLiteral("Иван"), QStringLiteral("Без даты"), QStringLiteral(" "));
    auto& w = connectWindow();
    EXPECT_TRUE(dialogs.texts(QStringLiteral("plain")).isEmpty());
    EXPECT_EQ(w.MemoНапоминания->document()->blockCount(), 4);
}

TEST_F(Reminders, PassOnAClosedQueryFailsWithTheStoresError)
{
    createDatabase();
    auto& w = startWindow();
    EXPECT_THROW(w.RemindersPass(), store::StoreError);
    // The memo is built while connecting; before that there is none to write in.
    EXPECT_TRUE(!w.MemoНапоминания || w.MemoНапоминания->toPlainText().isEmpty());
}

// A foreign file's date that no calendar holds is said to be invalid; the pass goes on and the window opens.
TEST_F(Reminders, ADateOutsideTheCalendarIsListedAsInvalidNotAnnounced)
{
    createDatabase();
    clockNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    db().exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES "
                             "(-1e20, 'Анна', 'Давно'), (1e20, 'Анна', 'Нескоро'), (1e999, 'Иван', 'Никогда')"));
    addReminder(QDateTime(QDate(2026, 12, 17), QTime()), QStringLiteral("Анна"), QStringLiteral("Завтра"), {});

    auto& w = connectWindow();

    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Соединение установлено.")});
    EXPECT_EQ(w.MemoНапоминания->toPlainText(), QStringLiteral("До \"Давно\"\n неверная дата.\n"
                                                               "До \"Завтра\"\n осталось 1 дней.\n"
                                                               "До \"Нескоро\"\n неверная дата.\n"
                                                               "До \"Никогда\"\n неверная дата."));
    EXPECT_TRUE(w.isOpenState());
    EXPECT_EQ(w.Query_Напоминаний->fieldByName(QStringLiteral("Дата")).asString(), QStringLiteral("неверная дата"));
}

} // namespace
