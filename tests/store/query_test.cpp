// The dataset operations against a real database file: SQL forms, navigation, editing and durability.

#include "storetestsupport.h"

#include "store/statement.h"
#include "store/storeerror.h"

#include <QFile>

#include <functional>

namespace velentor::store::test {
namespace {

struct Row
{
    QString name;
    double date;
    QString sex;
    QVariant glucose;
};

// Gives a test its own database with five rows, whose keys run 1 to 5 as inserted, while date
// order is keys 2, 3, 1, 4, 5. Edits go through a Query and are mostly checked with count(), which
// asks the table itself, so a change held only in the dataset's memory would be noticed. The
// record numbers and counts expected below rest on these rows; changing one means going through
// the tests again.
class QueryTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // PostIsDurableForASecondConnectionAndAFileCopy opens this file and its copy with the same
        // second argument, so these literals change together.
        m_connection.open(path(), QStringLiteral("abcdefghi"), Connection::OpenMode::CreateIfMissing);
        createSampleTable(m_connection);
        // Inserted out of date order on purpose; "Анна" is a prefix of "Анна Петровна".
        insertRows({{QStringLiteral("Иван"), 44300, QStringLiteral("м"), 5.1},
                    {QStringLiteral("Анна Петровна"), 44200, QStringLiteral("ж"), 6.4},
                    {QStringLiteral("анна"), 44250, QStringLiteral("ж"), QVariant()},
                    {QStringLiteral("Пётр"), 44400.5, QStringLiteral("м"), 4.9},
                    {QStringLiteral("Анна Петровна"), 44500, QStringLiteral("ж"), 7.2}});
    }

    // Writes past any open Query: one that is already open must be refreshed before it shows these
    // rows.
    void insertRows(const QList<Row>& rows)
    {
        Statement st(m_connection, QStringLiteral("INSERT INTO t (Имя, Дата, Пол, Глюкоза) VALUES (?, ?, ?, ?)"));
        for (const Row& r : rows) {
            // The prepared statement is reused for the next row. SQLite refuses new bindings on a
            // statement that has been stepped until it is reset.
            st.reset();
            st.bind(1, r.name);
            st.bind(2, r.date);
            st.bind(3, r.sex);
            st.bind(4, r.glucose);
            st.step();
        }
    }

    // The argument is appended to the SQL as it stands, so it has to be a whole clause including
    // the word WHERE; left out, the entire table is counted.
    qint64 count(const QString& where = QString())
    {
        Statement st(m_connection, QStringLiteral("SELECT count(*) FROM t ") + where);
        st.step();
        return st.columnInt(0);
    }

    // Reads by moving the current row, so the query is left on its last row, and an edit still
    // pending would be posted by the first move. With no rows the loop doesn't run and the list is
    // empty.
    static QStringList column(Query& q, const QString& name)
    {
        QStringList values;
        const int n = q.recordCount();
        for (int i = 1; i <= n; ++i) {
            q.setRecNo(i);
            values << q.fieldByName(name).asString();
        }
        return values;
    }

    // Values are bound before open(), which throws when a parameter has none. The map's keys are
    // the parameter names without the colon they carry in the SQL.
    std::unique_ptr<Query> withParams(const QString& sql, const QMap<QString, QVariant>& params)
    {
        auto q = std::make_unique<Query>(m_connection, QStringLiteral("Q"));
        q->clearSql();
        q->addSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q->bindValue(it.key(), it.value());
        q->open();
        return q;
    }

    Connection m_connection;
};

