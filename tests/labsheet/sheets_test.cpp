// Whole sheets, written here in the layouts of common laboratory reports, compared value by value.
#include "labsheetsupport.h"

namespace velentor::labsheet::test {

namespace {

using Reason = LeftLine::Reason;

// Flattens the result to indicator and number so the helpers can compare by name. Line, unit,
// range and flag are dropped here, which is why the tests check those on the result itself. The
// map holds one entry per indicator, so if a name came twice the later value would replace the
// earlier.
QMap<QString, double> valuesOf(const SheetRecognition& r)
{
    QMap<QString, double> values;
    for (const RecognisedValue& v : r.values)
        values.insert(v.indicator, v.value);
    return values;
}

// Compares in both directions: each expected indicator must be there with its number, and nothing
// beyond them may have been read. A line that must not give a value is therefore tested simply by
// keeping it out of the expected map.
void expectValues(const SheetRecognition& r, const QMap<QString, double>& expected)
{
    const QMap<QString, double> got = valuesOf(r);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // ASSERT needs a function returning void and leaves only this helper, so the first missing
        // indicator ends the comparison while the calling test goes on. Without it the lookup
        // below would give 0 and report a wrong number instead of a missing name.
        ASSERT_TRUE(got.contains(it.key())) << it.key().toStdString();
        // The tolerance only absorbs the rounding of decimal fractions in a double; a lost last
        // digit, 4.3 for 4.31, still fails.
        EXPECT_NEAR(got.value(it.key()), it.value(), 1e-9) << it.key().toStdString();
    }
    // Surplus names are gathered first so that one failure shows them all.
    QStringList extra;
    for (auto it = got.cbegin(); it != got.cend(); ++it)
        if (!expected.contains(it.key()))
            extra << it.key();
    EXPECT_TRUE(extra.isEmpty()) << extra.join(QStringLiteral(", ")).toStdString();
}

// Every line with text is either a value or listed: nothing is skipped without a word.
void expectEveryLineAccounted(const QString& text, const SheetRecognition& r)
{
    // Holds line numbers counted from 1, as the result gives them. Values go in unchecked, so
    // several may share a line.
    QSet<int> seen;
    for (const RecognisedValue& v : r.values)
        seen.insert(v.line);
    for (const LeftLine& l : r.left) {
        // A left line must be new to the set: this fails both when the line also gave a value and
        // when it is listed twice.
        EXPECT_FALSE(seen.contains(l.line)) << l.line;
        seen.insert(l.line);
    }
    // Empty pieces are kept by the split, so index i stays line i + 1 even after blank lines.
    // Lines of blanks or tabs alone need no account.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) {
            EXPECT_TRUE(seen.contains(i + 1)) << "line " << i + 1 << ": " << lines[i].toStdString();
        }
}

// Finds the first left line beginning with the given text, case included. The pointer leads into
// r.left, so r must outlive it, and it is null when nothing matches; the tests assert on it before
// reading the reason.
const LeftLine* leftLine(const SheetRecognition& r, const QString& start)
{
    for (const LeftLine& l : r.left)
        if (l.text.startsWith(start))
            return &l;
    return nullptr;
}

} // namespace

// A PDF's text with the columns apart by runs of blanks, units per microlitre, arrows, the count in % and absolute.
TEST(WholeSheets, ColumnsOfBlanksBloodCount)
{
    const Kinds kinds;
    const QString text = sheetText(QStringLiteral("columns_oak.txt"));
    const SheetRecognition r = kinds.recognise(text, QStringLiteral("ОАК"));
    // Each white cell type has two entries, a share and a count, which must not be swapped. The
    // figures agree with one another, which helps when editing them: 3.62 × 47.9 % = 1.73
    // neutrophils, and 38.9 / 4.31 × 10 = 90.3 for MCV.
    expectValues(r, {{QStringLiteral("Гематокрит"), 38.9},
                     {QStringLiteral("Гемоглобин"), 126},
                     {QStringLiteral("Эритроциты"), 4.31},
                     {QStringLiteral("MCV"), 90.3},
                     {QStringLiteral("RDW-CV"), 13.1},
                     {QStringLiteral("MCH"), 29.2},
                     {QStringLiteral("MCHC"), 324},
                     {QStringLiteral("Тромбоциты"), 212},
                     {QStringLiteral("Лейкоциты"), 3.62},
                     {QStringLiteral("Нейтрофилы_процент"), 47.9},
                     {QStringLiteral("Лимфоциты_процент"), 40.1},
                     {QStringLiteral("Моноциты_процент"), 8.6},
                     {QStringLiteral("Эозинофилы_процент"), 2.8},
                     {QStringLiteral("Базофилы_процент"), 0.6},
                     {QStringLiteral("Нейтрофилы_абс"), 1.73},
                     {QStringLiteral("Лимфоциты_абс"), 1.45},
                     {QStringLiteral("Моноциты_абс"), 0.31},
                     {QStringLiteral("Эозинофилы_абс"), 0.10},
                     {QStringLiteral("Базофилы_абс"), 0.02},
                     {QStringLiteral("СОЭ"), 18}});
    expectEveryLineAccounted(text, r);
    EXPECT_FALSE(r.isOtherKind());
    // The sheet has a date of birth line as well; the date of the result must not be taken from
    // it.
    EXPECT_EQ(r.date, QDate(2025, 3, 12));
    EXPECT_EQ(r.person, QStringLiteral("Петрова Ольга Ивановна"));
    EXPECT_EQ(r.valueOf(QStringLiteral("Лейкоциты"))->flag, QStringLiteral("↓"));
    // The range stays text, with its decimal comma and trailing zeros, while the value beside it
    // is a number.
    EXPECT_EQ(r.valueOf(QStringLiteral("Лейкоциты"))->range, QStringLiteral("4,50 - 11,00"));
    ASSERT_TRUE(leftLine(r, QStringLiteral("Дата рождения")));
    EXPECT_EQ(leftLine(r, QStringLiteral("Дата рождения"))->reason, Reason::SheetPerson);
    // The blanks at the end of the prefix pick out the column heading, padded to its width, and
    // not another line that begins with the same word.
    ASSERT_TRUE(leftLine(r, QStringLiteral("Исследование    ")));
    EXPECT_EQ(leftLine(r, QStringLiteral("Исследование    "))->reason, Reason::Header);
}

