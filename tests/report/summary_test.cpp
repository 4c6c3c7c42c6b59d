// Page 1 and the period: the latest values with the previous one and their age, the moves out of and back into
// range, the examinations before a period that holds few, and the person's latest examination of each kind.
#include "reportfixture.h"

#include "store/schema.h"

#include <cmath>

namespace velentor::report::test {
namespace {

class SummaryTest : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        m_db.exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Холестерин_общий = CASE Пол WHEN 'Жmin' THEN 3 WHEN "
                                 "'Жmax' THEN 5.2 WHEN 'Мmin' THEN 3 WHEN 'Мmax' THEN 5.2 END"));
    }
    const QString anna = QStringLiteral("Анна");
    const QString bak = QStringLiteral("Таб_БАК");
    const QString woman = QStringLiteral("ж");
};

TEST_F(SummaryTest, PageOneComparesTheLatestWithTheOneBeforeAndWithAYearEarlierListingBothMoves)
{
    // Glucose: in range a year before, out at the two latest: moved out against the year before.
    analysisRow(bak, anna, day(2023, 6, 1), woman, QStringLiteral("Глюкоза"), 5.5);
    analysisRow(bak, anna, day(2024, 5, 1), woman, QStringLiteral("Глюкоза"), 6.5);
    analysisRow(bak, anna, day(2024, 8, 1), woman, QStringLiteral("Глюкоза"), 7.5);
    // Cholesterol out above in February, back in range in November.
    analysisRow(bak, anna, day(2024, 2, 2), woman, QStringLiteral("Холестерин_общий"), 6.25);
    analysisRow(bak, anna, day(2024, 11, 2), woman, QStringLiteral("Холестерин_общий"), 4.75);
    // Densitometry: osteopenia at the latest of two.
    const QString neck = QStringLiteral("Шейка_бедра_левая_YA_Тпоказатель");
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 3, 3), woman, neck, -0.5);
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 10, 3), woman, neck, -1.5);
    // Reminders: one still to do after the period, one done, one of another person, one overdue by two months.
    reminder(day(2025, 3, 1), anna, QStringLiteral("Сдать глюкозу"));
    reminder(day(2025, 4, 1), anna, QStringLiteral("Сделано давно"), QStringLiteral("да"));
    reminder(day(2025, 3, 1), QStringLiteral("Пётр"), QStringLiteral("Чужое"));
    reminder(day(2024, 12, 1), anna, QStringLiteral("Забытое давно"));
    // Visits: hers in the last months, hers earlier in the period, someone else's.
    visit(day(2024, 11, 5), QStringLiteral("Анна, эндокринолог"));
    visit(day(2024, 1, 5), QStringLiteral("Анна: давний визит"));
    visit(day(2024, 11, 6), QStringLiteral("Иван, стоматолог"));

    const QString path = write(request(anna));
    const QString one = pageText(path, 1);
    for (const char* expected :
         {"Пациент: Анна", "Пол: женский («ж»)", "Период: с 01.01.2024 по 31.12.2024", "Вне нормы при последнем",
          "Вышли за пределы нормы: Глюкоза: 7,5 ↑ от 01.08.2024; перед этим 6,5 ↑ от 01.05.2024; годом раньше 5,5 от "
          "01.06.2023, 1 год назад. Вернулись в норму: Холестерин общий: 4,75 от 02.11.2024; перед этим 6,25 ↑ от "
          "02.02.2024, 1 год назад.",
          "Шейка бедра левая YA 03.10.2024 -1,5 ↓ остеопения",
          "Вышли за пределы нормы: Шейка бедра левая YA: -1,5 ↓ от 03.10.2024; перед этим -0,5 от 03.03.2024. "
          "Вернулись в норму: нет.",
          "За период 4 обследования; последнее обследование: 02.11.2024.", "Сдать глюкозу", "Анна, эндокринолог"})
        EXPECT_TRUE(one.contains(QString::fromUtf8(expected))) << expected << "\n" << one.toStdString();
    for (const char* absent : {"Сделано давно", "Чужое", "Забытое давно", "давний визит", "стоматолог", "динамика"})
        EXPECT_FALSE(one.contains(QString::fromUtf8(absent))) << absent;
    // The glucose row: latest with its date, the previous with its date, the direction, the range.
    const QStringList glucose = rowCells(pdfLines(path, 1, 1), QStringLiteral("Глюкоза"));
    EXPECT_EQ(glucose, (QStringList{QStringLiteral("Глюкоза"), QStringLiteral("7,5 ↑"), QStringLiteral("01.08.2024"),
                                    QStringLiteral("6,5 ↑"), QStringLiteral("01.05.2024"), QStringLiteral("↑ рост"),
                                    QStringLiteral("3,9 – 6,1")}));
    // The tables begin on page 2; the visit earlier in the period is in its journal's section.
    EXPECT_TRUE(pageText(path, 2).startsWith(QStringLiteral("Биохимический анализ крови (БАК): динамика")))
        << pageText(path, 2).left(200).toStdString();
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("Анна: давний визит")));
    expectNoBarePage(path);
}

