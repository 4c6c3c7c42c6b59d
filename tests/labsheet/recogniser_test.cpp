// One line at a time: the layouts a laboratory's sheet comes in, and what each gives.
#include "labsheetsupport.h"

#include "labsheet/sheetline.h"

#include <cmath>

namespace velentor::labsheet::test {

namespace {

using Reason = LeftLine::Reason;

// One row of the table below: a line of a sheet and what must come of it. The value decides which
// half of the test applies: a number means that the line is read, NaN that it is left for the
// given reason.
struct Shape
{
    const char* what;
    QString kind;
    QString line;
    QString indicator;  // where the value goes, or the indicator a left line names
    double value = NAN; // NaN: the line is left
    // Compared for left lines only. Rows that are read put {} here just to reach the fields after
    // it.
    Reason reason = Reason::Unread;
    // Empty means not checked, for this field and the two after it; it does not say that the line
    // has none. The row with a glued star leaves its range empty although 0,05 - 0,82 is printed
    // there.
    QString unit = {};
    QString range = {};
    QString flag = {};
};

// These must equal the keys that Kinds puts in its map, since recognise looks the resolver up by
// this name.
const QString oak = QStringLiteral("ОАК");
const QString bak = QStringLiteral("БАК");

// The rows are filled by position: what, kind, line, indicator, value, reason, unit, range, flag.
// A field skipped in the middle needs {}, while those at the end may be dropped. Rows that are
// read come first, left lines after them. A new left line must spell out NAN whenever it gives a
// reason, because the reason stands after the value.
QList<Shape> shapes()
{
    // Expected values are in the unit the indicator is kept in, not the printed one: 12,8 г/дл is
    // ten times as many г/л, so 128, and 99 mg/dL of glucose is about 5.495 mmol/L. Thousands per
    // microlitre equal 10^9 per litre, so 212 stays 212. Units and ranges are expected as printed,
    // with two exceptions: a lost superscript is restored, "10 9/л" giving "10^9/л", and bounds in
    // separate columns are joined, 35 and 45 giving "35 – 45".
    return {
        {"name with its short name in brackets, single blanks",
         oak,
         QStringLiteral("Гемоглобин (HGB) 128 г/л 120 – 140"),
         QStringLiteral("Гемоглобин"),
         128,
         {},
         QStringLiteral("г/л"),
         QStringLiteral("120 – 140")},
        {"Latin short name, point, power of ten",
         oak,
         QStringLiteral("WBC 6.2 10^9/L 4.0-9.0"),
         QStringLiteral("Лейкоциты"),
         6.2,
         {},
         QStringLiteral("10^9/L"),
         QStringLiteral("4.0-9.0")},
        {"tabs between columns, decimal comma",
         oak,
         QStringLiteral("Эритроциты\t4,52\t10^12/л\t3,80 - 5,10"),
         QStringLiteral("Эритроциты"),
         4.52,
         {},
         QStringLiteral("10^12/л"),
         QStringLiteral("3,80 - 5,10")},
        {"runs of blanks between columns",
         oak,
         QStringLiteral("Тромбоциты (PLT)      245      10^9/л      150 - 400"),
         QStringLiteral("Тромбоциты"),
         245,
         {},
         QStringLiteral("10^9/л"),
         QStringLiteral("150 - 400")},
        {"spreadsheet row: number, name, value, unit, lower and upper bound",
         oak,
         QStringLiteral("3\tГематокрит\t41,2\t%\t35\t45"),
         QStringLiteral("Гематокрит"),
         41.2,
         {},
         QStringLiteral("%"),
         QStringLiteral("35 – 45")},
        {"CSV indicator;value;unit",
         oak,
         QStringLiteral("MCV;88,4;фл"),
         QStringLiteral("MCV"),
         88.4,
         {},
         QStringLiteral("фл")},
        {"comma-separated row with a decimal point", oak, QStringLiteral("Лейкоциты,5.63,10^9/л"),
         QStringLiteral("Лейкоциты"), 5.63, {}, QStringLiteral("10^9/л")},
        {"comma-separated row with a quoted decimal comma", oak, QStringLiteral("WBC,\"5,63\""),
         QStringLiteral("Лейкоциты"), 5.63},
        {"a mark said in a word", oak, QStringLiteral("Гемоглобин 180 повышен г/л 130 - 160"),
         QStringLiteral("Гемоглобин"), 180, {}, QStringLiteral("г/л"), QStringLiteral("130 - 160"),
         QStringLiteral("повышен")},
        {"CSV indicator;value", oak, QStringLiteral("Лейкоциты;6,1"), QStringLiteral("Лейкоциты"), 6.1},
        {"CSV with a quoted name holding the separator's neighbour", oak, QStringLiteral("\"СОЭ, мм/ч\";12"),
         QStringLiteral("СОЭ"), 12},
        {"arrow after the value",
         oak,
         QStringLiteral("Лимфоциты, %   41,5 ↑   %   19 - 37"),
         QStringLiteral("Лимфоциты_процент"),
         41.5,
         {},
         QStringLiteral("%"),
         QStringLiteral("19 - 37"),
         QStringLiteral("↑")},
        {"star glued to the value",
         oak,
         QStringLiteral("Моноциты, абс. 0,95* 10^9/л 0,05 - 0,82"),
         QStringLiteral("Моноциты_абс"),
         0.95,
         {},
         QStringLiteral("10^9/л"),
         {},
         QStringLiteral("*")},
        {"H after the value",
         oak,
         QStringLiteral("NEU% 82.1 H % 48-78"),
         QStringLiteral("Нейтрофилы_процент"),
         82.1,
         {},
         QStringLiteral("%"),
         QStringLiteral("48-78"),
         QStringLiteral("H")},
        {"L after the value",
         oak,
         QStringLiteral("EOS% 0.4 L % 1-5"),
         QStringLiteral("Эозинофилы_процент"),
         0.4,
         {},
         QStringLiteral("%"),
         QStringLiteral("1-5"),
         QStringLiteral("L")},
        {"down arrow in a column of its own",
         oak,
         QStringLiteral("Гемоглобин\t96\t↓\tг/л\t120 - 140"),
         QStringLiteral("Гемоглобин"),
         96,
         {},
         QStringLiteral("г/л"),
         QStringLiteral("120 - 140"),
         QStringLiteral("↓")},
        {"range before the unit",
         oak,
         QStringLiteral("Гемоглобин 128 120 - 140 г/л"),
         QStringLiteral("Гемоглобин"),
         128,
         {},
         QStringLiteral("г/л"),
         QStringLiteral("120 - 140")},
        {"power of ten split by a lost superscript",
         oak,
         QStringLiteral("Лейкоциты 6,2 10 9/л 4,0 - 9,0"),
         QStringLiteral("Лейкоциты"),
         6.2,
         {},
         QStringLiteral("10^9/л")},
        {"unit per microlitre", oak, QStringLiteral("Тромбоциты 212 тыс/мкл 150 - 400"), QStringLiteral("Тромбоциты"),
         212},
        {"g/dl converted to g/l", oak, QStringLiteral("Гемоглобин 12,8 г/дл 12 - 16"), QStringLiteral("Гемоглобин"),
         128},
        {"percent told by the unit", oak, QStringLiteral("Нейтрофилы 58 %"), QStringLiteral("Нейтрофилы_процент"), 58},
        {"absolute count told by the unit", oak, QStringLiteral("Нейтрофилы 3,8 10^9/л"),
         QStringLiteral("Нейтрофилы_абс"), 3.8},
        {"other keyboard layout", oak, QStringLiteral("ktqrjwbns 6,2"), QStringLiteral("Лейкоциты"), 6.2},
        {"Cyrillic letters in a Latin short name", oak, QStringLiteral("МСНС 331 г/л"), QStringLiteral("MCHC"), 331},
        {"words in another order", bak, QStringLiteral("Общий белок 72 г/л 64 - 83"), QStringLiteral("Белок_общий"),
         72},
        {"a number inside the name",
         bak,
         QStringLiteral("Т4 свободный 14,2 пмоль/л 9 - 19"),
         QStringLiteral("Т4_свободный"),
         14.2,
         {},
         QStringLiteral("пмоль/л"),
         QStringLiteral("9 - 19")},
        {"a name with a number and a hyphen", bak, QStringLiteral("Витамин D (25-OH) 21,5 нг/мл 30 - 100"),
         QStringLiteral("Витамин_D"), 21.5},
        {"mg/dl glucose converted", bak, QStringLiteral("Glucose 99 mg/dL 70-99"), QStringLiteral("Глюкоза"), 5.495},
        {"another language, a known name",
         oak,
         QStringLiteral("Hemoglobin 128 g/L 120-140"),
         QStringLiteral("Гемоглобин"),
         128,
         {},
         QStringLiteral("g/L")},
        {"a row number with a point", oak, QStringLiteral("12. СОЭ 9 мм/ч"), QStringLiteral("СОЭ"), 9},
        // left lines
        {"another language, an unknown name",
         oak,
         QStringLiteral("Hämoglobin 128 g/L"),
         {},
         NAN,
         Reason::UnknownIndicator},
        {"value below a bound", oak, QStringLiteral("СОЭ < 2 мм/ч 2 - 20"), QStringLiteral("СОЭ"), NAN, Reason::Bound},
        {"value above a bound, glued", oak, QStringLiteral("Тромбоциты >1000 10^9/л"), QStringLiteral("Тромбоциты"),
         NAN, Reason::Bound},
        {"no value", oak, QStringLiteral("Гемоглобин"), QStringLiteral("Гемоглобин"), NAN, Reason::NoValue},
        {"a word for a value", oak, QStringLiteral("Базофилы, % не обнаружены"), QStringLiteral("Базофилы_процент"),
         NAN, Reason::NoValue},
        {"columns' captions",
         oak,
         QStringLiteral("Исследование\tРезультат\tЕдиницы\tРеференсные значения"),
         {},
         NAN,
         Reason::Header},
        {"the kind's heading", oak, QStringLiteral("Клинический анализ крови"), {}, NAN, Reason::Header},
        {"two values", oak, QStringLiteral("Гемоглобин 128 131 г/л"), QStringLiteral("Гемоглобин"), NAN,
         Reason::TwoValues},
        {"two values in columns", oak, QStringLiteral("Гемоглобин\t128\t131"), QStringLiteral("Гемоглобин"), NAN,
         Reason::TwoValues},
        {"a unit the indicator is not kept in", oak, QStringLiteral("Гемоглобин 7,9 ммоль/л"),
         QStringLiteral("Гемоглобин"), NAN, Reason::UnknownUnit},
        {"percent or absolute not said", oak, QStringLiteral("Лимфоциты 35"), QStringLiteral("Лимфоциты_процент"), NAN,
         Reason::Ambiguous},
        {"an indicator of another kind", oak, QStringLiteral("АЛТ 25 Ед/л 0 - 41"), {}, NAN, Reason::OtherKind},
        {"the sheet's date", oak, QStringLiteral("Дата взятия образца: 12.03.2025 08:40"), {}, NAN, Reason::SheetDate},
        {"the patient", oak, QStringLiteral("Пациент: Петрова Ольга Ивановна"), {}, NAN, Reason::SheetPerson},
        {"a line of text", oak, QStringLiteral("Врач: Смирнова А.В."), {}, NAN, Reason::Unread},
        {"a count per field of view, no number", QStringLiteral("ОАМ"), QStringLiteral("Лейкоциты 1-2 в п/зр 0 - 5"),
         QStringLiteral("Лейкоциты_в_поле_зрения"), NAN, Reason::NoValue},
    };
}

} // namespace

TEST(LineShapes, EachLayoutGivesItsIndicatorValueUnitAndRange)
{
    const Kinds kinds;
    for (const Shape& s : shapes()) {
        // Adds the row's description to every failure message within this pass; without it a
        // failure would not tell which layout broke.
        SCOPED_TRACE(s.what);
        const SheetRecognition r = kinds.recognise(s.line, s.kind);
        if (!std::isnan(s.value)) {
            // Must stop the test when the count is wrong, because values[0] is read next. It ends
            // the whole loop, so the rows after a failing one are not tried in that run.
            ASSERT_EQ(r.values.size(), 1) << (r.left.isEmpty() ? std::string() : reasonText(r.left[0]).toStdString());
            const RecognisedValue& v = r.values[0];
            EXPECT_EQ(v.indicator, s.indicator);
            // The tolerance leaves room for conversion factors, as with glucose, where 5.495 is
            // itself rounded.
            EXPECT_NEAR(v.value, s.value, 1e-3);
            EXPECT_EQ(v.line, 1);
            // The text kept is the line just as it was given, with its tabs, quotes and marks, so
            // that it can be shown beside the value.
            EXPECT_EQ(v.text, s.line);
            if (!s.unit.isEmpty()) {
                EXPECT_EQ(v.unit, s.unit);
            }
            if (!s.range.isEmpty()) {
                EXPECT_EQ(v.range, s.range);
            }
            if (!s.flag.isEmpty()) {
                EXPECT_EQ(v.flag, s.flag);
            }
            // A line ends up in one list only: once read, it must not be listed as left as well.
            EXPECT_TRUE(r.left.isEmpty());
        } else {
            EXPECT_TRUE(r.values.isEmpty()) << r.values.value(0).indicator.toStdString();
            ASSERT_EQ(r.left.size(), 1);
            EXPECT_EQ(r.left[0].reason, s.reason) << reasonText(r.left[0]).toStdString();
            EXPECT_EQ(r.left[0].text, s.line);
            EXPECT_EQ(r.left[0].line, 1);
            // A left line may still name its indicator, as "СОЭ < 2" does. Where the table gives
            // none, as for captions or a patient's name, nothing is compared.
            if (!s.indicator.isEmpty()) {
                EXPECT_EQ(r.left[0].indicator, s.indicator);
            }
            // Every reason used in the table must have words to show for it.
            EXPECT_FALSE(reasonText(r.left[0]).isEmpty());
        }
    }
}

TEST(LineShapes, ConvertedValueSaysItsUnits)
{
    const Kinds kinds;
    const SheetRecognition r = kinds.recognise(QStringLiteral("Гемоглобин 12,8 г/дл"), oak);
    ASSERT_EQ(r.values.size(), 1);
    EXPECT_TRUE(r.values[0].converted);
    EXPECT_EQ(r.values[0].ownUnit, QStringLiteral("г/л"));
    // The printed number is kept beside the converted one: value holds 128 in г/л, printedValue
    // the 12.8 of the sheet.
    EXPECT_DOUBLE_EQ(r.values[0].printedValue, 12.8);
}

TEST(LineShapes, UnknownUnitNamesTheUnitAndTheOneKept)
{
    const Kinds kinds;
    const SheetRecognition r = kinds.recognise(QStringLiteral("Гемоглобин 7,9 ммоль/л"), oak);
    ASSERT_EQ(r.left.size(), 1);
    // The whole sentence is compared, since it has to name three things: the indicator, the unit
    // printed and the unit the indicator is kept in.
    EXPECT_EQ(reasonText(r.left[0]),
              QStringLiteral("«Гемоглобин»: единица «ммоль/л» не подходит (показатель хранится в «г/л»); не вписано"));
}

TEST(LineShapes, RepeatedIndicatorKeepsTheFirstAndListsTheSecond)
{
    const Kinds kinds;
    // HGB and Гемоглобин are two spellings of one indicator, so a repeat is told by the indicator
    // found and not by the words. The later 131 does not replace 128.
    const SheetRecognition r = kinds.recognise(QStringLiteral("Гемоглобин 128\nHGB 131"), oak);
    ASSERT_EQ(r.values.size(), 1);
    EXPECT_EQ(r.values[0].value, 128);
    ASSERT_EQ(r.left.size(), 1);
    EXPECT_EQ(r.left[0].reason, Reason::Repeated);
    EXPECT_EQ(r.left[0].line, 2);
}

// A web page's cards copy the name on one line and the value with its unit on the next.
TEST(LineShapes, NameAloneFollowedByItsValueLine)
{
    const Kinds kinds;
    // Counted from 1, the lines are: the name Гемоглобин, its value, the range, Лейкоциты, "не
    // выполнено", СОЭ, a blank one and "7 мм/ч". A name waits for a value line after it, and
    // Лейкоциты gets none because words follow it instead of a number.
    const SheetRecognition r = kinds.recognise(
        QStringLiteral("Гемоглобин\n142 г/л\nНорма: 132–173\nЛейкоциты\nне выполнено\nСОЭ\n\n7 мм/ч"), oak);
    ASSERT_EQ(r.values.size(), 2);
    EXPECT_EQ(r.values[0].indicator, QStringLiteral("Гемоглобин"));
    EXPECT_EQ(r.values[0].value, 142);
    EXPECT_EQ(r.values[0].unit, QStringLiteral("г/л"));
    // A joined value carries the line number of its name, while its text holds both lines with the
    // break between them.
    EXPECT_EQ(r.values[0].line, 1);
    EXPECT_EQ(r.values[0].text, QStringLiteral("Гемоглобин\n142 г/л"));
    // СОЭ's value joins it across a blank line too, as pasted cards have them.
    EXPECT_EQ(r.values[1].indicator, QStringLiteral("СОЭ"));
    EXPECT_EQ(r.values[1].value, 7);
    EXPECT_EQ(r.values[1].line, 6);
    // The range line, Лейкоциты without a number and the words after it are listed.
    QList<int> leftLines;
    for (const LeftLine& l : r.left)
        leftLines << l.line;
    EXPECT_EQ(leftLines, (QList<int>{3, 4, 5}));
    // A numbered line that reads by itself is not joined to the name before it.
    const SheetRecognition numbered = kinds.recognise(QStringLiteral("Гемоглобин\n1. Эритроциты 4,5"), oak);
    // The row number 1 must not be taken for the haemoglobin's value. Эритроциты is read with its
    // own 4,5, and the name on the line before is left alone.
    ASSERT_EQ(numbered.values.size(), 1);
    EXPECT_EQ(numbered.values[0].indicator, QStringLiteral("Эритроциты"));
    EXPECT_EQ(numbered.left.size(), 1);
}

TEST(LineShapes, BlankLinesAreNotListedAndLineNumbersCountThem)
{
    const Kinds kinds;
    const SheetRecognition r =
        kinds.recognise(QStringLiteral("\r\n   \r\nГемоглобин 128\r\n\t\r\nчто-то ещё\r\n"), oak);
    ASSERT_EQ(r.values.size(), 1);
    EXPECT_EQ(r.values[0].line, 3);
    ASSERT_EQ(r.left.size(), 1);
    EXPECT_EQ(r.left[0].line, 5);
    // The carriage return at the end of the line must not stay in the text.
    EXPECT_EQ(r.left[0].text, QStringLiteral("что-то ещё"));
}

TEST(LineShapes, TextWithoutAnyIndicatorGivesNothingAndListsEveryLine)
{
    const Kinds kinds;
    // The bare 123 has no indicator's name before it to join, so it is listed like the two lines
    // of words.
    const SheetRecognition r = kinds.recognise(QStringLiteral("Добрый день!\nРезультаты во вложении.\n123"), oak);
    EXPECT_TRUE(r.values.isEmpty());
    EXPECT_EQ(r.left.size(), 3);
    // A text without indicators is not a sheet of another kind: that answer needs indicators that
    // belong to one.
    EXPECT_FALSE(r.isOtherKind());
}

TEST(SheetDetails, DatePrefersTheSampleDayAndSkipsTheBirthDate)
{
    const Kinds kinds;
    // The sample's line stands third of four, so taking the first date found, or the last, would
    // give a wrong day. The birth date comes first and must not be chosen just for that.
    const SheetRecognition r = kinds.recognise(QStringLiteral("Дата рождения: 01.02.1980\n"
                                                              "Дата печати: 15.03.2025\n"
                                                              "Дата взятия биоматериала: 12.03.2025\n"
                                                              "Дата регистрации 13.03.2025"),
                                               oak);
    EXPECT_EQ(r.date, QDate(2025, 3, 12));
    // The line that the date was taken from is returned whole, so the choice can be shown.
    EXPECT_EQ(r.dateLine, QStringLiteral("Дата взятия биоматериала: 12.03.2025"));
}

TEST(SheetDetails, DateInWordsAndIso)
{
    const Kinds kinds;
    EXPECT_EQ(kinds.recognise(QStringLiteral("Дата: 3 мая 2024 г."), oak).date, QDate(2024, 5, 3));
    EXPECT_EQ(kinds.recognise(QStringLiteral("Date: 2024-11-30"), oak).date, QDate(2024, 11, 30));
    // February has no 31st day: the date stays invalid and is not moved on into March.
    EXPECT_FALSE(kinds.recognise(QStringLiteral("Дата: 31.02.2024"), oak).date.isValid());
}

TEST(SheetDetails, PersonIsMatchedToOneListedNameOnly)
{
    const QStringList family = {QStringLiteral("Ольга Петрова"), QStringLiteral("Борис Петров"),
                                QStringLiteral("Анна")};
    // The sheet puts the surname first and adds a patronymic. Neither the order nor the extra word
    // prevents the match, as both words of the listed name are there.
    EXPECT_EQ(matchPerson(QStringLiteral("Петрова Ольга Ивановна"), family), QStringLiteral("Ольга Петрова"));
    // Capitals are ignored, and the initial О. is enough to stand for Ольга when the surname fits.
    EXPECT_EQ(matchPerson(QStringLiteral("ПЕТРОВА О. И."), family), QStringLiteral("Ольга Петрова"));
    // Петров and Петрова differ by one letter and must be kept apart, or this would fit two
    // members of the family.
    EXPECT_EQ(matchPerson(QStringLiteral("Петров Борис"), family), QStringLiteral("Борис Петров"));
    EXPECT_EQ(matchPerson(QStringLiteral("Сидорова Мария"), family), QString());
    // Both "Анна" and a listed "Анна Петрова" would fit: none is offered.
    EXPECT_EQ(matchPerson(QStringLiteral("Петрова Анна"), family + QStringList{QStringLiteral("Анна Петрова")}),
              QString());
}

TEST(SheetText, DecodesUtf8AndWindows1251)
{
    const QString text = QStringLiteral("Гемоглобин;128");
    EXPECT_EQ(decodeSheetText(text.toUtf8()), text);
    // The three bytes in front are the UTF-8 byte order mark, which must not remain in the text:
    // it would stick to the first indicator's name.
    EXPECT_EQ(decodeSheetText("\xEF\xBB\xBF" + text.toUtf8()), text);
    // "Гемоглобин;128" as a spreadsheet on Windows saves it.
    const QByteArray cp1251("\xC3\xE5\xEC\xEE\xE3\xEB\xEE\xE1\xE8\xED;128");
    // In UTF-8 the first byte, C3, would need a byte from 80 to BF after it, but E5 follows. The
    // bytes are therefore not valid UTF-8, which is what lets the other encoding be told apart.
    EXPECT_EQ(decodeSheetText(cp1251), text);
}

TEST(SheetText, FormTextUsesADecimalComma)
{
    EXPECT_EQ(formText(6.2), QStringLiteral("6,2"));
    // A whole number gets neither a comma nor a trailing zero.
    EXPECT_EQ(formText(128), QStringLiteral("128"));
    EXPECT_EQ(formText(0.05), QStringLiteral("0,05"));
    // No blank is put between the thousands: the result is 1234,5 and not 1 234,5.
    EXPECT_EQ(formText(1234.5), QStringLiteral("1234,5"));
}

} // namespace velentor::labsheet::test