// A web page's table copied with tabs, the range before the unit, bounds as ranges, a value given as a bound and a
// test not done.
TEST(WholeSheets, TabsBiochemistryRangeBeforeUnit)
{
    const Kinds kinds;
    const QString text = sheetText(QStringLiteral("tabs_bak.tsv"));
    const SheetRecognition r = kinds.recognise(text, QStringLiteral("БАК"));
    // The C-reactive protein and homocysteine lines are absent on purpose: a number read from
    // either would show up as surplus.
    expectValues(r, {{QStringLiteral("Глюкоза"), 5.4},
                     {QStringLiteral("Белок_общий"), 71},
                     {QStringLiteral("Альбумин"), 44.2},
                     {QStringLiteral("Мочевина"), 6.1},
                     {QStringLiteral("Креатинин"), 98},
                     {QStringLiteral("Мочевая_кислота"), 436},
                     {QStringLiteral("Билирубин_общий"), 14.3},
                     {QStringLiteral("Билирубин_прямой"), 3.9},
                     {QStringLiteral("АЛТ"), 38},
                     {QStringLiteral("АСТ"), 29},
                     {QStringLiteral("ГГТ"), 52},
                     {QStringLiteral("Щелочная_фосфатаза"), 71},
                     {QStringLiteral("Холестерин_общий"), 6.2},
                     {QStringLiteral("Холестерин_ЛПВП"), 1.21},
                     {QStringLiteral("Холестерин_ЛПНП"), 4.1},
                     {QStringLiteral("Триглицериды"), 1.9},
                     {QStringLiteral("Коэффициент_атерогенности"), 4.1},
                     {QStringLiteral("Железо"), 17.8},
                     {QStringLiteral("Ферритин"), 96},
                     {QStringLiteral("Калий"), 4.4},
                     {QStringLiteral("Натрий"), 140},
                     {QStringLiteral("Витамин_D"), 21.5},
                     {QStringLiteral("ТТГ"), 2.15}});
    expectEveryLineAccounted(text, r);
    EXPECT_EQ(r.date, QDate(2025, 2, 5));
    EXPECT_EQ(r.person, QStringLiteral("Иванов Сергей Петрович"));
    // With the range standing before the unit, checking both shows that neither column was taken
    // for the other.
    EXPECT_EQ(r.valueOf(QStringLiteral("Глюкоза"))->unit, QStringLiteral("ммоль/л"));
    EXPECT_EQ(r.valueOf(QStringLiteral("Глюкоза"))->range, QStringLiteral("3,9 - 6,1"));
    // A one-sided limit in the range column is kept as the range and does not stop the value 38
    // from being read. The same sort of sign in the value column leaves the whole line out, as the
    // C-reactive protein line shows below.
    EXPECT_EQ(r.valueOf(QStringLiteral("АЛТ"))->range, QStringLiteral("< 41"));
    ASSERT_TRUE(leftLine(r, QStringLiteral("С-реактивный")));
    EXPECT_EQ(leftLine(r, QStringLiteral("С-реактивный"))->reason, Reason::Bound);
    ASSERT_TRUE(leftLine(r, QStringLiteral("Гомоцистеин")));
    EXPECT_EQ(leftLine(r, QStringLiteral("Гомоцистеин"))->reason, Reason::NoValue);
}