TEST_F(QueryTest, SelectStarGivesTheTableColumnsInOrder)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
    EXPECT_EQ(q->fieldCount(), 6);
    EXPECT_EQ(q->fieldNames(),
              (QStringList{QStringLiteral("Код"), QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Пол"),
                           QStringLiteral("Глюкоза"), QStringLiteral("Холестерин")}));
    EXPECT_EQ(q->field(4).name(), QStringLiteral("Глюкоза"));
    EXPECT_EQ(q->recordCount(), 5);
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(column(*q, QStringLiteral("Имя")),
              (QStringList{QStringLiteral("Анна Петровна"), QStringLiteral("анна"), QStringLiteral("Иван"),
                           QStringLiteral("Пётр"), QStringLiteral("Анна Петровна")}));
    // column() walked through the rows and left the fifth one current.
    EXPECT_EQ(q->recNo(), 5);
    EXPECT_TRUE(q->isUpdatable());
}

TEST_F(QueryTest, NavigationStaysWithinTheRows)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
    // next() on the last row and prior() on the first must neither move nor throw, unlike
    // setRecNo() with a number out of range.
    q->last();
    q->next();
    EXPECT_EQ(q->recNo(), 5);
    EXPECT_TRUE(q->eof());
    q->first();
    q->prior();
    EXPECT_EQ(q->recNo(), 1);
    q->next();
    EXPECT_EQ(q->fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("анна"));
    // Record numbers start at 1, so 0 and 6 lie just outside the five rows. A refused move must
    // leave row 2, reached by next() above, current.
    EXPECT_THROW(q->setRecNo(6), StoreError);
    EXPECT_THROW(q->setRecNo(0), StoreError);
    EXPECT_EQ(q->recNo(), 2);
}

TEST_F(QueryTest, SelectDistinctListsEachNameOnceAndIsReadOnly)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT DISTINCT Имя FROM t"));
    EXPECT_EQ(q->recordCount(), 4); // "анна" and "Анна Петровна" are different names
    // A distinct name can stand for several table rows, as "Анна Петровна" does for two here, so
    // there is no single row an edit could be written to.
    EXPECT_FALSE(q->isUpdatable());
    EXPECT_THROW(q->edit(), StoreError);
}

