// The standard schema as created in a real file: every table, its columns and types, and the reference rows.

#include "storetestsupport.h"

#include "store/schema.h"
#include "store/standardschema.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QSet>

#include <cmath>

namespace velentor::store::test {
namespace {

namespace ss = standardschema;

// Builds the standard schema in a new password-protected file before each fixture test, then reads
// it back through the connection's column list, Query and Statement. What the file holds is
// compared with the catalogue functions of standardschema and schema, and in places with names
// spelled out here, so that a mistake shared by catalogue and file still shows. The fixture is
// rebuilt for each test, so one test may drop tables without harming another. The last test needs
// no database and calls the catalogue alone.
class StandardSchemaTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: it pins the locale and checks the temporary folder in which
        // path() places the file.
        StoreTest::SetUp();
        m_connection.open(path(), QStringLiteral("abcdefghi"), Connection::OpenMode::CreateIfMissing);
        ss::createAll(m_connection);
    }
    // Declared in the derived class, so it is destroyed before the base's m_dir, and the folder
    // outlives the connection to the file in it.
    Connection m_connection;
};

TEST_F(StandardSchemaTest, EveryTableHasAtLeastItsFewestColumns)
{
    ASSERT_EQ(ss::tableNames().size(), 11);
    for (const schema::TableSpec& t : schema::tables()) {
        SCOPED_TRACE(t.name.toStdString());
        // ASSERT rather than EXPECT: columns() throws for an unknown table, so there is no point
        // in going on.
        ASSERT_TRUE(m_connection.hasTable(t.name));
        const QList<ColumnInfo> columns = m_connection.columns(t.name);
        // A lower bound only; the exact list and its order are settled by the comparison with
        // columnNames() below.
        EXPECT_GE(columns.size(), t.fewestColumns);
        QStringList names;
        // Names differing only in case fold to one entry, leaving the set smaller than the list.
        // SQLite ignores case for ASCII letters only, so it would accept both "Имя" and "имя" in
        // one table.
        QSet<QString> folded;
        for (const ColumnInfo& c : columns) {
            names << c.name;
            folded.insert(c.name.toCaseFolded());
            EXPECT_FALSE(c.name.contains(QLatin1Char(' '))) << c.name.toStdString();
            if (c.name == QStringLiteral("Код")) {
                EXPECT_EQ(c.type, FieldType::Integer);
            } else if (c.name == QStringLiteral("Дата")) {
                // SQLite has no date storage type, so the declared word DATETIME is checked
                // together with the field type the store reports for it.
                EXPECT_EQ(c.declaredType, QStringLiteral("DATETIME"));
                EXPECT_EQ(c.type, FieldType::Date);
            } else if (c.name == QStringLiteral("Объём")) {
                EXPECT_EQ(c.type, FieldType::Float);
            }
        }
        EXPECT_EQ(folded.size(), columns.size()) << "column names must differ in more than letter case";
        EXPECT_EQ(names, ss::columnNames(t.name));
        EXPECT_EQ(names.first(), ss::kKeyColumn);
    }
}

TEST_F(StandardSchemaTest, AnalysisTablesBeginWithNameDateSexThenRealIndicators)
{
    for (const QString& table : ss::analysisTables()) {
        SCOPED_TRACE(table.toStdString());
        const QList<ColumnInfo> columns = m_connection.columns(table);
        EXPECT_EQ(columns.at(1).name, QStringLiteral("Имя"));
        EXPECT_EQ(columns.at(2).name, QStringLiteral("Дата"));
        EXPECT_EQ(columns.at(3).name, QStringLiteral("Пол"));
        EXPECT_EQ(columns.at(1).type, FieldType::Text);
        EXPECT_EQ(columns.at(3).type, FieldType::Text);
        QStringList indicators;
        // Runs to the last column, so a text column added after the indicators fails here. The
        // list comparison below also fixes their order.
        for (qsizetype i = schema::kFirstIndicatorColumn; i < columns.size(); ++i) {
            EXPECT_EQ(columns.at(i).type, FieldType::Float) << columns.at(i).name.toStdString();
            indicators << columns.at(i).name;
        }
        EXPECT_EQ(indicators, ss::indicators(table));
    }
    // Names written out by hand: the check above would still pass if the catalogue and the file
    // both lacked one of them.
    const QStringList bak = ss::indicators(QStringLiteral("Таб_БАК"));
    for (const char16_t* name :
         {u"Глюкоза", u"Холестерин_общий", u"АЛТ", u"АСТ", u"Креатинин", u"Мочевина", u"Билирубин_общий", u"Д-димер"})
        EXPECT_TRUE(bak.contains(QString::fromUtf16(name))) << QString::fromUtf16(name).toStdString();
    const QStringList den = ss::indicators(QStringLiteral("Таб_Ден"));
    for (const QString& t : schema::tScoreColumns())
        EXPECT_TRUE(den.contains(t)) << t.toStdString();
}

TEST_F(StandardSchemaTest, JournalTablesHaveTheirNamedColumns)
{
    const QList<std::pair<QString, QStringList>> expected = {
        {QStringLiteral("Таб_Напоминания"),
         {QStringLiteral("Дата"), QStringLiteral("Имя"), QStringLiteral("Что_сделать"),
          QStringLiteral("Отметка_выполнения")}},
        {QStringLiteral("Tab_Lek"), {QStringLiteral("Название"), QStringLiteral("Описание"), QStringLiteral("Дата")}},
        {QStringLiteral("Таб_ПоходыВрач"), {QStringLiteral("Событие"), QStringLiteral("Дата")}},
        {QStringLiteral("Таб_Новообразования"),
         {QStringLiteral("Где"), QStringLiteral("Размеры"), QStringLiteral("Объём"), QStringLiteral("Дата")}},
    };
    // mid(1) drops the key column, which the expected lists leave out. This reads the catalogue;
    // the first test ties the catalogue to the real file.
    for (const auto& [table, names] : expected)
        EXPECT_EQ(ss::columnNames(table).mid(1), names) << table.toStdString();
}

