// The rules of entering a new examination: reading what is typed, the range it is held against, which indicators
// come first, the filter, the date and the name.
#include "analysis/examination.h"

#include "rulesfixture.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace velentor::analysis::test {
namespace {

using store::FieldType;
using State = ValueReading::State;

// One typed text and what it must read as in a column of the given type. The value counts only for
// State::Value; the other states carry an empty QVariant that is not compared.
struct ValueCase
{
    FieldType type;
    const char* typed;
    State state;
    QVariant value;
};

// Reads each case under the same column name, so the type and the text alone decide the outcome. A
// value must come without a problem text and a refusal with one; for an empty reading only the
// state is checked.
void expectReadings(const std::vector<ValueCase>& cases)
{
    for (const ValueCase& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(c.typed);
        const ValueReading r = readValue({QStringLiteral("Глюкоза"), c.type}, typed);
        EXPECT_EQ(r.state, c.state);
        if (c.state == State::Value) {
            // Numeric variants compare by value, so 250.0 does not settle whether an Integer
            // column yields an int or a double.
            EXPECT_EQ(r.value, c.value);
            EXPECT_TRUE(r.problem.isEmpty());
        }
        if (c.state == State::Refused) {
            // Names the column and shows what was typed, in Russian.
            EXPECT_TRUE(r.problem.startsWith(QStringLiteral("«Глюкоза»: здесь нужно"))) << r.problem.toStdString();
            EXPECT_TRUE(r.problem.contains(typed.trimmed())) << r.problem.toStdString();
        }
    }
}

// Shared by the two tests below, so the Russian run and the other locales are held to one and the
// same table. The list is built on the first call and lives until the program ends, which makes
// returning a reference sound.
const std::vector<ValueCase>& valueCases()
{
    // Comma and point both mark decimals, but not together: 1.234,5 is refused. 1e999 overflows a
    // double and is refused as well. An Integer column takes 250,0, whose fraction is zero, but
    // not 250,5. Text loses its outer blanks and is otherwise kept, so <0,1 stays a text.
    static const std::vector<ValueCase> cases = {
        {FieldType::Float, "5,5", State::Value, 5.5},
        {FieldType::Float, "5.5", State::Value, 5.5},
        {FieldType::Float, " 7 ", State::Value, 7.0},
        {FieldType::Float, "-0,25", State::Value, -0.25},
        {FieldType::Float, ",5", State::Value, 0.5},
        {FieldType::Float, "1,2E3", State::Value, 1200.0},
        {FieldType::Float, "0", State::Value, 0.0},
        {FieldType::Float, "", State::Empty, {}},
        {FieldType::Float, "   ", State::Empty, {}},
        {FieldType::Float, "abc", State::Refused, {}},
        {FieldType::Float, "5,5,5", State::Refused, {}},
        {FieldType::Float, "1 000", State::Refused, {}}, // a group separator is not guessed at
        {FieldType::Float, "1.234,5", State::Refused, {}},
        {FieldType::Float, "7,2 ммоль", State::Refused, {}},
        {FieldType::Float, "inf", State::Refused, {}},
        {FieldType::Float, "1e999", State::Refused, {}},
        {FieldType::Integer, "250", State::Value, 250.0},
        {FieldType::Integer, "250,0", State::Value, 250.0},
        {FieldType::Integer, "250,5", State::Refused, {}},
        {FieldType::Integer, "много", State::Refused, {}},
        {FieldType::Text, " следы ", State::Value, QStringLiteral("следы")},
        {FieldType::Text, "<0,1", State::Value, QStringLiteral("<0,1")},
        {FieldType::Text, "", State::Empty, {}},
    };
    return cases;
}

TEST(ExaminationValues, AreReadAsTheGridsReadThem)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    expectReadings(valueCases());
}

TEST(ExaminationValues, ReadTheSameWhateverTheSystemLocale)
{
    // German uses the point for groups and the comma for decimals, US English the reverse. A
    // reader that followed the default locale would take 1.234,5 as a number under German and so
    // break with the shared table.
    for (const QLocale& l :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German), QLocale(QLocale::C)}) {
        SCOPED_TRACE(l.name().toStdString());
        QLocale::setDefault(l);
        expectReadings(valueCases());
    }
    // The default locale belongs to the whole process; without this line the loop's last choice,
    // C, would carry over into later tests.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// Pins the whole sentence, where expectReadings checks only its beginning and the typed text. The