TEST_F(QueryTest, LikeIgnoresLetterCaseForCyrillicAndHonoursWildcards)
{
    struct Case
    {
        const char* pattern;
        int matches;
    };
    // Counts are out of the five seeded rows. "анна%" takes "анна" and both "Анна Петровна";
    // "А_на" takes just the four-letter name; "Анна Петровна_" takes none, since the underscore
    // demands one more character. SQLite's built-in LIKE folds case for ASCII alone, so the
    // upper-case Cyrillic patterns need a comparison that goes beyond it.
    const Case cases[] = {
        {"анна%", 3}, {"АННА%", 3}, {"%ПЕТРОВНА", 2}, {"%на%", 3}, {"А_на", 1},           {"_ван", 1},
        {"пётр", 1},  {"ПЁТР", 1},  {"Анна", 1},      {"%", 5},    {"Анна Петровна_", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto q = withParams(QStringLiteral("SELECT * FROM t WHERE Имя LIKE :p"),
                            {{QStringLiteral("p"), QString::fromUtf8(c.pattern)}});
        EXPECT_EQ(q->recordCount(), c.matches);
    }
    // Written into the SQL text as well as bound; Е and Ё are different letters.
    EXPECT_EQ(openQuery(m_connection, QStringLiteral("SELECT * FROM t WHERE Имя LIKE '%ПЕТР%'"))->recordCount(), 2);
}

TEST_F(QueryTest, LikeEscapeMakesWildcardsLiteral)
{
    insertRows({{QStringLiteral("100%"), 44600, QStringLiteral("м"), QVariant()},
                {QStringLiteral("1000"), 44601, QStringLiteral("м"), QVariant()},
                {QStringLiteral("a_b"), 44602, QStringLiteral("м"), QVariant()},
                {QStringLiteral("axb"), 44603, QStringLiteral("м"), QVariant()}});
    // Unescaped, the percent sign matches any tail, so "1000" is found along with "100%". With the
    // escape in the next check it is a plain character and "1000" drops out.
    EXPECT_EQ(count(QStringLiteral("WHERE Имя LIKE '100%'")), 2);
    EXPECT_EQ(count(QStringLiteral("WHERE Имя LIKE '100!%' ESCAPE '!'")), 1);
    EXPECT_EQ(count(QStringLiteral("WHERE Имя LIKE 'a!_b' ESCAPE '!'")), 1);
    // The underscore is a wildcard again and letter case is ignored, so both "a_b" and "axb"
    // match.
    EXPECT_EQ(count(QStringLiteral("WHERE Имя LIKE 'A_B'")), 2);
}

TEST_F(QueryTest, BetweenOnDaySerialsIncludesBothEnds)
{
    auto q = withParams(QStringLiteral("SELECT * FROM t WHERE Дата between :from and :to ORDER BY Дата"),
                        {{QStringLiteral("from"), 44250.0}, {QStringLiteral("to"), 44400.0}});
    // 44250 and 44300 lie within the bounds, the first exactly on one. Пётр at 44400.5 is half a
    // day past the upper bound and stays out.
    EXPECT_EQ(column(*q, QStringLiteral("Имя")), (QStringList{QStringLiteral("анна"), QStringLiteral("Иван")}));

    // Whole-day comparison takes in the row that carries a time of day.
    auto whole =
        openQuery(m_connection, QStringLiteral("SELECT * FROM t WHERE CAST(Дата AS INTEGER) between 44300 and 44400"));
    // The cast cuts 44400.5 down to 44400, so Пётр now counts beside Иван.
    EXPECT_EQ(whole->recordCount(), 2);
}

TEST_F(QueryTest, OrderByDescending)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата desc"));
    // Text shows a time of day just where the serial has a fraction, so 44400.5 alone gets
    // 12:00:00.
    EXPECT_EQ(column(*q, QStringLiteral("Дата")),
              (QStringList{QStringLiteral("31.10.2021"), QStringLiteral("23.07.2021 12:00:00"),
                           QStringLiteral("14.04.2021"), QStringLiteral("23.02.2021"), QStringLiteral("04.01.2021")}));
}

TEST_F(QueryTest, BoundParametersWithTrickyValuesStayValues)
{
    // Quotes, wildcards, a statement separator and a line break would each alter the meaning or
    // the match if pasted into SQL. They are written through post() and then searched for with a
    // bound value, so both directions are covered.
    const QStringList tricky = {
        QStringLiteral("O'Brien"), QStringLiteral("Анна \"Аня\""),        QStringLiteral("100%"),
        QStringLiteral("a_b"),     QStringLiteral("'; DROP TABLE t; --"), QStringLiteral("строка\r\nвторая")};
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t"));
    for (const QString& name : tricky) {
        q->insert();
        q->fieldByName(QStringLiteral("Имя")).setAsString(name);
        q->post();
    }
    for (const QString& name : tricky) {
        SCOPED_TRACE(name.toStdString());
        auto found = withParams(QStringLiteral("SELECT * FROM t WHERE Имя = :n"), {{QStringLiteral("n"), name}});
        ASSERT_EQ(found->recordCount(), 1);
        EXPECT_EQ(found->fieldByName(QStringLiteral("Имя")).asString(), name);
    }
    // Five seeded rows plus six new ones; the count also shows that the table outlived the name
    // containing DROP TABLE.
    EXPECT_EQ(count(), 5 + tricky.size());
}

TEST_F(QueryTest, MissingParameterIsAnError)
{
    auto q = std::make_unique<Query>(m_connection, QStringLiteral("Q"));
    q->addSql(QStringLiteral("SELECT * FROM t WHERE Имя = :name"));
    // SQLite treats an unbound parameter as NULL, which equals nothing, so without this error the
    // mistake would look like an ordinary empty result.
    EXPECT_THROW(q->open(), StoreError);
    EXPECT_FALSE(q->isOpen());
}

