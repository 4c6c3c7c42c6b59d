// Reading a person's examinations and writing a new one: what is known before the form saves, and that the write
// holds exactly what was typed, never changing a value already stored.
#include "analysis/examinationstore.h"

#include "rulesfixture.h"
#include "store/query.h"
#include "store/statement.h"

#include <gtest/gtest.h>

namespace velentor::analysis::test {
namespace {

const QString kBak = QStringLiteral("Таб_БАК");

// Sets rows up with plain SQL instead of writeNewExamination, so a test can store what an
// Examination with its QDate cannot express, such as a time of day or an impossible date serial.
class ExaminationStore : public testing::RulesFixture
{
protected:
    // Inserts a row (day serial with an optional time of day) and returns its rowid.
    qint64 addRow(const QString& name, double date, const QString& sex,
                  const QList<std::pair<QString, QVariant>>& values)
    {
        QStringList columns = {QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Пол")};
        // A null name is bound as SQL NULL, which differs from an empty text. Columns and values
        // grow side by side, so the nth value belongs to the nth column.
        QVariantList bound = {name.isNull() ? QVariant() : QVariant(name), date, sex};
        for (const auto& [c, v] : values) {
            // Column names become part of the SQL text and need quoting; the values are bound
            // instead.
            columns << store::quoteIdentifier(c);
            bound << v;
        }
        // One question mark for each column: two indicators make five columns and ?,?,?,?,?. Both
        // lists go into a single arg call, so a percent sign in a column name is not taken for a
        // placeholder.
        store::Statement st(db, QStringLiteral("INSERT INTO Таб_БАК (%1) VALUES (%2)")
                                    .arg(columns.join(QLatin1Char(',')),
                                         QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        // SQLite counts parameters from 1, the list from 0.
        for (int i = 0; i < bound.size(); ++i)
            st.bind(i + 1, bound.at(i));
        st.step();
        // SQLite keeps this number for each connection and replaces it at the next insert, so it
        // is asked on db right after the step.
        store::Statement id(db, QStringLiteral("SELECT last_insert_rowid()"));
        id.step();
        return id.columnInt(0);
    }
    // Every non-empty cell of a row by column name.
    QMap<QString, QVariant> row(qint64 rowid)
    {
        store::Statement st(db, QStringLiteral("SELECT * FROM Таб_БАК WHERE _rowid_ = ?"));
        st.bind(1, rowid);
        QMap<QString, QVariant> cells;
        // A rowid that is not in the table gives an empty map, not a failure.
        if (!st.step())
            return cells;
        // Column 0 is skipped, so a check on the map's size counts cells from column 1 onwards.
        for (int c = 1; c < st.columnCount(); ++c)
            if (!st.columnValue(c).isNull())
                cells.insert(st.columnName(c), st.columnValue(c));
        return cells;
    }
    qint64 count()
    {
        store::Statement st(db, QStringLiteral("SELECT count(*) FROM Таб_БАК"));
        st.step();
        return st.columnInt(0);
    }
    // Both ways of knowing a person's examinations, which must agree.
    std::vector<PersonExaminations> bothWays(const QString& person)
    {
        store::Query whole(db, QStringLiteral("whole"));
        // This query returns everyone's rows by date, so personExaminationsIn has to pick out the
        // person itself and settle equal dates by order of entry.
        whole.addSql(QStringLiteral("SELECT * FROM Таб_БАК ORDER BY Дата"));
        whole.open();
        return {readPersonExaminations(db, kBak, person), personExaminationsIn(whole, person)};
    }
    static QSet<QString> set(std::initializer_list<const char*> names)
    {
        QSet<QString> s;
        for (const char* n : names)
            s.insert(QString::fromUtf8(n));
        return s;
    }
    static QList<qint64> rowids(const PersonExaminations& k)
    {
        QList<qint64> ids;
        for (const auto& r : k.rows)
            ids << r.rowid;
        // Sorted so that the comparison rests on which rows were found, not on the order in which
        // either way lists them.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(ExaminationStore, ThePersonsLatestExaminationGivesTheSexAndThePanel)
{
    const QString g = QStringLiteral("Глюкоза"), c = QStringLiteral("Холестерин_общий"), u = QStringLiteral("Мочевина"),
                  a = QStringLiteral("Альбумин");
    const qint64 older = addRow(QStringLiteral("Анна"), serial(2024, 3, 1), QStringLiteral("ж"), {{g, 5.0}, {c, 4.0}});
    // Entered later, dated earlier: not the latest.
    const qint64 backfilled = addRow(QStringLiteral("Анна"), serial(2020, 1, 1), QStringLiteral("м"), {{a, 40.0}});
    // The latest date twice: the one entered later wins; 0 and an empty text are not filled.
    const qint64 tieFirst = addRow(QStringLiteral("Анна"), serial(2025, 6, 1), QStringLiteral("м"), {{g, 5.5}});
    const qint64 latest = addRow(QStringLiteral("Анна"), serial(2025, 6, 1), QStringLiteral("ж"),
                                 {{g, 6.0}, {u, 5.0}, {c, 0.0}, {a, QStringLiteral(" ")}});
    // A row whose date is no date cannot be the latest.
    const qint64 undated = addRow(QStringLiteral("Анна"), 1e20, QStringLiteral("м"), {{a, 41.0}});
    // The name begins with Анна, so matching by prefix would wrongly add this row to hers. It is
    // also the row entered last, which makes it the source of the panel for someone without
    // examinations.
    const qint64 other = addRow(QStringLiteral("Анна Б"), serial(2026, 1, 1), QStringLiteral("м"), {{a, 45.0}});

    for (const PersonExaminations& k : bothWays(QStringLiteral("Анна"))) {
        EXPECT_EQ(k.person, QStringLiteral("Анна"));
        // The undated row is still listed among the person's rows; it is only barred from being
        // the latest.
        EXPECT_EQ(rowids(k), (QList<qint64>{older, backfilled, tieFirst, latest, undated}));
        EXPECT_TRUE(k.hasLatest);
        EXPECT_EQ(k.latestDate, QDate(2025, 6, 1));
        EXPECT_EQ(k.latestSex, QStringLiteral("ж"));
        // Of the four stored cells just 6.0 and 5.0 count as filled; the 0 and the blank text drop
        // out.
        EXPECT_EQ(k.latestIndicators, set({"Глюкоза", "Мочевина"}));
        EXPECT_EQ(k.panel, k.latestIndicators);
        // The result carries the data version it was read at, so it can later be compared with the
        // current one.
        EXPECT_EQ(k.dataVersion, dataVersion(db));
    }
    // Someone with no examination: the panel is that of the row entered last, whoever's.
    for (const PersonExaminations& k : bothWays(QStringLiteral("Новый"))) {
        EXPECT_TRUE(k.rows.empty());
        EXPECT_FALSE(k.hasLatest);
        EXPECT_TRUE(k.latestSex.isEmpty());
        // The panel is borrowed from the row of Анна Б, yet hasLatest stays false and no sex is
        // taken over from a stranger.
        EXPECT_EQ(k.panel, set({"Альбумин"}));
        EXPECT_EQ(k.panelDate, QDate(2026, 1, 1));
    }
    (void)other;
}

TEST_F(ExaminationStore, AnExaminationOnTheSameDayIsFoundWithWhatItHoldsAlready)
{
    const QString g = QStringLiteral("Глюкоза"), c = QStringLiteral("Холестерин_общий"), u = QStringLiteral("Мочевина"),
                  a = QStringLiteral("Альбумин");
    // The day before, with the same glucose: it must not raise sameDayRows above 2. The row of
    // Борис further down checks the same for another person on the same day.
    addRow(QStringLiteral("Анна"), serial(2026, 12, 15), QStringLiteral("ж"), {{g, 9.0}});
    const qint64 first = addRow(QStringLiteral("Анна"), serial(2026, 12, 16), QStringLiteral("ж"), {{g, 9.0}});
    // Same day with a time of day; entered last, so it is the one offered.
    const qint64 second =
        addRow(QStringLiteral("Анна"), serial(2026, 12, 16) + 0.4, QStringLiteral("ж"), {{g, 5.5}, {c, 4.0}, {u, 0.0}});
    addRow(QStringLiteral("Борис"), serial(2026, 12, 16), QStringLiteral("м"), {{g, 1.0}});
    // Read once, after the rows are in place, and used for most of the lookups below; only e
    // changes between them.
    const PersonExaminations known = readPersonExaminations(db, kBak, QStringLiteral("Анна"));

    // Against the second row, 5.5 is already stored, 4.5 meets a stored 4.0, 6.0 meets a 0 that
    // counts as empty, and 40.0 meets an empty cell. That leaves one equal column and one
    // conflict.
    Examination e{kBak,
                  QStringLiteral("Анна"),
                  QDate(2026, 12, 16),
                  QStringLiteral("ж"),
                  {{g, 5.5}, {c, 4.5}, {u, 6.0}, {a, 40.0}}};
    const std::optional<ExistingExamination> found = findExisting(db, e, known);
    // Stops the test here, because the lines below read through the optional; the size check
    // further down guards conflicts[0] in the same way.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->rowid, second);
    EXPECT_NE(found->rowid, first);
    EXPECT_EQ(found->sameDayRows, 2);
    EXPECT_EQ(found->alreadyEqual, QStringList{g});
    ASSERT_EQ(found->conflicts.size(), 1); // 0 in Мочевина is no value: nothing to conflict with
    EXPECT_EQ(found->conflicts[0].column, c);
    // Conflicts carry display texts rather than numbers: 4.0 appears as 4, and 4.5 with a decimal
    // comma.
    EXPECT_EQ(found->conflicts[0].stored, QStringLiteral("4"));
    EXPECT_EQ(found->conflicts[0].typed, QStringLiteral("4,5"));

    // Another sex in the stored row is a conflict too.
    e.sex = QStringLiteral("м");
    // Reduced to a column the row has empty, so that the sex is the only conflict left.
    e.values = {{a, 40.0}};
    const std::optional<ExistingExamination> sexDiffers = findExisting(db, e, known);
    ASSERT_TRUE(sexDiffers.has_value());
    ASSERT_EQ(sexDiffers->conflicts.size(), 1);
    EXPECT_EQ(sexDiffers->conflicts[0].column, QStringLiteral("Пол"));

    // Another day, or another person's day, is no existing examination.
    e.date = QDate(2026, 12, 17);
    EXPECT_FALSE(findExisting(db, e, known).has_value());
    e.date = QDate(2026, 12, 16);
    // The day is back to one that has rows and e still names Анна, but the examinations read for
    // Вера are empty, so nothing is found.
    EXPECT_FALSE(findExisting(db, e, readPersonExaminations(db, kBak, QStringLiteral("Вера"))).has_value());
}

TEST_F(ExaminationStore, ANewExaminationIsOneRowWithOnlyTheFilledValues)
{
    // A row of someone else, so the count of 2 below shows that the write added a row and left
    // this one in place.
    addRow(QStringLiteral("Анна"), serial(2026, 1, 1), QStringLiteral("ж"), {{QStringLiteral("Глюкоза"), 5.0}});
    const Examination e{kBak,
                        QStringLiteral("Ольга Петрова"),
                        QDate(2026, 12, 16),
                        QStringLiteral("ж"),
                        {{QStringLiteral("Глюкоза"), 7.2}, {QStringLiteral("Альбумин"), 40.0}}};
    const qint64 rowid = writeNewExamination(db, e);
    EXPECT_EQ(count(), 2);
    const QMap<QString, QVariant> cells = row(rowid);
    EXPECT_EQ(cells.value(QStringLiteral("Имя")), QStringLiteral("Ольга Петрова"));
    EXPECT_EQ(cells.value(QStringLiteral("Дата")).toDouble(), serial(2026, 12, 16));
    EXPECT_EQ(cells.value(QStringLiteral("Пол")), QStringLiteral("ж"));
    EXPECT_EQ(cells.value(QStringLiteral("Глюкоза")).toDouble(), 7.2);
    EXPECT_EQ(cells.value(QStringLiteral("Альбумин")).toDouble(), 40.0);
    // The five are Имя, Дата, Пол and the two typed values. A default or a 0 written into an
    // untouched column would raise the number, and the message lists the columns found.
    EXPECT_EQ(cells.size(), 5) << QStringList(cells.keys()).join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(ExaminationStore, AWriteTheFileRefusesLeavesTheTableAsItWas)
{
    const qint64 before = count();
    struct Case
    {
        const char* what;
        QList<std::pair<QString, QVariant>> values;
        // Run before the write when given. The trigger stays in the database and refuses later
        // inserts too, so its case has to come last.
        const char* trigger;
    };
    const Case cases[] = {
        {"a column the table lacks", {{QStringLiteral("Глюкоза"), 5.0}, {QStringLiteral("Нет_такого"), 1.0}}, nullptr},
        {"a leading column given as a value", {{QStringLiteral("Имя"), QStringLiteral("x")}}, nullptr},
        {"the engine refuses",
         {{QStringLiteral("Глюкоза"), 5.0}},
         "CREATE TRIGGER refuse AFTER INSERT ON Таб_БАК BEGIN SELECT RAISE(ABORT, 'отказ'); END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.trigger)
            db.exec(QString::fromUtf8(c.trigger));
        const Examination e{kBak, QStringLiteral("Анна"), QDate(2026, 12, 16), QStringLiteral("ж"), c.values};
        EXPECT_THROW(writeNewExamination(db, e), store::StoreError);
        EXPECT_EQ(count(), before);
        // RAISE(ABORT) undoes the failing statement but leaves an open transaction open, so this
        // shows that the writer ended its own after the error. The trigger fires after the insert,
        // so the unchanged count shows that the row was taken back.
        EXPECT_FALSE(db.inTransaction());
    }
}

TEST_F(ExaminationStore, AddingIntoARowFillsOnlyItsEmptyCellsAndNeverOverwrites)
{
    const QString g = QStringLiteral("Глюкоза"), c = QStringLiteral("Холестерин_общий"), u = QStringLiteral("Мочевина"),
                  a = QStringLiteral("Альбумин");
    // The sex is left blank and Мочевина holds 0, two kinds of cell that may still be filled.
    // Глюкоза already holds the very value typed, which is no obstacle.
    const qint64 rowid = addRow(QStringLiteral("Анна"), serial(2026, 12, 16), QString(), {{g, 5.5}, {u, 0.0}});
    const Examination e{
        kBak, QStringLiteral("Анна"), QDate(2026, 12, 16), QStringLiteral("ж"), {{g, 5.5}, {c, 4.5}, {u, 6.0}}};
    addIntoExamination(db, e, rowid);
    QMap<QString, QVariant> cells = row(rowid);
    EXPECT_EQ(cells.value(g).toDouble(), 5.5);
    EXPECT_EQ(cells.value(c).toDouble(), 4.5);
    EXPECT_EQ(cells.value(u).toDouble(), 6.0); // 0 was no value
    EXPECT_EQ(cells.value(QStringLiteral("Пол")), QStringLiteral("ж"));
    EXPECT_EQ(count(), 1);

    // Filled with another value since it was looked at: nothing is written, not even the empty cells.
    const Examination late{
        kBak, QStringLiteral("Анна"), QDate(2026, 12, 16), QStringLiteral("ж"), {{a, 40.0}, {c, 9.9}}};
    // Written out instead of using EXPECT_THROW because the message is checked too; ADD_FAILURE
    // reports the case where no exception came.
    try {
        addIntoExamination(db, late, rowid);
        ADD_FAILURE() << "a filled cell was overwritten";
    } catch (const store::StoreError& err) {
        // The message quotes the column and the value stored in it, 4,5, not the 9,9 that was
        // refused.
        EXPECT_TRUE(err.message().contains(QStringLiteral("Холестерин_общий 4,5"))) << err.message().toStdString();
    }
    cells = row(rowid);
    EXPECT_EQ(cells.value(c).toDouble(), 4.5);
    // Альбумин is empty in the row and stands before the conflict in the list, so its absence
    // shows that the write is all or nothing.
    EXPECT_FALSE(cells.contains(a));
    EXPECT_FALSE(db.inTransaction());

    // The row deleted meanwhile: refused, nothing added anywhere.
    db.exec(QStringLiteral("DELETE FROM Таб_БАК"));
    // An UPDATE that matches no row is no error in SQL, so the missing row has to be noticed and
    // reported. The count of 0 shows that no new row was put in its place.
    EXPECT_THROW(addIntoExamination(db, e, rowid), store::StoreError);
    EXPECT_EQ(count(), 0);
}

TEST_F(ExaminationStore, AnotherProgramsCommitChangesTheDataVersion)
{
    const qint64 v = dataVersion(db);
    addRow(QStringLiteral("Анна"), serial(2026, 1, 1), QStringLiteral("ж"), {});
    EXPECT_EQ(dataVersion(db), v); // our own writes do not count
    // A second connection to the same file is enough to play the other program, since the version
    // depends on which connection commits, not on the process.
    store::Connection other;
    other.open(db.path(), QStringLiteral("k"));
    other.exec(QStringLiteral("DELETE FROM Таб_БАК"));
    // Only the difference matters; the version is not expected to grow or to change by a given
    // amount.
    EXPECT_NE(dataVersion(db), v);
}

} // namespace
} // namespace velentor::analysis::test
