// Panels kept in their own table: created beside a file's tables, a standard one per kind, the user's own saved,
// renamed, refused and listed in their order.
#include "labsheetsupport.h"

#include "labsheet/panels.h"
#include "store/connection.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QFile>
#include <QTemporaryDir>

namespace velentor::labsheet::test {

namespace {

// Each test starts with a new file that has the standard tables but no panels table; a test that
// wants panels calls ensurePanels itself.
class Panels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.filePath(QStringLiteral("t.db")), QStringLiteral("pw"),
                store::Connection::OpenMode::CreateIfMissing);
        store::standardschema::createAll(db);
    }
    // Declared before the connection, so it is destroyed after it: the directory is not removed
    // while db still exists.
    QTemporaryDir dir;
    store::Connection db;
};

} // namespace

TEST_F(Panels, AFileWithoutThemGetsTheTableAndAStandardPanelPerKind)
{
    EXPECT_FALSE(db.hasTable(kPanelsTable));
    // Counted beforehand to show that exactly one table is added.
    const QStringList tablesBefore = db.tableNames();
    ensurePanels(db);
    EXPECT_TRUE(db.hasTable(kPanelsTable));
    EXPECT_EQ(db.tableNames().size(), tablesBefore.size() + 1);
    for (const QString& kind : {QStringLiteral("БАК"), QStringLiteral("ОАК"), QStringLiteral("ОАМ")}) {
        const QList<Panel> panels = panelsOf(db, kind);
        ASSERT_EQ(panels.size(), 1);
        // A positive id means that the panel is a stored row; one offered without being stored has
        // id 0.
        EXPECT_GT(panels[0].id, 0);
        EXPECT_EQ(panels[0].name, standardPanelName(kind));
        EXPECT_EQ(panels[0].indicators, standardPanel(kind));
    }
    // Every indicator of the standard panels is a column of the standard schema.
    for (const auto& [kind, table] : {std::pair{QStringLiteral("БАК"), QStringLiteral("Таб_БАК")},
                                      {QStringLiteral("ОАК"), QStringLiteral("Таб_ОАК")},
                                      {QStringLiteral("ОАМ"), QStringLiteral("Таб_ОАМ")}}) {
        const QStringList columns = store::standardschema::indicators(table);
        for (const QString& name : standardPanel(kind))
            EXPECT_TRUE(columns.contains(name)) << name.toStdString();
    }
    // Connecting again adds nothing.
    ensurePanels(db);
    EXPECT_EQ(panelsOf(db, QStringLiteral("ОАК")).size(), 1);
}

TEST_F(Panels, TheUsersOwnAreKeptAndTheStandardOneIsNotAddedBack)
{
    ensurePanels(db);
    // Id 0 asks for a new row, and the id it was given comes back. Passing that id again later
    // changes the same row.
    const qint64 ours = savePanel(db, {0,
                                       QStringLiteral("ОАК"),
                                       QStringLiteral("ОАК — наша лаборатория"),
                                       {QStringLiteral("Лейкоциты"), QStringLiteral("Гемоглобин")}});
    // Two panels are listed at this point, and the test does not rely on their order: if the first
    // is ours, the last is the standard one, otherwise the first is.
    deletePanel(db, panelsOf(db, QStringLiteral("ОАК")).constFirst().id == ours
                        ? panelsOf(db, QStringLiteral("ОАК")).constLast().id
                        : panelsOf(db, QStringLiteral("ОАК")).constFirst().id);
    // Stands for the next connection to the file: the kind now has only the user's panel, and the
    // deleted standard one must stay deleted.
    ensurePanels(db);
    const QList<Panel> panels = panelsOf(db, QStringLiteral("ОАК"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].id, ours);
    EXPECT_EQ(panels[0].indicators, (QStringList{QStringLiteral("Лейкоциты"), QStringLiteral("Гемоглобин")}));
    // Edited: renamed and reordered in place.
    savePanel(db, {ours,
                   QStringLiteral("ОАК"),
                   QStringLiteral("  ОАК —  поликлиника "),
                   {QStringLiteral("Гемоглобин"), QStringLiteral("Лейкоциты"), QStringLiteral("СОЭ")}});
    const Panel edited = panelsOf(db, QStringLiteral("ОАК")).constFirst();
    EXPECT_EQ(edited.id, ours);
    // The name is stored with its outer blanks cut and the double blank inside reduced to one.
    EXPECT_EQ(edited.name, QStringLiteral("ОАК — поликлиника"));
    EXPECT_EQ(edited.indicators.size(), 3);
}

