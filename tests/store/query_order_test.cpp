// A posted new row stands where the query's order puts it: exactly where the same query, opened again, shows it.

#include "storetestsupport.h"

#include "store/statement.h"
#include "store/storeerror.h"

#include <QSignalSpy>

#include <optional>

namespace velentor::store::test {
namespace {

struct Existing
{
    QString name;
    double date;
};

struct OrderCase
{
    const char* label;
    QString sql;
    QList<Existing> rows;
    int currentBefore; // 0-based row that is current when the new row is inserted
    Existing added;
    std::optional<int> expectedPlace; // where the new row must stand, when the case pins it down
};

class QueryOrderTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_connection.open(path(), QString(), Connection::OpenMode::CreateIfMissing);
        createSampleTable(m_connection);
    }

    void insertRows(const QList<Existing>& rows)
    {
        Statement st(m_connection, QStringLiteral("INSERT INTO t (Имя, Дата) VALUES (?, ?)"));
        for (const Existing& r : rows) {
            st.reset();
            st.bind(1, r.name);
            st.bind(2, r.date);
            st.step();
        }
    }

    // The keys of the query's rows in its order, read without moving its current row.
    static QStringList keys(const Query& q)
    {
        QStringList out;
        const int f = q.fieldIndex(QStringLiteral("Код"));
        for (int row = 0; row < q.recordCount(); ++row)
            out << q.cellText(row, f);
        return out;
    }

    // The keys as the same SQL shows them when opened afresh.
    QStringList keysOnReopen(const QString& sql)
    {
        auto fresh = openQuery(m_connection, sql);
        return keys(*fresh);
    }

    static void addRow(Query& q, const Existing& row)
    {
        q.insert();
        q.fieldByName(QStringLiteral("Имя")).setAsString(row.name);
        q.fieldByName(QStringLiteral("Дата")).setAsFloat(row.date);
        q.post();
    }

    Connection m_connection;
};

TEST_F(QueryOrderTest, APostedRowStandsWhereAReopenShowsItAndStaysCurrent)
{
    // clang-format off
    const QList<Existing> three = {{QStringLiteral("Аспирин"), 100}, {QStringLiteral("Бисопролол"), 200},
                                   {QStringLiteral("Витамин D"), 300}};
    const QList<Existing> ties = {{QStringLiteral("Аспирин"), 100}, {QStringLiteral("Аспирин"), 200},
                                  {QStringLiteral("Бисопролол"), 200}, {QStringLiteral("Витамин D"), 300}};
    const QList<OrderCase> cases = {
        {"ascending, newest entry goes last", QStringLiteral("SELECT * FROM t ORDER BY Дата"), three, 1,
         {QStringLiteral("Аспирин"), 400}, 3},
        {"ascending, an older date goes in between", QStringLiteral("SELECT * FROM t ORDER BY Дата ASC"), three, 2,
         {QStringLiteral("Аспирин"), 150}, 1},
        {"ascending, the oldest goes first", QStringLiteral("SELECT * FROM t ORDER BY Дата"), three, 2,
         {QStringLiteral("Аспирин"), 50}, 0},
        {"descending, newest entry goes first", QStringLiteral("SELECT * FROM t ORDER BY Дата DESC"), three, 2,
         {QStringLiteral("Аспирин"), 400}, 0},
        {"descending, in between", QStringLiteral("SELECT * FROM t ORDER BY Дата desc"), three, 0,
         {QStringLiteral("Аспирин"), 250}, 1},
        {"ascending tie goes after the equal rows", QStringLiteral("SELECT * FROM t ORDER BY Дата"), ties, 0,
         {QStringLiteral("Ибупрофен"), 200}, 3},
        {"descending tie", QStringLiteral("SELECT * FROM t ORDER BY Дата DESC"), ties, 3,
         {QStringLiteral("Ибупрофен"), 200}, std::nullopt},
        {"two keys", QStringLiteral("SELECT * FROM t ORDER BY Имя, Дата DESC"), ties, 3,
         {QStringLiteral("Аспирин"), 150}, 1},
        {"text order with a collation", QStringLiteral("SELECT * FROM t ORDER BY Имя COLLATE NOCASE DESC"), three, 0,
         {QStringLiteral("бета"), 1}, std::nullopt},
        {"an expression", QStringLiteral("SELECT * FROM t ORDER BY -Дата"), three, 0, {QStringLiteral("Х"), 250},
         1},
        {"with a bound filter", QStringLiteral("SELECT * FROM t WHERE Дата > 0 ORDER BY Дата"), three, 0,
         {QStringLiteral("Х"), 250}, 2},
        {"no ORDER BY: after every row", QStringLiteral("SELECT * FROM t"), three, 0, {QStringLiteral("Х"), 1}, 3},
        {"empty table", QStringLiteral("SELECT * FROM t ORDER BY Дата DESC"), {}, -1, {QStringLiteral("Х"), 1}, 0},
    };
    // clang-format on
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_connection.exec(QStringLiteral("DELETE FROM t"));
        insertRows(c.rows);
        auto q = openQuery(m_connection, c.sql);
        if (c.currentBefore >= 0)
            q->setRecNo(c.currentBefore + 1);
        QSignalSpy moved(q.get(), &Query::rowMoveBegin);
        addRow(*q, c.added);

        EXPECT_EQ(keys(*q), keysOnReopen(c.sql));
        EXPECT_EQ(q->fieldByName(QStringLiteral("Имя")).asString(), c.added.name);
        EXPECT_EQ(q->fieldByName(QStringLiteral("Дата")).asFloat(), c.added.date);
        if (c.expectedPlace) {
            EXPECT_EQ(q->currentRow(), *c.expectedPlace);
        }
        // A move is announced from the row being typed into to the row it lands on.
        if (!moved.isEmpty()) {
            EXPECT_EQ(moved.size(), 1);
            EXPECT_EQ(moved.at(0).at(0).toInt(), std::max(c.currentBefore, 0));
            EXPECT_EQ(moved.at(0).at(1).toInt(), q->currentRow());
        } else {
            EXPECT_EQ(q->currentRow(), std::max(c.currentBefore, 0));
        }
    }
}