// example in it follows the column type: 5,5 or 5.5 for Float, 250 for Integer.
TEST(ExaminationValues, TheRefusalSaysWhatTheColumnTakes)
{
    EXPECT_EQ(readValue({QStringLiteral("Глюкоза"), FieldType::Float}, QStringLiteral("пять")).problem,
              QStringLiteral("«Глюкоза»: здесь нужно число, например 5,5 или 5.5 (введено: «пять»)."));
    EXPECT_EQ(readValue({QStringLiteral("Тромбоциты"), FieldType::Integer}, QStringLiteral("250,5")).problem,
              QStringLiteral("«Тромбоциты»: здесь нужно целое число, например 250 (введено: «250,5»)."));
}

class ExaminationRanges : public testing::RulesFixture
{
protected:
    // Builds the ranges of Таб_БАК from the fixture's database on each call, so a test takes them
    // once and reuses the result.
    ReferenceRanges bak() { return ReferenceRanges::forAnalysisTable(db, QStringLiteral("Таб_БАК")); }
};

TEST_F(ExaminationRanges, ATypedValueIsHeldAgainstTheRangeOfThePickedSex)
{
    const ReferenceRanges ranges = bak();
    // Handed in for the Таб_Ден cases. Their T score is judged all the same, so its limits do not
    // come from this object.
    const ReferenceRanges none;
    struct Case
    {
        const char* table;
        const char* indicator;
        // The same 7 is above the women's 6,7 but inside the men's 3,2 to 7,4. With an empty sex
        // Мочевина has neither a flag, even at 99, nor a norm text, while the T score keeps its
        // norm.
        const char* sex;
        // A 0 in Мочевина counts as no value and is not flagged as below 3,2. The text abc is
        // refused by readValue, so there is nothing to judge.
        const char* typed;
        // The T score is graded: -1,5 is osteopenia, and exactly -2.5 is already osteoporosis.
        RangeFlag flag;
        const char* norm;
    };
    // Мочевина: men 3,2–7,4, women 2,6–6,7. Холестерин_ЛПНП has no lower bound (0 is none).
    const Case cases[] = {
        {"Таб_БАК", "Мочевина", "ж", "7", RangeFlag::Above, "2,6 – 6,7"},
        {"Таб_БАК", "Мочевина", "м", "7", RangeFlag::None, "3,2 – 7,4"},
        {"Таб_БАК", "Мочевина", "м", "7.5", RangeFlag::Above, "3,2 – 7,4"},
        {"Таб_БАК", "Мочевина", "м", "3,1", RangeFlag::Below, "3,2 – 7,4"},
        {"Таб_БАК", "Мочевина", "", "99", RangeFlag::None, ""},
        {"Таб_БАК", "Мочевина", "м", "0", RangeFlag::None, "3,2 – 7,4"},
        {"Таб_БАК", "Мочевина", "м", "abc", RangeFlag::None, "3,2 – 7,4"},
        {"Таб_БАК", "Холестерин_ЛПНП", "ж", "3,5", RangeFlag::Above, "не больше 3"},
        {"Таб_Ден", "Позв_L1_YA_Тпоказатель", "ж", "-1,5", RangeFlag::Osteopenia, "не ниже −1"},
        {"Таб_Ден", "Позв_L1_YA_Тпоказатель", "м", "-2.5", RangeFlag::Osteoporosis, "не ниже −1"},
        {"Таб_Ден", "Позв_L1_YA_Тпоказатель", "", "0,5", RangeFlag::None, "не ниже −1"},
        {"Таб_Ден", "Позв_L1_МПК", "ж", "0,1", RangeFlag::None, ""},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromUtf8(c.table), indicator = QString::fromUtf8(c.indicator);
        SCOPED_TRACE(std::string(c.indicator) + " " + c.sex + " " + c.typed);
        // Both choices are const objects of one type, so r refers to one of them and nothing is
        // copied.
        const ReferenceRanges& r = table == QStringLiteral("Таб_БАК") ? ranges : none;
        const ValueReading reading = readValue({indicator, FieldType::Float}, QString::fromUtf8(c.typed));
        const RangeJudgement j = judgeReading(r, table, indicator, QString::fromUtf8(c.sex), reading);
        EXPECT_EQ(j.flag, c.flag);
        // A flag and its tooltip come together or not at all.
        EXPECT_EQ(j.isFlagged(), !j.toolTip.isEmpty());
        // The norm text takes no reading, so it is the same for a value in range, one outside it
        // and a refused one.
        EXPECT_EQ(normText(r, table, indicator, QString::fromUtf8(c.sex)), QString::fromUtf8(c.norm));
    }
    // A text column's number is judged; its words are not.
    const RangeJudgement text =
        judgeReading(ranges, QStringLiteral("Таб_БАК"), QStringLiteral("Мочевина"), QStringLiteral("м"),
                     readValue({QStringLiteral("Мочевина"), FieldType::Text}, QStringLiteral("9,9")));
    EXPECT_EQ(text.flag, RangeFlag::Above);
    // The tooltip names the bound that was crossed, here the men's upper one, written with a
    // decimal comma.
    EXPECT_EQ(text.toolTip, QStringLiteral("выше нормы (макс. 7,4)"));
}