TEST_F(QueryTest, PostIsDurableForASecondConnectionAndAFileCopy)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
    // Third by date is Иван, the row the second connection looks up below.
    q->setRecNo(3);
    // Setting a field starts the edit by itself, with no call to edit(). The decimal separator is
    // a comma.
    q->fieldByName(QStringLiteral("Глюкоза")).setAsString(QStringLiteral("5,85"));
    q->post();
    q->insert();
    q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("Новый"));
    q->post();

    Connection second;
    second.open(path(), QStringLiteral("abcdefghi"));
    auto q2 = openQuery(second, QStringLiteral("SELECT * FROM t WHERE Имя = 'Иван'"));
    EXPECT_EQ(q2->fieldByName(QStringLiteral("Глюкоза")).asString(), QStringLiteral("5,85"));

    // The file alone holds every committed change: a byte copy taken now is a whole database.
    ASSERT_TRUE(QFile::copy(path(), path(QStringLiteral("copy.db"))));
    // In write-ahead mode SQLite may keep committed changes in a separate -wal file, which a copy
    // of the main file alone would miss.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal")));
    Connection copy;
    copy.open(path(QStringLiteral("copy.db")), QStringLiteral("abcdefghi"));
    EXPECT_EQ(openQuery(copy, QStringLiteral("SELECT * FROM t WHERE Имя = 'Новый'"))->recordCount(), 1);
}

TEST_F(QueryTest, NarrowedQueryPostsIntoItsRowOnly)
{
    // Neither the key nor the name is among the selected columns, yet the query must still be
    // updatable and find the right table row.
    auto q = withParams(QStringLiteral("SELECT Дата, Пол, \"Глюкоза\" FROM t WHERE Имя = :name ORDER BY Дата"),
                        {{QStringLiteral("name"), QStringLiteral("Анна Петровна")}});
    ASSERT_TRUE(q->isUpdatable());
    EXPECT_EQ(q->fieldNames(), (QStringList{QStringLiteral("Дата"), QStringLiteral("Пол"), QStringLiteral("Глюкоза")}));
    ASSERT_EQ(q->recordCount(), 2);
    q->last();
    q->fieldByName(QStringLiteral("Глюкоза")).setAsString(QStringLiteral("6,05"));
    q->post();

    // Both rows of the result share the name in the filter, so an update going by name would
    // change the two of them. The checks show the 44500 row changed with its name intact, the
    // 44200 row still at 6.4, and no other row holding 6.05.
    EXPECT_EQ(count(QStringLiteral("WHERE Глюкоза = 6.05 AND Дата = 44500 AND Имя = 'Анна Петровна'")), 1);
    EXPECT_EQ(count(QStringLiteral("WHERE Глюкоза = 6.4 AND Дата = 44200")), 1);
    EXPECT_EQ(count(QStringLiteral("WHERE Глюкоза = 6.05")), 1);
}

TEST_F(QueryTest, EditOnAnEmptyQueryStartsAnInsert)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t WHERE Имя = 'никто'"));
    ASSERT_EQ(q->recordCount(), 0);
    // There is no current row to edit, so a new one is begun instead.
    q->edit();
    EXPECT_EQ(q->state(), Query::State::Insert);
    q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("Пётр"));
    q->post();
    // The posted name doesn't satisfy the query's filter, yet the row stays in the open result.
    // The table count of 2 is this row and the seeded Пётр.
    EXPECT_EQ(q->recordCount(), 1);
    EXPECT_EQ(count(QStringLiteral("WHERE Имя = 'Пётр'")), 2);
}

TEST_F(QueryTest, SettingAFieldOfAnEmptyQueryInsertsARow)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t WHERE Имя = 'никто'"));
    // The setter alone must begin the insert here, without edit() or insert().
    q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("никто"));
    q->post();
    EXPECT_EQ(count(QStringLiteral("WHERE Имя = 'никто'")), 1);
}

