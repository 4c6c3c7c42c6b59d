// A grid over a query without the window: a posted new row moves to its ordered place in the grid and stays the
// selected row; a store failure's reason reaches the error report's details.

#include "app/datagrid.h"
#include "app/guard.h"
#include "fakedialogs.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/storeerror.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using velentor::app::DataGrid;
namespace store = velentor::store;

class GridOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        connection.open(dir.filePath(QStringLiteral("t.db")), QString(), store::Connection::OpenMode::CreateIfMissing);
        connection.exec(QStringLiteral("CREATE TABLE t (Код INTEGER PRIMARY KEY AUTOINCREMENT, Имя TEXT, Дата REAL)"));
        connection.exec(QStringLiteral("INSERT INTO t (Имя, Дата) VALUES ('А', 100), ('Б', 200), ('В', 300)"));
        query = std::make_unique<store::Query>(connection, QStringLiteral("Q"));
        query->addSql(QStringLiteral("SELECT * FROM t ORDER BY Дата"));
        query->open();
        grid = std::make_unique<DataGrid>(*query, dialogs, QStringLiteral("grid"));
        // Checks every signal of the model against its rows: a move must be announced as one.
        tester = std::make_unique<QAbstractItemModelTester>(grid->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid->show();
    }
    QStringList shownNames() const
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 1).data().toString();
        return out;
    }
    QString selectedName() const { return grid->model()->index(grid->currentIndex().row(), 1).data().toString(); }

    QTemporaryDir dir;
    store::Connection connection;
    velentor::testing::FakeDialogs dialogs;
    std::unique_ptr<store::Query> query;
    std::unique_ptr<DataGrid> grid;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(GridOrder, APostedRowMovesToItsPlaceAndStaysSelected)
{
    query->first();
    query->insert();
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 0); // typed in where the user was
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("Новая")));
    query->fieldByName(QStringLiteral("Дата")).setAsFloat(250);
    query->post();
    EXPECT_EQ(shownNames(),
              (QStringList{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("Новая"), QStringLiteral("В")}));
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(selectedName(), QStringLiteral("Новая"));
}

TEST_F(GridOrder, ChoosingAnotherRowPostsTheNewOneAndSelectsTheRowChosen)
{
    query->first();
    query->insert();
    query->fieldByName(QStringLiteral("Имя")).setAsString(QStringLiteral("Новая"));
    query->fieldByName(QStringLiteral("Дата")).setAsFloat(1000);
    // The user clicks «Б», shown third while the new row stands first.
    const QModelIndex b = grid->model()->index(2, 1);
    ASSERT_EQ(b.data().toString(), QStringLiteral("Б"));
    grid->setCurrentIndex(b);
    EXPECT_EQ(query->state(), store::Query::State::Browse);
    EXPECT_EQ(shownNames(),
              (QStringList{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В"), QStringLiteral("Новая")}));
    EXPECT_EQ(selectedName(), QStringLiteral("Б"));
    EXPECT_EQ(query->fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("Б"));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

TEST(ErrorReport, ShowsTheReasonFirstAndTheEngineTextMarkedInItsDetails)
{
    velentor::testing::FakeDialogs dialogs;
    velentor::app::runGuarded(dialogs, [] {
        throw store::StoreError(QStringLiteral("database is locked"), store::ErrorCause::Locked,
                                QStringLiteral("Файл «/дом/DB_Velentor.mdb» занят другой программой."),
                                QStringLiteral("database is locked"));
    });
    velentor::app::runGuarded(dialogs, [] { throw store::StoreError(QStringLiteral("Без причины.")); });
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("error"));
    // The reason in Russian first; the engine's English words only in the details, marked as such.
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Файл «/дом/DB_Velentor.mdb» занят другой программой."));
    EXPECT_EQ(dialogs.boxes[0].detail, QStringLiteral("Слова библиотеки SQLite (по-английски):\ndatabase is locked"));
    EXPECT_EQ(dialogs.boxes[1].text, QStringLiteral("Без причины."));
    EXPECT_TRUE(dialogs.boxes[1].detail.isEmpty());
}

} // namespace