// A QSet has no order of its own, so the columns list decides within both groups: the panel {d, b}
// gives b, d and then a, c, e.
TEST(ExaminationList, ThePanelComesFirstEachGroupInTheTablesOrder)
{
    const QList<IndicatorColumn> columns = {{QStringLiteral("a"), FieldType::Float},
                                            {QStringLiteral("b"), FieldType::Float},
                                            {QStringLiteral("c"), FieldType::Float},
                                            {QStringLiteral("d"), FieldType::Float},
                                            {QStringLiteral("e"), FieldType::Float}};
    struct Case
    {
        QSet<QString> panel;
        QString order;
        // How many columns lead the list because they are in the panel. It counts columns found,
        // not the panel's size: {e, gone} gives 1.
        int first;
    };
    const Case cases[] = {
        {{QStringLiteral("d"), QStringLiteral("b")}, QStringLiteral("bdace"), 2},
        {{}, QStringLiteral("abcde"), 0},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")},
         QStringLiteral("abcde"),
         5},
        // A panel indicator the table no longer has is passed over.
        {{QStringLiteral("e"), QStringLiteral("gone")}, QStringLiteral("eabcd"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order.toStdString());
        // Starts at -1, so the case with an empty panel proves that panelFirst writes 0 rather
        // than leaving the variable alone.
        int first = -1;
        QString order;
        // The names are one letter long, so joining them turns the whole order into a string that
        // compares in one step.
        for (const IndicatorColumn& col : panelFirst(columns, c.panel, &first))
            order += col.name;
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(first, c.first);
    }
}

// Blanks and underscores both part words, and the words may come in any order. A word may match
// inside another, as коза does in Глюкоза, case is ignored and ё equals е. One word without a
// match fails the whole filter, as ферритин does next to холестерин; an empty filter lets the
// indicator through.
TEST(ExaminationList, TheFilterMatchesEveryWordTypedInTheNameOrSite)
{
    struct Case
    {
        const char* filter;
        const char* indicator;
        const char* site;
        bool matches;
    };
    const Case cases[] = {
        {"", "Глюкоза", "", true},
        {"глюк", "Глюкоза", "", true},
        {"ГЛЮКОЗА", "Глюкоза", "", true},
        {"коза", "Глюкоза", "", true},
        {"холестерин лпнп", "Холестерин_ЛПНП", "", true},
        {"холестерин_лп", "Холестерин_ЛПНП", "", true},
        {"лпнп холестерин", "Холестерин_ЛПНП", "", true},
        {"холестерин ферритин", "Холестерин_ЛПНП", "", false},
        {"ферритин", "Глюкоза", "", false},
        {"ёлка", "Елка", "", true},
        {"шейка левая", "Шейка_бедра_левая_МПК", "Шейка бедра левая", true},
        {"l2 тпок", "Позв_L2_YA_Тпоказатель", "Позв L2", true},
        {"l2", "Позв_L1_YA_Тпоказатель", "Позв L1", false},
        {"позвоночник", "Рост", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(matchesFilter(QString::fromUtf8(c.filter), QString::fromUtf8(c.indicator), QString::fromUtf8(c.site)),
                  c.matches);
    }
}

// The measure is cut from the end and the underscores left over become blanks, while a hyphen
// stays: Позв_L1-L4_AM_Zпоказатель loses AM and Zпоказатель and reads Позв L1-L4. A name without a
// measure, such as Рост, or with nothing before it, such as МПК, has no site.
TEST(ExaminationList, ADensitometryColumnsSiteIsItsNameBeforeTheMeasure)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Позв_L1_МПК", "Позв L1"},
        {"Позв_L1_YA_Тпоказатель", "Позв L1"},
        {"Позв_L1-L4_AM_Zпоказатель", "Позв L1-L4"},
        {"Шейка_бедра_левая_YA_процент", "Шейка бедра левая"},
        {"Итого_шейка_бедра_правая_МПК", "Итого шейка бедра правая"},
        {"Предплечье_МПК", "Предплечье"},
        {"Рост", ""},
        {"ИМТ", ""},
        {"МПК", ""},
    };
    for (const auto& [name, site] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(densitometrySite(QString::fromUtf8(name)), QString::fromUtf8(site));
    }
}