TEST_F(QueryTest, InsertAndPostReadsBackTheKey)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t"));
    q->insert();
    // The key stays empty until post(), because the database assigns it on writing; 6 then follows
    // the five seeded rows.
    EXPECT_EQ(q->fieldByName(QStringLiteral("Код")).asString(), QString());
    q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("Мария"));
    q->fieldByName(QStringLiteral("Дата")).setAsString(QStringLiteral("01.06.2021"));
    q->post();
    EXPECT_EQ(q->state(), Query::State::Browse);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Код")).asString(), QStringLiteral("6"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("Код")).asFloat(), 6);
    EXPECT_EQ(q->recordCount(), 6);

    q->insert();
    q->post(); // a row with nothing set still gets its own key
    EXPECT_EQ(q->fieldByName(QStringLiteral("Код")).asString(), QStringLiteral("7"));
    EXPECT_EQ(count(), 7);
}

TEST_F(QueryTest, CancelLeavesTheRowAndTheFileAsTheyWere)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
    q->setRecNo(2);
    q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("изменено"));
    EXPECT_EQ(q->state(), Query::State::Edit);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("изменено"));
    q->cancel();
    EXPECT_EQ(q->fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("анна"));
    EXPECT_EQ(q->recNo(), 2);

    q->insert();
    q->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("отменено"));
    // The pending new row already counts as a record, though the table still holds five.
    EXPECT_EQ(q->recordCount(), 6);
    q->cancel();
    EXPECT_EQ(q->recordCount(), 5);
    // Cancelling the insert makes the row that was current before it current again, here row 2.
    EXPECT_EQ(q->fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("анна"));
    EXPECT_EQ(count(QStringLiteral("WHERE Имя IN ('изменено', 'отменено')")), 0);
    EXPECT_EQ(count(), 5);
}

TEST_F(QueryTest, MovingAwayPostsAPendingEdit)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
    // The query opens on its first row, so this edits the 44200 row; next() is what has to write
    // it.
    q->fieldByName(QStringLiteral("Глюкоза")).setAsFloat(9.5);
    q->next();
    EXPECT_EQ(q->state(), Query::State::Browse);
    EXPECT_EQ(count(QStringLiteral("WHERE Глюкоза = 9.5")), 1);
}

TEST_F(QueryTest, LeavingAnUntouchedNewRowDropsItAndLandsOnTheRowAskedFor)
{
    // Dates in order: 44200 Анна Петровна, 44250 анна, 44300 Иван, 44400.5 Пётр, 44500 Анна Петровна.
    struct Case
    {
        const char* what;
        int insertAt; // row number made current before the insert
        std::function<void(Query&)> leave;
        // Name on the current row after leaving; empty where a fresh new row is current.
        QString landsOn;
    };
    // The new row takes the place of the current one and pushes it down. Inserted at 2, it makes
    // the order Анна Петровна, new, анна, Иван, so setRecNo(4) means Иван, although he is row 3
    // once the new row is dropped. The number has to be understood as it stood before the drop.
    const QList<Case> cases = {
        {"a row below", 2, [](Query& q) { q.setRecNo(4); }, QStringLiteral("Иван")},
        {"a row above", 3, [](Query& q) { q.setRecNo(1); }, QStringLiteral("Анна Петровна")},
        {"next", 2, [](Query& q) { q.next(); }, QStringLiteral("анна")},
        {"prior", 2, [](Query& q) { q.prior(); }, QStringLiteral("Анна Петровна")},
        {"last", 1, [](Query& q) { q.last(); }, QStringLiteral("Анна Петровна")},
        {"another insert", 2, [](Query& q) { q.insert(); }, QString()},
        {"refresh", 2, [](Query& q) { q.refresh(); }, QStringLiteral("анна")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
        q->setRecNo(c.insertAt);
        q->insert();
        ASSERT_EQ(q->recordCount(), 6);
        c.leave(*q);
        EXPECT_EQ(count(), 5) << "nothing written";
        EXPECT_EQ(q->fieldByName(QStringLiteral("Имя")).asString(), c.landsOn);
        // After "another insert" a second new row is pending and would be counted as a sixth
        // record, so it is cancelled first.
        if (q->state() == Query::State::Insert)
            q->cancel();
        EXPECT_EQ(q->recordCount(), 5);
    }
}

TEST_F(QueryTest, ANewRowWithAValueIsPostedOnLeavingAndAnExplicitPostWritesEvenAnEmptyOne)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
    q->insert();
    q->fieldByName(QStringLiteral("Имя")).setAsString(QString());
    q->last();
    EXPECT_EQ(count(), 6) << "a value set, even an empty one, is an entry";
    q->insert();
    // No field was set, so moving away would have dropped this row; an explicit post() writes it
    // all the same.
    q->post();
    EXPECT_EQ(count(), 7);
}

