// A query's new rows start with the values its owner gives them: shown at once, written with the row, and a row
// that holds nothing else is still dropped when left.
#include "storetestsupport.h"

#include "store/statement.h"

namespace {

using namespace velentor::store;

class NewRowValues : public test::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        c.open(path(), QString(), Connection::OpenMode::CreateIfMissing);
        createSampleTable(c);
        c.exec(QStringLiteral("INSERT INTO t (Имя, Дата, Пол, Глюкоза) VALUES ('Иван', 45000, 'м', 5.0)"));
    }
    QList<QVariantList> rows()
    {
        Statement st(c, QStringLiteral("SELECT Имя, Дата, Пол, Глюкоза FROM t ORDER BY Код"));
        QList<QVariantList> out;
        while (st.step())
            out << QVariantList{st.columnValue(0), st.columnValue(1), st.columnValue(2), st.columnValue(3)};
        return out;
    }
    Connection c;
};

TEST_F(NewRowValues, AreShownAtOnceAndWrittenWithTheRowAlsoWhereTheViewLacksTheColumn)
{
    // The view of one indicator: no Имя among its columns, yet the row belongs to the person.
    auto q = openQuery(c, QStringLiteral("SELECT Дата, Пол, Глюкоза FROM t ORDER BY Дата"));
    q->setNewRowValues([] {
        return QList<std::pair<QString, QVariant>>{{QStringLiteral("Дата"), 46000.0},
                                                   {QStringLiteral("Имя"), QStringLiteral("Ольга")},
                                                   {QStringLiteral("Пол"), QStringLiteral("ж")}};
    });
    q->insert();
    EXPECT_EQ(q->cellText(q->currentRow(), 1), QStringLiteral("ж"));
    EXPECT_FALSE(q->isModified()) << "start values are not the user's";
    q->fieldByName(QStringLiteral("Глюкоза")).setAsString(QStringLiteral("7,2"));
    q->post();
    const QList<QVariantList> stored = rows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][0], QStringLiteral("Иван")); // the row before stays as it was
    EXPECT_DOUBLE_EQ(stored[0][3].toDouble(), 5.0);
    EXPECT_EQ(stored[1][0], QStringLiteral("Ольга"));
    EXPECT_DOUBLE_EQ(stored[1][1].toDouble(), 46000.0);
    EXPECT_EQ(stored[1][2], QStringLiteral("ж"));
    EXPECT_DOUBLE_EQ(stored[1][3].toDouble(), 7.2);
}

TEST_F(NewRowValues, ARowHoldingOnlyItsStartValuesIsDroppedWhenLeftAndAChangedOneIsKept)
{
    auto q = openQuery(c, QStringLiteral("SELECT * FROM t ORDER BY Дата"));
    q->setNewRowValues([] { return QList<std::pair<QString, QVariant>>{{QStringLiteral("Дата"), 46000.0}}; });
    q->insert();
    ASSERT_EQ(q->recordCount(), 2);
    q->setRecNo(2);
    EXPECT_EQ(q->recordCount(), 1);
    EXPECT_EQ(rows().size(), 1) << "nothing written";

    // The user changes the start date: the row is theirs, and the changed value is the one written.
    q->insert();
    q->fieldByName(QStringLiteral("Дата")).setAsFloat(46100.0);
    q->setRecNo(2); // the row that was there before
    const QList<QVariantList> stored = rows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_DOUBLE_EQ(stored[1][1].toDouble(), 46100.0);
    EXPECT_TRUE(stored[1][0].isNull());
}

} // namespace