TEST_F(QueryOrderTest, TheSameNameEnteredTwiceIsFoundFirstInOrderOfEntry)
{
    insertRows({{QStringLiteral("Бисопролол"), 100}, {QStringLiteral("Витамин D"), 200}});
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
    q->setRecNo(1);
    addRow(*q, {QStringLiteral("Аспирин"), 300});
    q->setRecNo(1);
    addRow(*q, {QStringLiteral("Аспирин"), 301});
    EXPECT_EQ(keys(*q),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    ASSERT_TRUE(q->locate(QStringLiteral("Имя"), QStringLiteral("асп")));
    EXPECT_EQ(q->fieldByName(QStringLiteral("Код")).asString(), QStringLiteral("3"));
}

TEST_F(QueryOrderTest, MovingAwayFromANewRowLandsOnTheRowThatWasChosen)
{
    // The grid shows the new row where it was typed; choosing another row posts it, the row moves, and the row
    // the user pointed at must still be the one that becomes current.
    insertRows({{QStringLiteral("А"), 100}, {QStringLiteral("Б"), 200}, {QStringLiteral("В"), 300}});
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "new row moves past the chosen one" : "new row moves before the chosen one");
        auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата") +
                                             (forward ? QString() : QStringLiteral(" DESC")));
        q->setRecNo(forward ? 1 : q->recordCount());
        const int typedAt = q->currentRow();
        q->insert();
        q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("Новый"));
        q->fieldByName(QStringLiteral("Дата")).setAsFloat(1000);
        // Before the post the rows stand: new row at typedAt, the others around it.
        const int chosen = typedAt == 0 ? 2 : typedAt - 1;
        const QString chosenKey = q->cellText(chosen, q->fieldIndex(QStringLiteral("Код")));
        q->setRecNo(chosen + 1);
        EXPECT_EQ(q->state(), Query::State::Browse);
        EXPECT_EQ(q->fieldByName(QStringLiteral("Код")).asString(), chosenKey);
        EXPECT_EQ(keys(*q), keysOnReopen(q->sql()));
        m_connection.exec(QStringLiteral("DELETE FROM t WHERE Имя = 'Новый'"));
    }
}

TEST_F(QueryOrderTest, TheOrderIsAskedWithTheValuesTheQueryWasOpenedWith)
{
    insertRows({{QStringLiteral("А"), 100}, {QStringLiteral("Б"), 200}, {QStringLiteral("В"), 300}});
    Query q(m_connection, QStringLiteral("Q"));
    q.addSql(QStringLiteral("SELECT * FROM t WHERE Имя LIKE :p ORDER BY Дата DESC"));
    q.bindValue(QStringLiteral("p"), QStringLiteral("%"));
    q.open();
    q.setRecNo(2);
    // A value bound since the open belongs to the next open.
    q.bindValue(QStringLiteral("p"), QStringLiteral("нет такого"));
    addRow(q, {QStringLiteral("Г"), 400});
    EXPECT_EQ(q.currentRow(), 0);
    q.setRecNo(2);
    addRow(q, {QStringLiteral("Д"), 0});
    EXPECT_EQ(q.currentRow(), 4);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("Д"));
}

TEST_F(QueryOrderTest, ARowTheFilterDoesNotSelectStaysWhereItWasTyped)
{
    // A reopen would drop it; until then it stays in sight where the user typed it.
    insertRows({{QStringLiteral("А"), 100}, {QStringLiteral("Б"), 200}, {QStringLiteral("В"), 300}});
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t WHERE Имя <> 'Х' ORDER BY Дата"));
    q->setRecNo(2);
    addRow(*q, {QStringLiteral("Х"), 1000});
    EXPECT_EQ(q->currentRow(), 1);
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("Х"));
}

TEST_F(QueryOrderTest, ARowWhoseOrderKeyIsChangedMovesOnlyThen)
{
    // As after the navigator's Insert: the row is posted with its first cell, its date typed in afterwards.
    insertRows({{QStringLiteral("А"), 100}, {QStringLiteral("Б"), 200}, {QStringLiteral("В"), 300}});
    const QString sql = QStringLiteral("SELECT * FROM t ORDER BY Дата");
    auto q = openQuery(m_connection, sql);
    q->setRecNo(3);
    q->insert();
    q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("Новая"));
    q->post(); // no date yet: empty sorts first
    EXPECT_EQ(q->currentRow(), 0);
    EXPECT_EQ(keys(*q), keysOnReopen(sql));
    q->fieldByName(QStringLiteral("Дата")).setAsFloat(250);
    q->post();
    EXPECT_EQ(q->currentRow(), 2);
    EXPECT_EQ(keys(*q), keysOnReopen(sql));

    QSignalSpy moved(q.get(), &Query::rowMoveBegin);
    q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("Переименована"));
    q->post();
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(q->currentRow(), 2);
}

} // namespace
} // namespace velentor::store::test