TEST_F(StandardSchemaTest, ReferenceTablesCoverEveryIndicatorWithFourLabelledRows)
{
    for (const QString& ref : ss::referenceTables()) {
        SCOPED_TRACE(ref.toStdString());
        const QString analysis = ss::analysisTableOf(ref);
        const QStringList columns = ss::columnNames(ref);
        EXPECT_EQ(columns.at(1), QStringLiteral("Пол"));
        // Column 0 is the key and column 1 the row label, so from 2 on the order must be that of
        // the analysis table.
        EXPECT_EQ(columns.mid(2), ss::indicators(analysis));

        Query q(m_connection, QStringLiteral("QueryВыбРефЗнач"));
        q.addSql(QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(ref)));
        q.open();
        // Stops the test on a wrong count, since the code below moves to records 1 to 4.
        ASSERT_EQ(q.recordCount(), 4);
        QStringList labels;
        for (int i = 1; i <= 4; ++i) {
            q.setRecNo(i);
            labels << q.fieldByName(QStringLiteral("Пол")).asString();
        }
        // The code points checked next catch look-alikes: Cyrillic М is U+041C, while Latin M is
        // U+004D and looks the same.
        EXPECT_EQ(labels, ss::referenceRowLabels());
        // Cyrillic capital М / Ж, then Latin letters.
        EXPECT_EQ(labels.at(0).at(0).unicode(), 0x041C);
        EXPECT_EQ(labels.at(2).at(0).unicode(), 0x0416);
        EXPECT_EQ(labels.at(3).mid(1), QLatin1String("max"));

        for (const standardschema::Indicator& ind : ss::indicatorRanges(analysis)) {
            SCOPED_TRACE(ind.name.toStdString());
            // Record numbers start at 1 and follow the labels: men's minimum, men's maximum,
            // women's minimum, women's maximum.
            q.setRecNo(1);
            const double menMin = q.fieldByName(ind.name).asFloat();
            q.setRecNo(2);
            const double menMax = q.fieldByName(ind.name).asFloat();
            q.setRecNo(3);
            const double womenMin = q.fieldByName(ind.name).asFloat();
            q.setRecNo(4);
            const QString womenMaxText = q.fieldByName(ind.name).asString();
            const double womenMax = q.fieldByName(ind.name).asFloat();
            EXPECT_LE(menMin, menMax);
            // Also runs where a bound is absent. A NaN on either side would fail it, so an empty
            // cell must not read as NaN.
            EXPECT_LE(womenMin, womenMax);
            // NaN in the catalogue marks a missing bound. It equals nothing, itself included, so
            // it needs a branch of its own.
            if (!std::isnan(ind.womenMax)) {
                EXPECT_DOUBLE_EQ(womenMax, ind.womenMax);
            } else {
                EXPECT_TRUE(womenMaxText.isEmpty()); // no bound for that sex: an empty cell
            }
        }
    }
}

TEST_F(StandardSchemaTest, CreatingOverAnExistingSchemaChangesNothing)
{
    const QStringList before = m_connection.tableNames();
    m_connection.exec(QStringLiteral("DROP TABLE \"Tab_Lek\""));
    m_connection.exec(QStringLiteral("CREATE TABLE \"Tab_Lek\" (x TEXT)"));
    m_connection.exec(QStringLiteral("DROP TABLE \"Таб_Новообразования\""));
    // Таб_БАК exists, so the first CREATE fails and the whole attempt rolls back.
    EXPECT_THROW(ss::createAll(m_connection), StoreError);
    // Had any part of the failed attempt been kept, this dropped table could be back.
    EXPECT_FALSE(m_connection.hasTable(QStringLiteral("Таб_Новообразования")));
    EXPECT_FALSE(m_connection.inTransaction());
    Statement st(m_connection, QStringLiteral("SELECT count(*) FROM \"Таб_рефЗначБАК\""));
    st.step();
    // Still the four reference rows; a second round of inserts that stayed would make eight.
    EXPECT_EQ(st.columnInt(0), 4);
    // Taken before the drops. AUTOINCREMENT makes SQLite keep a sqlite_sequence table of its own,
    // which this count leaves out.
    EXPECT_EQ(before.size(), 11);
}

TEST(StandardSchemaCatalogueTest, CreateTableSqlQuotesNamesAndDeclaresTypes)
{
    const QString sql = ss::createTableSql(QStringLiteral("Таб_Новообразования"));
    EXPECT_EQ(sql, QStringLiteral("CREATE TABLE \"Таб_Новообразования\" (\"Код\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "\"Где\" TEXT, \"Размеры\" TEXT, \"Объём\" REAL, \"Дата\" DATETIME)"));
    // An unknown table is an error here, whereas a known table without reference values or
    // indicators gives an empty result, as the next lines show.
    EXPECT_THROW(ss::createTableSql(QStringLiteral("Таб_Нет")), StoreError);
    EXPECT_EQ(ss::referenceTableOf(QStringLiteral("Таб_ОАМ")), QStringLiteral("Таб_рефЗначОАМ"));
    EXPECT_TRUE(ss::referenceTableOf(QStringLiteral("Таб_Ден")).isEmpty());
    EXPECT_TRUE(ss::indicators(QStringLiteral("Tab_Lek")).isEmpty());
}

} // namespace
} // namespace velentor::store::test