TEST_F(SummaryTest, APeriodWithFewExaminationsShowsTheLastThreeBeforeItAndTheLatestOfEachKind)
{
    // БАК: one examination in the period, four before it, one after it.
    const double values[] = {5.0, 5.5, 6.625, 5.875};
    const double dates[] = {day(2020, 1, 10), day(2021, 3, 10), day(2022, 5, 10), day(2023, 7, 10)};
    for (int i = 0; i < 4; ++i)
        analysisRow(bak, anna, dates[i], woman, QStringLiteral("Глюкоза"), values[i]);
    analysisRow(bak, anna, day(2024, 12, 20), woman, QStringLiteral("Глюкоза"), 7.25);
    analysisRow(bak, anna, day(2025, 1, 15), woman, QStringLiteral("Глюкоза"), 8.375);
    // ОАК: none in the period, two before it.
    analysisRow(QStringLiteral("Таб_ОАК"), anna, day(2019, 4, 4), woman, QStringLiteral("Гемоглобин"), 131);
    analysisRow(QStringLiteral("Таб_ОАК"), anna, day(2022, 4, 4), woman, QStringLiteral("Гемоглобин"), 133);
    // ОАМ and densitometry: none at all.

    ReportRequest r = request(anna);
    r.sections = {ReportSection::Bak, ReportSection::Oak, ReportSection::Oam, ReportSection::Densitometry};
    r.extraCharts = {QStringLiteral("Гемоглобин")};
    const QString path = write(r);
    const QString one = pageText(path, 1);
    for (const char* expected :
         {"За период 1 обследование, показаны 3 последних до периода; последнее обследование: 15.01.2025 (после "
          "периода).",
          "За период обследований нет, показаны 2 последних до периода; последнее обследование: 04.04.2022, 2 года "
          "назад.",
          "Общий анализ мочи (ОАМ) Обследований нет.", "Денситометрия Обследований нет."})
        EXPECT_TRUE(one.contains(QString::fromUtf8(expected))) << expected << "\n" << one.toStdString();
    // «Предыдущее» is the examination before the latest, here before the period, with its age.
    const QStringList glucose = rowCells(pdfLines(path, 1, 1), QStringLiteral("Глюкоза"));
    ASSERT_GE(glucose.size(), 6) << glucose.join('|').toStdString();
    EXPECT_EQ(glucose.mid(0, 4), (QStringList{QStringLiteral("Глюкоза"), QStringLiteral("7,25 ↑"),
                                              QStringLiteral("20.12.2024"), QStringLiteral("5,875")}));
    EXPECT_TRUE(one.contains(QStringLiteral("Глюкоза 7,25 ↑ 20.12.2024 5,875 10.07.2023, 1 год назад ↑ рост")))
        << one.toStdString();

    // The dynamics tables mark the examinations before the period; the oldest and the one after are not shown.
    const QString text = pdfText(path);
    const QStringList heading = rowCells(pdfLines(path, 2, 2), QStringLiteral("Показатель"));
    EXPECT_EQ(heading,
              (QStringList{QStringLiteral("Показатель"), QStringLiteral("Норма"), QStringLiteral("20.12.2024"),
                           QStringLiteral("10.07.2023"), QStringLiteral("10.05.2022"), QStringLiteral("10.03.2021")}))
        << heading.join('|').toStdString();
    EXPECT_EQ(text.count(QStringLiteral("до периода")) - one.count(QStringLiteral("до периода")),
              5 + 2) // three БАК and two ОАК columns, and the two tables' notes
        << text.toStdString();
    for (const char* absent : {"10.01.2020", "8,375", "Общий анализ мочи (ОАМ): динамика", "Денситометрия: динамика"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    EXPECT_TRUE(text.contains(QStringLiteral("Общий анализ крови (ОАК): динамика")));
    // Fewer than three points in the period: no chart at all, and the one asked for is named as such.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Без графика — меньше 3 измерений за период: ОАК: Гемоглобин. Стр. 2")))
        << text.right(300).toStdString();
    expectNoBarePage(path);
}

TEST_F(SummaryTest, ValuesOlderThanAYearCarryTheirAgeOnPageOne)
{
    // A whole history: glucose this winter, cholesterol last measured in 2014, both out of range.
    analysisRow(bak, anna, day(2014, 5, 5), woman, QStringLiteral("Холестерин_общий"), 6.5);
    analysisRow(bak, anna, day(2025, 1, 20), woman, QStringLiteral("Глюкоза"), 7.0);
    ReportRequest r = request(anna);
    r.sections = {ReportSection::Bak};
    r.from = QDate(2014, 5, 5);
    r.to = QDate(2025, 2, 3);
    const QString path = write(r);
    const QStringList lines = pdfLines(path, 1, 1);
    const QStringList glucose = rowCells(lines, QStringLiteral("Глюкоза"));
    ASSERT_GE(glucose.size(), 3);
    EXPECT_EQ(glucose.at(2), QStringLiteral("20.01.2025")) << "a current value has no age";
    const QString one = pageText(path, 1);
    EXPECT_TRUE(one.contains(QStringLiteral("Холестерин общий 6,5 ↑ 05.05.2014, 10 лет назад — —")))
        << one.toStdString();
}

TEST_F(SummaryTest, ALongSummaryStillKeepsToPageOne)
{
    // Every laboratory indicator in range at first and far above it at the end, every T-score measured, and full
    // journals: as long as a summary gets.
    for (const QString& table : {QStringLiteral("Таб_БАК"), QStringLiteral("Таб_ОАК"), QStringLiteral("Таб_ОАМ")}) {
        for (const store::standardschema::Indicator& ind : store::standardschema::indicatorRanges(table)) {
            const double max = std::isnan(ind.womenMax) ? 10 : ind.womenMax;
            const auto rounded = [](double v) { return std::round(v * 100) / 100; };
            analysisRow(table, anna, day(2024, 2, 1), woman, ind.name, max > 0 ? rounded(max * 0.9) : 1);
            analysisRow(table, anna, day(2024, 11, 1), woman, ind.name, rounded(max * 3 + 1));
        }
    }
    for (const QString& t : store::schema::tScoreColumns())
        analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 6, 1), woman, t, -2.75);
    const QString longText =
        QStringLiteral("Анна: ") + QString(QStringLiteral("длинное описание приёма ")).repeated(40);
    for (int i = 0; i < 40; ++i) {
        medication(day(2024, 7, 1) + i * 4, QStringLiteral("Лекарство %1").arg(i), longText);
        visit(day(2024, 7, 1) + i * 4, QStringLiteral("Анна: визит %1").arg(i));
        reminder(day(2025, 3, 1) + i, anna, QStringLiteral("Дело %1").arg(i));
    }
    const QString path = write(request(anna));
    const QString one = pageText(path, 1);
    EXPECT_TRUE(one.contains(QStringLiteral("Вне нормы при последнем измерении")));
    EXPECT_TRUE(one.contains(QStringLiteral("см. таблицу")));
    EXPECT_TRUE(one.contains(QStringLiteral("Походы к врачам")));
    EXPECT_TRUE(one.contains(QStringLiteral("… и ещё 35 — в разделе «Приём лекарств»"))) << one.toStdString();
    EXPECT_TRUE(pageText(path, 2).startsWith(QStringLiteral("Биохимический анализ крови (БАК): динамика")))
        << pageText(path, 2).left(300).toStdString();
    expectNoBarePage(path);
}

} // namespace
} // namespace velentor::report::test
