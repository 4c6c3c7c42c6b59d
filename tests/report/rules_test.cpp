// The summary's rules as tables of cases: movement out of and back into range, the age of a value, the matching of
// journal entries to a person, the reminders still to do, the choice of charts and the densitometry sites.
#include "report/rules.h"

#include "store/dayserial.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velentor::report::test {
namespace {

TEST(ReportRules, MovementComparesTheLatestWithTheOneBeforeAndWithAYearEarlier)
{
    const Judged in{true, false}, out{true, true}, unjudged{false, false}, unjudgedOut{false, true};
    const std::optional<Judged> none;
    const struct
    {
        const char* what;
        Judged latest;
        std::optional<Judged> previous, yearAgo;
        Movement expected;
    } cases[] = {
        {"out after in", out, in, none, Movement::MovedOut},
        {"out after out, in a year ago", out, out, in, Movement::MovedOut},
        {"out after in, out a year ago", out, in, out, Movement::MovedOut},
        {"out throughout", out, out, out, Movement::None},
        {"in after out", in, out, none, Movement::BackInRange},
        {"in after in, out a year ago", in, in, out, Movement::BackInRange},
        {"in throughout", in, in, in, Movement::None},
        {"nothing before", out, none, none, Movement::None},
        {"only a year ago, in", out, none, in, Movement::MovedOut},
        {"latest not judged (sex unknown)", unjudgedOut, in, in, Movement::None},
        {"latest not judged, earlier out", unjudged, out, out, Movement::None},
        {"earlier not judged", out, unjudged, none, Movement::None},
        {"earlier not judged, a year ago in", in, unjudgedOut, out, Movement::BackInRange},
    };
    for (const auto& c : cases)
        EXPECT_EQ(movement(c.latest, c.previous, c.yearAgo), c.expected) << c.what;
}

TEST(ReportRules, AValueOlderThanAYearIsMarkedWithItsAgeInRussianPluralForms)
{
    const QDate today(2026, 12, 16);
    const struct
    {
        QDate date;
        int years;
        const char* text;
    } cases[] = {
        {today, 0, ""},
        {QDate(2026, 12, 20), 0, ""}, // after today
        {QDate(2025, 12, 16), 0, ""}, // exactly a year: still current
        {QDate(2025, 12, 15), 1, "1 год назад"},
        {QDate(2024, 12, 17), 1, "1 год назад"},
        {QDate(2024, 12, 16), 2, "2 года назад"},
        {QDate(2023, 6, 1), 3, "3 года назад"},
        {QDate(2022, 1, 1), 4, "4 года назад"},
        {QDate(2021, 1, 1), 5, "5 лет назад"},
        {QDate(2015, 1, 1), 11, "11 лет назад"},
        {QDate(2012, 1, 1), 14, "14 лет назад"},
        {QDate(2005, 1, 1), 21, "21 год назад"},
        {QDate(2004, 1, 1), 22, "22 года назад"},
        {QDate(1914, 1, 1), 112, "112 лет назад"},
        {QDate(1905, 1, 1), 121, "121 год назад"},
        {QDate(), 0, ""},
    };
    for (const auto& c : cases) {
        const int years = staleYears(c.date, today);
        EXPECT_EQ(years, c.years) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(ageText(years), QString::fromUtf8(c.text)) << c.date.toString(Qt::ISODate).toStdString();
    }
    // A leap day is a year old on the last day of February.
    EXPECT_EQ(staleYears(QDate(2024, 2, 29), QDate(2025, 3, 1)), 1);
    EXPECT_EQ(staleYears(QDate(2024, 2, 29), QDate(2025, 2, 28)), 0);
}

TEST(ReportRules, AJournalEntryNamesThePersonInWholeWordsAndNotInsideALongerName)
{
    const QStringList family = {QStringLiteral("Анна"), QStringLiteral("Анна Петровна"), QStringLiteral("Пётр"),
                                QStringLiteral("Пётр Иванович"), QStringLiteral("Иван")};
    const struct
    {
        const char* text;
        const char* person;
        bool names;
    } cases[] = {
        {"Анна: ангина.", "Анна", true},
        {"анна, ангина", "Анна", true}, // letter case ignored
        {"АННА", "Анна", true},
        {"Анна Петровна, эндокринолог.", "Анна", false}, // inside a longer name of the family
        {"Анна Петровна, эндокринолог.", "Анна Петровна", true},
        {"анна  петровна\nревматолог", "Анна Петровна", true}, // blanks and line breaks between the words
        {"Анна и Анна Петровна у терапевта", "Анна", true},    // both named
        {"Анна и Анна Петровна у терапевта", "Анна Петровна", true},
        {"Аннушка простудилась", "Анна", false},     // a longer word
        {"Жанна: ангина", "Анна", false},            // the name inside a word
        {"Пётр Иванович, кардиолог", "Иван", false}, // Иванович is another word
        {"Пётр Иванович, кардиолог", "Пётр", false},
        {"Петр Иванович, кардиолог", "Пётр Иванович", true}, // ё written as е
        {"Пётр, хирург", "Петр", true},
        {"Иван, гастроэнтеролог. Ивану 20 мг", "Иван", true},
        {"Ивану назначен омепразол", "Иван", false}, // another grammatical form is another word
        {"Анна-Мария: осмотр", "Анна", true},        // a hyphen parts words
        {"Ольга: стоматолог", "Анна", false},
        {"", "Анна", false},
        {"Анна", "", false},
        {"О'Нил: осмотр", "О'Нил", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesPerson(QString::fromUtf8(c.text), QString::fromUtf8(c.person), family), c.names)
            << c.text << " / " << c.person;
    // Without the longer name in the family, its first word names the shorter one.
    EXPECT_TRUE(
        namesPerson(QStringLiteral("Анна Петровна, эндокринолог"), QStringLiteral("Анна"), {QStringLiteral("Анна")}));
}

TEST(ReportRules, RemindersAreListedWhileNotDoneFromAMonthAgoOn)
{
    const QDate today(2026, 12, 16);
    const auto day = [](const QDate& d) { return store::dayserial::fromDate(d); };
    const struct
    {
        double date;
        const char* mark;
        bool listed;
    } cases[] = {
        {day(today), "", true},
        {day(today.addYears(3)), "", true},
        {day(QDate(2026, 11, 16)), "", true},        // exactly a month ago
        {day(QDate(2026, 11, 16)) + 0.75, "", true}, // with a time of day
        {day(QDate(2026, 11, 15)), "", false},
        {day(QDate(1990, 1, 1)), "", false},
        {day(today), "  ", true}, // a blank mark is no mark
        {day(today), "выполнено", false},
        {day(today.addDays(10)), "+", false},
        {0, "", false}, // no date
    };
    for (const auto& c : cases)
        EXPECT_EQ(reminderListed(c.date, QString::fromUtf8(c.mark), today), c.listed)
            << store::dayserial::toDate(c.date).toString(Qt::ISODate).toStdString() << " «" << c.mark << "»";
}

TEST(ReportRules, ChartsGoToIndicatorsWithThreePointsOutOfRangeOrAskedMostRecentFirstTwelveAtMost)
{
    // points, out now, asked, latest out-of-range date
    const std::vector<ChartCandidate> few = {
        {5, true, false, 100}, // 0: charted
        {2, true, false, 300}, // 1: too few points, not asked: no chart, not named
        {1, false, true, 0},   // 2: asked with one point: named as too few
        {9, false, false, 50}, // 3: in range now: no chart
        {3, true, false, 200}, // 4: charted, more recent than 0
        {4, false, true, 0},   // 5: asked, never out: charted last
        {3, false, true, 250}, // 6: asked, was out
        {0, false, false, 0},  // 7
    };
    const ChartChoice choice = chooseCharts(few);
    EXPECT_EQ(choice.charted, (std::vector<std::size_t>{6, 4, 0, 5}));
    EXPECT_EQ(choice.tooFew, (std::vector<std::size_t>{2}));
    EXPECT_TRUE(choice.overLimit.empty());

    // Twenty out of range, two of them asked for: the asked ones are kept, the rest by recency up to twelve.
    std::vector<ChartCandidate> many;
    for (int i = 0; i < 20; ++i)
        many.push_back({3, true, i == 0 || i == 1, static_cast<double>(1000 + i)});
    const ChartChoice limited = chooseCharts(many);
    ASSERT_EQ(limited.charted.size(), static_cast<std::size_t>(kMaxCharts));
    EXPECT_EQ(limited.overLimit.size(), 8u);
    EXPECT_NE(std::find(limited.charted.begin(), limited.charted.end(), 0u), limited.charted.end());
    EXPECT_NE(std::find(limited.charted.begin(), limited.charted.end(), 1u), limited.charted.end());
    EXPECT_EQ(limited.charted.front(), 19u);
    EXPECT_TRUE(std::is_sorted(limited.charted.begin(), limited.charted.end(), [&](std::size_t a, std::size_t b) {
        return many[a].lastOutDate > many[b].lastOutDate;
    }));
    for (std::size_t i : limited.overLimit)
        EXPECT_LT(i, 10u) << "the least recently out of range are left out";
}

TEST(ReportRules, DensitometrySitesGroupTheirYoungAdultAndAgeMatchedColumns)
{
    const struct
    {
        const char* column;
        const char* site;
        const char* text;
        const char* population;
    } cases[] = {
        {"Позв_L1_YA_Тпоказатель", "Позв_L1", "Позвоночник L1", "YA"},
        {"Позв_L1_AM_Тпоказатель", "Позв_L1", "Позвоночник L1", "AM"},
        {"Позв_L1-L4_YA_Тпоказатель", "Позв_L1-L4", "Позвоночник L1-L4", "YA"},
        {"Шейка_бедра_левая_YA_Тпоказатель", "Шейка_бедра_левая", "Шейка бедра левая", "YA"},
        {"Итого_шейка_бедра_правая_YA_Тпоказатель", "Итого_шейка_бедра_правая", "Итого шейка бедра правая", "YA"},
        {"Позв_L1_МПК", "", "", ""},            // not a T-score column
        {"позв_L1_YA_Тпоказатель", "", "", ""}, // names are compared exactly
    };
    for (const auto& c : cases) {
        const QString site = tScoreSite(QString::fromUtf8(c.column));
        EXPECT_EQ(site, QString::fromUtf8(c.site)) << c.column;
        if (!site.isEmpty()) {
            EXPECT_EQ(tScoreSiteText(site), QString::fromUtf8(c.text)) << c.column;
            EXPECT_EQ(tScorePopulation(QString::fromUtf8(c.column)), QString::fromUtf8(c.population)) << c.column;
        }
    }
}

} // namespace
} // namespace velentor::report::test
