// What a row added in an analysis grid starts with.
#include "analysis/newrow.h"

#include "rulesfixture.h"
#include "store/statement.h"

#include <gtest/gtest.h>

namespace velentor::analysis::test {
namespace {

class NewRow : public testing::RulesFixture
{
protected:
    void addRow(const QString& table, const QString& name, double date, const QVariant& sex)
    {
        store::Statement st(
            db, QStringLiteral("INSERT INTO %1 (Имя, Дата, Пол) VALUES (?, ?, ?)").arg(store::quoteIdentifier(table)));
        st.bind(1, name);
        st.bind(2, date);
        st.bind(3, sex);
        st.step();
    }
    QVariantMap values(const QString& table, const QString& person, const QString& pickedSex)
    {
        QVariantMap out;
        for (const auto& [column, value] : newRowValues(db, {table, person, pickedSex, QDate(2026, 12, 16)}))
            out.insert(column, value);
        return out;
    }
};

TEST_F(NewRow, TakesTodayAndInAPersonsViewTheNameAndTheSexOfTheirLatestExamination)
{
    const QString bak = QStringLiteral("Таб_БАК");
    addRow(bak, QStringLiteral("Ольга"), serial(2020, 1, 1), QStringLiteral("м")); // mistyped long ago
    addRow(bak, QStringLiteral("Ольга"), serial(2024, 1, 1), QStringLiteral("ж"));
    addRow(bak, QStringLiteral("Ольга"), serial(2025, 1, 1), QString()); // the latest has no sex written
    addRow(QStringLiteral("Таб_ОАК"), QStringLiteral("Ольга"), serial(2026, 1, 1), QStringLiteral("м"));
    const double today = serial(2026, 12, 16);
    struct Case
    {
        QString table, person, picked;
        QVariantMap expected;
    };
    const QList<Case> cases = {
        // The whole table: only the date; nobody's name is guessed.
        {bak, {}, QStringLiteral("м"), {{QStringLiteral("Дата"), today}}},
        // Her latest БАК with a sex written says «ж», whatever the picker and the other kinds say.
        {bak,
         QStringLiteral("Ольга"),
         QStringLiteral("м"),
         {{QStringLiteral("Дата"), today},
          {QStringLiteral("Имя"), QStringLiteral("Ольга")},
          {QStringLiteral("Пол"), QStringLiteral("ж")}}},
        // No examination of the kind yet: the picker's sex.
        {QStringLiteral("Таб_ОАМ"),
         QStringLiteral("Ольга"),
         QStringLiteral("ж"),
         {{QStringLiteral("Дата"), today},
          {QStringLiteral("Имя"), QStringLiteral("Ольга")},
          {QStringLiteral("Пол"), QStringLiteral("ж")}}},
        // Nothing to go by: no sex.
        {QStringLiteral("Таб_Ден"),
         QStringLiteral("Ольга"),
         {},
         {{QStringLiteral("Дата"), today}, {QStringLiteral("Имя"), QStringLiteral("Ольга")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.table + QLatin1Char(' ') + c.person).toStdString());
        EXPECT_EQ(values(c.table, c.person, c.picked), c.expected);
    }
    EXPECT_EQ(requiredColumns(true), (QStringList{QStringLiteral("Дата"), QStringLiteral("Имя")}));
    EXPECT_EQ(requiredColumns(false), QStringList{QStringLiteral("Дата")});
}

} // namespace
} // namespace velentor::analysis::test