TEST_F(Panels, AnEmptyOrTakenNameAndAnEmptyListAreRefused)
{
    ensurePanels(db);
    // Gives the message of the refusal, or an empty string if the panel was saved, so a panel
    // wrongly accepted fails the comparison.
    const auto refusal = [&](const Panel& p) {
        try {
            savePanel(db, p);
        } catch (const store::StoreError& e) {
            return e.message();
        }
        return QString();
    };
    // A name of blanks alone counts as empty.
    EXPECT_EQ(refusal({0, QStringLiteral("ОАК"), QStringLiteral("  "), {QStringLiteral("СОЭ")}}),
              QStringLiteral("Введите название бланка."));
    EXPECT_EQ(refusal({0, QStringLiteral("ОАК"), QStringLiteral("Новый"), {}}),
              QStringLiteral("В бланке нет ни одного показателя: добавьте хотя бы один."));
    // The id is 0, so this is a second panel under a name already stored for the kind, not an edit
    // of the first.
    EXPECT_EQ(refusal({0, QStringLiteral("ОАК"), standardPanelName(QStringLiteral("ОАК")), {QStringLiteral("СОЭ")}}),
              QStringLiteral("Бланк «ОАК — стандартный бланк» для «ОАК» уже есть: выберите другое название."));
    // The same name for another kind is its own panel.
    EXPECT_GT(
        savePanel(db,
                  {0, QStringLiteral("БАК"), standardPanelName(QStringLiteral("ОАК")), {QStringLiteral("Глюкоза")}}),
        0);
}

TEST_F(Panels, AReadOnlyFileIsLeftAsItIsAndOffersTheStandardPanel)
{
    // Taken while the connection is still open, as the file is opened again by this path.
    const QString path = db.path();
    db.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    store::Connection readOnly;
    readOnly.open(path, QStringLiteral("pw"));
    // Taking away the write permission does not stop a privileged user, and then there is no
    // read-only file to test.
    if (!readOnly.isReadOnly())
        GTEST_SKIP() << "running as a user who may write any file";
    // Must neither throw nor write; the panel below is then made from the standard list, without a
    // row behind it, hence its id of 0.
    ensurePanels(readOnly);
    EXPECT_FALSE(readOnly.hasTable(kPanelsTable));
    const QList<Panel> panels = panelsOf(readOnly, QStringLiteral("ОАМ"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].id, 0);
    EXPECT_EQ(panels[0].indicators, standardPanel(QStringLiteral("ОАМ")));
}

TEST(PanelOrder, PanelFirstInItsOrderThenTheRestInTheTablesOrder)
{
    // Starts at a value that is no valid count, so the 2 below shows that panelOrder wrote it.
    int first = -1;
    const QStringList columns = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    // X is no column and is dropped, and the second C is ignored. That leaves C and A in front,
    // then B and D in the table's order; first becomes 2, the index where the columns outside the
    // panel begin.
    EXPECT_EQ(panelOrder(columns, {QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("C")},
                         &first),
              (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));
    EXPECT_EQ(first, 2);
    // Without a panel nothing moves to the front, so the table's order stands and first is 0.
    EXPECT_EQ(panelOrder(columns, {}, &first), columns);
    EXPECT_EQ(first, 0);
}

} // namespace velentor::labsheet::test