TEST_F(QueryTest, DeleteRemovesTheCurrentRowFromTheFile)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
    q->setRecNo(2);
    q->remove();
    EXPECT_EQ(q->recordCount(), 4);
    // The row below moves up into the gap, so the number stays 2 while the current row becomes
    // Иван.
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("Иван"));
    EXPECT_EQ(count(QStringLiteral("WHERE Имя = 'анна'")), 0);
    q->last();
    q->remove();
    // Row 4 was the last, with nothing below to move up, so the row before it becomes current.
    EXPECT_EQ(q->recNo(), 3);
    EXPECT_EQ(count(), 3);
}

TEST_F(QueryTest, LocateFindsTheFirstRowByCaseInsensitivePrefix)
{
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM t"));
    insertRows({{QString(), 44700, QStringLiteral("ж"), QVariant()}});
    // The sixth row was inserted behind the open query's back, so it is read in here.
    q->refresh();
    struct Case
    {
        const char* key;
        bool found;
        int recNo;
    };
    // The cases share one query and run in order, and the current row carries over: the key with a
    // trailing space matches nothing and stays on 4, where "ПЁТ" had put it.
    const Case cases[] = {
        {"анна", true, 2}, // "Анна Петровна" comes before "анна" in key order
        {"АННА П", true, 2},
        {"анна", true, 2},
        {"ив", true, 1},
        {"ПЁТ", true, 4},
        {"Анна Петровна ", false, 4}, // no match: the current row stays
        {"", true, 6},                // an empty key finds a row whose name is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(q->locate(QStringLiteral("Имя"), QString::fromUtf8(c.key)), c.found);
        EXPECT_EQ(q->recNo(), c.recNo);
    }
    // The search begins at the first row, not the current one: from row 3, which also matches, it
    // goes back to 2. The column name is found regardless of letter case too.
    q->setRecNo(3);
    EXPECT_TRUE(q->locate(QStringLiteral("имя"), QStringLiteral("А")));
    EXPECT_EQ(q->recNo(), 2);
}

TEST_F(QueryTest, ATableWithNoRowsOpensEmpty)
{
    m_connection.exec(QStringLiteral("CREATE TABLE e (Код INTEGER PRIMARY KEY AUTOINCREMENT, Дата DATETIME)"));
    auto q = openQuery(m_connection, QStringLiteral("SELECT * FROM e ORDER BY Дата"));
    EXPECT_EQ(q->recordCount(), 0);
    // Record number 0 means there is no current row. Reading a field then gives empty text instead
    // of throwing, and locate() simply reports no match.
    EXPECT_EQ(q->recNo(), 0);
    EXPECT_EQ(q->fieldByName(QStringLiteral("Дата")).asString(), QString());
    EXPECT_FALSE(q->locate(QStringLiteral("Дата"), QStringLiteral("0")));
}

} // namespace
} // namespace velentor::store::test