// Single blanks only, Latin short names in brackets, a flag column with H and L, point decimals, powers as 10*9.
TEST(WholeSheets, SingleBlanksFlagsAndShortNames)
{
    const Kinds kinds;
    const QString text = sheetText(QStringLiteral("flags_oak.txt"));
    const SheetRecognition r = kinds.recognise(text, QStringLiteral("ОАК"));
    // Here too shares and counts fit together: 7.85 × 44.2 % = 3.47 and 7.85 × 45.0 % = 3.53. The
    // two counts are close, so a mix-up of neighbouring lines shows only in the last digits.
    expectValues(r, {{QStringLiteral("Гемоглобин"), 118},
                     {QStringLiteral("Эритроциты"), 4.45},
                     {QStringLiteral("Гематокрит"), 35.1},
                     {QStringLiteral("MCV"), 78.9},
                     {QStringLiteral("MCH"), 26.5},
                     {QStringLiteral("MCHC"), 336},
                     {QStringLiteral("RDW-CV"), 14.9},
                     {QStringLiteral("Тромбоциты"), 301},
                     {QStringLiteral("MPV"), 9.8},
                     {QStringLiteral("Тромбокрит"), 0.29},
                     {QStringLiteral("Лейкоциты"), 7.85},
                     {QStringLiteral("Нейтрофилы_процент"), 44.2},
                     {QStringLiteral("Лимфоциты_процент"), 45.0},
                     {QStringLiteral("Моноциты_процент"), 7.1},
                     {QStringLiteral("Эозинофилы_процент"), 3.1},
                     {QStringLiteral("Базофилы_процент"), 0.6},
                     {QStringLiteral("Нейтрофилы_абс"), 3.47},
                     {QStringLiteral("Лимфоциты_абс"), 3.53},
                     {QStringLiteral("Моноциты_абс"), 0.56},
                     {QStringLiteral("Эозинофилы_абс"), 0.24},
                     {QStringLiteral("Базофилы_абс"), 0.05},
                     {QStringLiteral("СОЭ"), 12}});
    expectEveryLineAccounted(text, r);
    EXPECT_EQ(r.date, QDate(2025, 4, 14));
    EXPECT_EQ(r.person, QStringLiteral("Кузнецова А. С."));
    // Flags come back in the sheet's own signs: letters here, an arrow in the first test, with no
    // common form made of them.
    EXPECT_EQ(r.valueOf(QStringLiteral("Гемоглобин"))->flag, QStringLiteral("L"));
    EXPECT_EQ(r.valueOf(QStringLiteral("RDW-CV"))->flag, QStringLiteral("H"));
    ASSERT_TRUE(leftLine(r, QStringLiteral("Reticulocyte")));
    // A test with no indicator to go to is listed under a reason of its own, distinct from
    // OtherKind, which the last test expects for an indicator of a different sheet.
    EXPECT_EQ(leftLine(r, QStringLiteral("Reticulocyte"))->reason, Reason::UnknownIndicator);
}

// A urinalysis pasted into a blood count is said to be one; pasted as a urinalysis it is read.
TEST(WholeSheets, SheetOfAnotherKindIsTold)
{
    const Kinds kinds;
    const QString text = sheetText(QStringLiteral("urine_oam.txt"));
    // The same text is recognised twice and only the requested kind differs, so the two outcomes
    // depend on that argument alone.
    const SheetRecognition intoBloodCount = kinds.recognise(text, QStringLiteral("ОАК"));
    EXPECT_EQ(intoBloodCount.otherKind, QStringLiteral("ОАМ"));
    const SheetRecognition asUrinalysis = kinds.recognise(text, QStringLiteral("ОАМ"));
    EXPECT_FALSE(asUrinalysis.isOtherKind());
    // Only these two lines give numbers; the check after this one makes sure that the rest of the
    // sheet's text is listed as left.
    expectValues(asUrinalysis, {{QStringLiteral("Удельный_вес"), 1.018}, {QStringLiteral("pH"), 6.0}});
    expectEveryLineAccounted(text, asUrinalysis);
    // A blood count with a few biochemistry lines after it stays a blood count; those lines are listed.
    const QString mixed = sheetText(QStringLiteral("flags_oak.txt")) +
                          QStringLiteral("\nБиохимия\nАЛТ 25 Ед/л 0 - 41\nГлюкоза 5,1 ммоль/л 3,9 - 6,1\n");
    // The added block opens with a line break, so its heading cannot run into the last line of the
    // sheet. Two biochemistry results stand against twenty-two of the blood count, too few to turn
    // the kind.
    const SheetRecognition bloodCount = kinds.recognise(mixed, QStringLiteral("ОАК"));
    EXPECT_FALSE(bloodCount.isOtherKind());
    ASSERT_TRUE(leftLine(bloodCount, QStringLiteral("АЛТ")));
    EXPECT_EQ(leftLine(bloodCount, QStringLiteral("АЛТ"))->reason, Reason::OtherKind);
    // The biochemistry sheet pasted into a blood count is refused.
    EXPECT_EQ(kinds.recognise(sheetText(QStringLiteral("tabs_bak.tsv")), QStringLiteral("ОАК")).otherKind,
              QStringLiteral("БАК"));
}

} // namespace velentor::labsheet::test
