// The journal rules on the store alone, without a window.
#include "journals/journals.h"
#include "journals/reminders.h"
#include "rulesfixture.h"
#include "store/storeerror.h"

namespace {
namespace journals = velentor::journals;
namespace store = velentor::store;

class JournalRules : public velentor::testing::RulesFixture
{
protected:
    // Seventeen significant digits carry a double through text and back without loss, so a date
    // written into the SQL compares equal to the moment it was made from.
    static QString serial(const QDateTime& t) { return QString::number(store::dayserial::fromDateTime(t), 'g', 17); }
    void open(store::Query& q, const QString& sql)
    {
        q.addSql(sql);
        q.open();
    }
};

TEST_F(JournalRules, RemindersAreReadInTheQuerysOrderAndTheLastRowIsCurrent)
{
    const QDateTime start(QDate(2026, 12, 16), QTime(10, 0));
    // The rows go in as 17, 15 and 14 December and then one of NULLs, so the order checked below
    // can come only from the ORDER BY.
    db.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать, Отметка_выполнения) VALUES "
                           "(%1, 'Анна', 'Завтра', NULL), (%2, 'Иван', 'Вчера', NULL), (%3, 'Пётр', 'Сделано', 'да'), "
                           "(NULL, NULL, NULL, NULL)")
                .arg(serial(start.addDays(1)), serial(start.addDays(-1)), serial(start.addDays(-2))));
    store::Query q(db, QStringLiteral("q"));
    // The query has no statement and is not open yet; reading it must throw, not pass for an empty
    // list.
    EXPECT_THROW(journals::readReminders(q), store::StoreError);
    open(q, QStringLiteral("SELECT * FROM Таб_Напоминания ORDER BY Дата"));
    const QList<journals::Reminder> all = journals::readReminders(q);
    ASSERT_EQ(all.size(), 4);
    EXPECT_FALSE(all[0].hasDate);
    EXPECT_EQ(all[0].dateSerial, 0);
    EXPECT_EQ(all[1].whatToDo, QStringLiteral("Сделано"));
    EXPECT_TRUE(journals::isDone(all[1]));
    EXPECT_EQ(all[2].name, QStringLiteral("Иван"));
    EXPECT_EQ(all[2].dateText, QStringLiteral("15.12.2026 10:00:00"));
    EXPECT_EQ(all[3].dateText, QStringLiteral("17.12.2026 10:00:00"));
    EXPECT_FALSE(journals::isDone(all[3]));
    // Reading walks the query itself, so the caller's current row moves: it ends on row 4 of 4,
    // counted from 1.
    EXPECT_EQ(q.recNo(), 4);
}

TEST_F(JournalRules, EnteringARowPostsItAndReturnsWhatToSay)
{
    store::Query q(db, QStringLiteral("q"));
    open(q, QStringLiteral("SELECT * FROM Tab_Lek ORDER BY Дата"));
    const QDateTime moment(QDate(2026, 12, 16), QTime(9, 15));
    // The callback fills in the row's own fields only; Дата is set by enterRow from the moment
    // passed in.
    const QString said = journals::enterRow(
        q,
        [](store::Query& row) { row.fieldByName(QStringLiteral("Название")).setAsString(QStringLiteral("Аспирин")); },
        moment, QStringLiteral("Не удалось.\r"));
    EXPECT_EQ(said, QStringLiteral("Введено."));
    // A second query reads the table afresh, so the checks see what was posted and not what q
    // still holds.
    store::Query check(db, QStringLiteral("check"));
    open(check, QStringLiteral("SELECT * FROM Tab_Lek"));
    ASSERT_EQ(check.recordCount(), 1);
    EXPECT_EQ(check.fieldByName(QStringLiteral("Название")).asString(), QStringLiteral("Аспирин"));
    EXPECT_EQ(check.fieldByName(QStringLiteral("Дата")).asDateTime(), moment);

    // The unknown field makes the callback fail inside enterRow. No exception reaches the caller:
    // the text returned is the given prefix with the cause after it.
    const QString failed = journals::enterRow(
        q, [](store::Query& row) { row.fieldByName(QStringLiteral("Нет такого")).setAsString(QString()); }, moment,
        QStringLiteral("Не удалось.\r"));
    EXPECT_TRUE(failed.startsWith(QStringLiteral("Не удалось.\r"))) << failed.toStdString();
    EXPECT_GT(failed.size(), QStringLiteral("Не удалось.\r").size());
}

TEST_F(JournalRules, FoundFindingsChartTheirVolumesInDateOrderUnderThePlaceOfTheCurrentRow)
{
    db.exec(QStringLiteral("INSERT INTO Таб_Новообразования (Дата, Где, Размеры, Объём) VALUES "
                           "(%1, 'Печень', '1x1', 2.5), (%2, 'Печень', '2x2', 0), (%3, 'Почка 50%', '3x3', 4), "
                           "(%4, 'Лёгкое', '1x2', 9)")
                .arg(serial(QDateTime(QDate(2024, 1, 1), QTime())), serial(QDateTime(QDate(2025, 1, 1), QTime())),
                     serial(QDateTime(QDate(2023, 1, 1), QTime())), serial(QDateTime(QDate(2022, 1, 1), QTime()))));
    store::Query q(db, QStringLiteral("q"));
    journals::findContaining(q, QStringLiteral("Таб_Новообразования"), QStringLiteral("Где"), QStringLiteral("е"));
    // Newest first: Печень (2025, 2024), Лёгкое (2022); the typed text is bound, never part of the statement.
    ASSERT_EQ(q.recordCount(), 3);
    q.setRecNo(1);
    // The title is read before the points because volumePoints moves the current row: asked
    // afterwards, it would name Лёгкое from row 3.
    EXPECT_EQ(journals::volumeChartTitle(q), QStringLiteral("График: Печень (объём)"));
    // The place does not filter the points, so Лёгкое's 9 is charted too. The 2025 row is left out
    // for its volume of 0, and the rest run oldest first.
    EXPECT_EQ(journals::volumePoints(q), (QList<QPointF>{{x(2022, 1, 1), 9}, {x(2024, 1, 1), 2.5}}));
    EXPECT_EQ(q.recNo(), 3);

    // The quote would end a string literal if the text were pasted into the statement. Bound, it
    // is just a character that no row contains.
    journals::findContaining(q, QStringLiteral("Таб_Новообразования"), QStringLiteral("Где"), QStringLiteral("50%'"));
    EXPECT_EQ(q.recordCount(), 0);
}

} // namespace