// A day or month may have one digit and the parts may be split by points or slashes, but the year
// needs four digits and must come last. Dates the calendar lacks are refused; real but unlikely
// ones are read and put to the user as a question.
TEST(ExaminationDate, IsReadAsTypedImpossibleOnesRefusedUnusualOnesAsked)
{
    using DS = DateReading::State;
    // A fixed today keeps the upper limit still: 16.12.2027, exactly a year on, passes, and
    // 17.12.2027 is the first to be questioned. The lower limit lies between 31.12.1899 and
    // 01.01.1900.
    const QDate today(2026, 12, 16);
    struct Case
    {
        const char* typed;
        DS state;
        // An unusual date is still returned, since the user may confirm it; a refused one comes
        // back as a null QDate.
        QDate date;
        // Only the beginning is compared, so a case may leave out the rest of a longer message. It
        // is unused when the state is Ok.
        const char* messageStart;
    };
    const Case cases[] = {
        {"16.12.2026", DS::Ok, QDate(2026, 12, 16), ""},
        {" 1.2.2024 ", DS::Ok, QDate(2024, 2, 1), ""},
        {"29.02.2024", DS::Ok, QDate(2024, 2, 29), ""},
        {"16/12/2026", DS::Ok, QDate(2026, 12, 16), ""},
        {"01.01.1900", DS::Ok, QDate(1900, 1, 1), ""},
        {"16.12.2027", DS::Ok, QDate(2027, 12, 16), ""},
        {"31.12.1899", DS::Unusual, QDate(1899, 12, 31), "Дата обследования 31.12.1899 — раньше 1900 года."},
        {"17.12.2027", DS::Unusual, QDate(2027, 12, 17), "Дата обследования 17.12.2027 — больше чем через год"},
        {"31.02.2024", DS::Refused, {}, "Такой даты нет: «31.02.2024»."},
        {"29.02.2023", DS::Refused, {}, "Такой даты нет: «29.02.2023»."},
        {"00.01.2024", DS::Refused, {}, "Такой даты нет: «00.01.2024»."},
        {"01.13.2024", DS::Refused, {}, "Такой даты нет: «01.13.2024»."},
        {"01.01.0050", DS::Refused, {}, "Такой даты нет: «01.01.0050»."},
        {"16.12.26", DS::Refused, {}, "В дате «16.12.26» год нужен полностью"},
        {"вчера", DS::Refused, {}, "Дата «вчера» не прочитана"},
        {"2026-12-16", DS::Refused, {}, "Дата «2026-12-16» не прочитана"},
        {"", DS::Refused, {}, "Введите дату обследования в виде дд.мм.гггг, например 16.12.2026."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const DateReading r = readExaminationDate(QString::fromUtf8(c.typed), today);
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.date, c.date);
        if (c.state == DS::Ok)
            EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
        else
            EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.messageStart))) << r.message.toStdString();
        if (c.state == DS::Unusual) {
            EXPECT_TRUE(r.message.endsWith(QStringLiteral("Сохранить с этой датой?")));
        }
    }
}

TEST(ExaminationName, ANewNameLosesItsBlanksAListedOneIsTakenAsListed)
{
    // The second name ends in a blank and the third is null. Blank input must not count as known
    // just because the list holds a name without text.
    const QStringList known = {QStringLiteral("Ольга Петрова"), QStringLiteral("Иван "), QString()};
    struct Case
    {
        const char* typed;
        const char* name;
        // Set when outer blanks were dropped from a name that remains. Input of blanks alone
        // leaves no name, and the flag stays false.
        bool trimmed;
        bool known;
    };
    const Case cases[] = {
        {"Ольга Петрова", "Ольга Петрова", false, true},
        {"Ольга Петрова  ", "Ольга Петрова", true, true},
        {"Иван ", "Иван ", false, true}, // the person the file already has, blank and all
        {"  Пётр\t", "Пётр", true, false},
        {"Пётр", "Пётр", false, false},
        {"   ", "", false, false},
        {"", "", false, false},
    };
    // The text as typed has to be looked up before it is trimmed, or "Иван " would become a new
    // person beside the listed one. "Ольга Петрова  " is found only after trimming, so it is both
    // trimmed and known.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const NameReading r = readPersonName(QString::fromUtf8(c.typed), known);
        EXPECT_EQ(r.name, QString::fromUtf8(c.name));
        EXPECT_EQ(r.trimmed, c.trimmed);
        EXPECT_EQ(r.known, c.known);
    }
    // Case, doubled blanks and outer blanks are ignored, and the answer is the listed spelling,
    // not the typed one. The whole name has to agree, so Ольга alone finds nobody.
    EXPECT_EQ(nearlySameName(QStringLiteral("ольга  петрова"), known), QStringLiteral("Ольга Петрова"));
    EXPECT_EQ(nearlySameName(QStringLiteral("ИВАН"), known), QStringLiteral("Иван "));
    EXPECT_EQ(nearlySameName(QStringLiteral("Ольга"), known), QString());
}

} // namespace
} // namespace velentor::analysis::test
