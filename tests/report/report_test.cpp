// The report for the doctor read back as text: its header, values, flags and ranges, the dynamics tables, bad
// names, bad targets and the progress it tells.
#include "reportfixture.h"

#include "export/exporterror.h"

#include "store/schema.h"

#include <QFile>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace velentor::report::test {
namespace {

using exports::ExportError;

// The rows are spread over the laboratory, densitometry, reminder and medication tables, and one
// PDF of every section is read back as text. The fixture sets the female glucose bounds to 3.9 and
// 6.1, so 5.2 stands without a flag, 7.25 gets ↑ and 3.5 gets ↓.
TEST_F(ReportTest, HeaderValuesRangesAndFlagsAreRealRussianText)
{
    const QString anna = QStringLiteral("Анна");
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 3, 5), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 5.2);
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 6, 7), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 7.25);
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 9, 9), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 3.5);
    // Outside the period (the period holds three examinations, so none before it is shown), and another person
    // whose name begins with the same letters: both left out.
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2023, 12, 31), QStringLiteral("ж"), QStringLiteral("Глюкоза"),
                9.75);
    analysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Анна Петровна"), day(2024, 3, 5), QStringLiteral("ж"),
                QStringLiteral("Глюкоза"), 8.125);
    // At -2.7 the T-score is below -2.5, so the row must show the double arrow and the class
    // «остеопороз».
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 4, 1), QStringLiteral("ж"),
                QStringLiteral("Позв_L1_YA_Тпоказатель"), -2.7);
    // 0.375 of a day is nine hours, hence the expected «10.02.2025 09:00». The date lies outside
    // the report's period but a week after request()'s madeAt, and the reminder is still expected.
    reminder(day(2025, 2, 10) + 0.375, anna, QStringLiteral("Сдать ОАК"));
    reminder(day(2025, 2, 11), QStringLiteral("Пётр"), QStringLiteral("Флюорография"));
    // The medication insert has no column for a person; the name stands only in the description.
    // The entry with «Анна» must be shown, the one with «Пётр» left out, and the note must count
    // one entry without her name.
    medication(day(2024, 2, 2) + 0.5, QStringLiteral("Омепразол"), QStringLiteral("Анна: 20 мг"));
    medication(day(2024, 2, 3) + 0.5, QStringLiteral("Ибупрофен"), QStringLiteral("Пётр: 200 мг"));

    const QString path = write(request(anna));
    // pdfText() collapses every run of blanks and line breaks into one blank, so the phrases below
    // match wherever the layout wraps them.
    const QString text = pdfText(path);
    for (const char* expected :
         {"Отчёт для врача", "Пациент: Анна", "Период: с 01.01.2024 по 31.12.2024", "Отчёт составлен: 03.02.2025 10:20",
          "Биохимический анализ крови (БАК)", "Глюкоза", "05.03.2024", "5,2", "7,25 ↑", "3,9 – 6,1", "3,5 ↓",
          "Позв L1 YA Тпоказатель", "-2,7 ↓↓", "остеопороз", "Сдать ОАК", "10.02.2025 09:00", "Омепразол",
          "Анна: 20 мг", "записи без имени этого человека: 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // «Позв_L1» is the raw column name; the report must print it with blanks instead of
    // underscores, as «Позв L1» in the list above.
    for (const char* absent :
         {"9,75", "8,125", "Флюорография", "Ибупрофен", "нет ни одного обследования", "Позв_L1", "до периода"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    // Charted: the glucose, out of range at its latest of three values; the one T-score value has no chart.
    EXPECT_TRUE(text.contains(QStringLiteral("БАК: Глюкоза")));
    EXPECT_FALSE(text.contains(QStringLiteral("T-критерий: Позвоночник")));
    // The word struct is required here because stat is also the name of the function called below,
    // and the plain name would mean the function.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: the owner may read and write,
    // and group and others get nothing, as health data needs.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // leftovers() looks for hidden files named like .*.part-* in the test's folder; a finished
    // report must leave none beside it.
    EXPECT_TRUE(leftovers().isEmpty());
    expectNoBarePage(path);
}

TEST_F(ReportTest, APersonWithoutExaminationsGetsOnePageThatSaysSo)
{
    // Another person's row keeps the table from being empty, so the message below must come from a
    // search for «Мария» and not from a database without examinations.
    analysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Пётр"), day(2024, 3, 5), QStringLiteral("м"),
                QStringLiteral("Глюкоза"), 5.2);
    const QString path = write(request(QStringLiteral("Мария")));
    EXPECT_EQ(pdfPages(path), 1);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Пациент: Мария")));
    EXPECT_TRUE(text.contains(QStringLiteral("У «Мария» нет ни одного обследования (БАК, ОАК, ОАМ, ДЕН) в базе "
                                             "данных.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Обследований нет.")));
    EXPECT_FALSE(text.contains(QStringLiteral("5,2")));

    // A report of a journal alone has nothing of the examinations to miss; the visit names her.
    visit(day(2024, 4, 4) + 0.5, QStringLiteral("Мария, терапевт:\r\nвсё в порядке"));
    // The same person still has no examinations, but only the visits section is asked for, so the
    // warning about missing examinations must disappear.
    ReportRequest visits = request(QStringLiteral("Мария"));
    visits.sections = {ReportSection::DoctorVisits};
    const QString visitsText = pdfText(write(visits, QStringLiteral("visits.pdf")));
    EXPECT_FALSE(visitsText.contains(QStringLiteral("нет ни одного обследования")));
    // The half day added to the visit's date reads as 12:00. The entry's \r\n comes back as a
    // single blank because pdfText() simplifies whitespace.
    EXPECT_TRUE(visitsText.contains(QStringLiteral("04.04.2024 12:00 Мария, терапевт: всё в порядке")))
        << visitsText.toStdString();
}

TEST_F(ReportTest, ANameWithQuotesPercentAndUnderscoreIsMatchedExactly)
{
    // The apostrophe would end an SQL text literal if the name were pasted into a statement, and %
    // and _ are wildcards of LIKE. Each row below has its own value, so a wrong match shows up as
    // that number in the text.
    const QString odd = QStringLiteral("О'Нил \"100%\"_м");
    analysisRow(QStringLiteral("Таб_ОАК"), odd, day(2024, 3, 5), QStringLiteral("м"), QStringLiteral("Гемоглобин"),
                141.5);
    // Would match if the name were a LIKE pattern ('_' any letter, '%' anything) or compared without case.
    analysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("О'Нил \"100%\"Xм"), day(2024, 3, 6), QStringLiteral("м"),
                QStringLiteral("Гемоглобин"), 122.5);
    // This name only begins with the wanted one, so it catches a comparison by prefix; the next
    // row differs in letter case alone.
    analysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("О'Нил \"100%\"_м и сын"), day(2024, 3, 7),
                QStringLiteral("м"), QStringLiteral("Гемоглобин"), 133.5);
    analysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("о'нил \"100%\"_м"), day(2024, 3, 8), QStringLiteral("м"),
                QStringLiteral("Гемоглобин"), 144.5);
    const QString text = pdfText(write(request(odd)));
    EXPECT_TRUE(text.contains(QStringLiteral("Пациент: ") + odd));
    EXPECT_TRUE(text.contains(QStringLiteral("141,5")));
    for (const char* absent : {"122,5", "133,5", "144,5"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
}

TEST_F(ReportTest, ReversedDatesAndUnwritableTargetsFailWithTheReasonAndLeaveNothing)
{
    const QString path = m_dir.filePath(QStringLiteral("old.pdf"));
    {
        // The target already holds a file, so the test can tell whether a refused request touches
        // it. The inner block closes the file before the report is asked for.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous report");
    }
    ReportRequest r = request(QStringLiteral("Анна"));
    r.from = QDate(2024, 5, 2);
    r.to = QDate(2024, 5, 1);
    try {
        writeReport(m_db, r, path);
        // FAIL() leaves the test at once, while ADD_FAILURE() in the loop below records the
        // failure and goes on to the next target.
        FAIL() << "reversed dates were accepted";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не бывает чтобы \"с\" было меньше \"до\" !"));
    }
    // The old bytes must still be there: the refusal may neither truncate nor replace an existing
    // report.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous report"));

    const QStringList bad = {m_dir.filePath(QStringLiteral("нет/такой/папки/отчёт.pdf")),
                             m_dir.path()}; // a folder in the way of the rename
    for (const QString& target : bad) {
        try {
            writeReport(m_db, request(QStringLiteral("Анна")), target);
            ADD_FAILURE() << "wrote " << target.toStdString();
        } catch (const ExportError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось"))) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ReportTest, TheDynamicsTableHoldsTheDatabasesCellsNewestFirstAndContinuesWithTheIndicatorColumn)
{
    const QString anna = QStringLiteral("Анна");
    const QString bak = QStringLiteral("Таб_БАК");
    // Seventeen examinations: more than one page width of columns, not yet so many that the earlier ones are summed
    // up by year. The values tell their examination apart.
    for (int i = 0; i < 17; ++i) {
        // The statement is written out because analysisRow() fills one indicator per row, and here
        // two indicators belong to the same examination.
        store::Statement st(m_db, QStringLiteral("INSERT INTO Таб_БАК (Имя, Дата, Пол, Глюкоза, Холестерин_общий) "
                                                 "VALUES (?,?,?,?,?)"));
        st.bind(1, anna);
        // Examinations are a week apart, from 10 January to 1 May 2024, so all seventeen fall
        // within the fixture's period.
        st.bind(2, day(2024, 1, 10) + i * 7);
        st.bind(3, QStringLiteral("ж"));
        // Glucose climbs from 4.0 to 8.0 in steps of 0.25. It passes the upper bound of 6.1 at i =
        // 9 with 6.25, so the last eight values are flagged and none is low.
        st.bind(4, 4.0 + i * 0.25);
        // Cholesterol is given for i = 0, 3, 6, 9, 12 and 15 only, so its row must be listed
        // although it has gaps.
        st.bind(5, i % 3 == 0 ? QVariant(3.0 + i * 0.1) : QVariant());
        st.step();
    }
    ReportRequest r = request(anna);
    r.sections = {ReportSection::Bak};
    const QString path = write(r);
    const QStringList lines = pdfLines(path, 2, 1000); // after the summary

    // Read the database's own cells, newest first, as the table must show them.
    store::Statement st(m_db, QStringLiteral("SELECT Дата, Глюкоза, Холестерин_общий FROM Таб_БАК WHERE Имя = 'Анна' "
                                             "ORDER BY Дата DESC"));
    QStringList dates, glucose;
    while (st.step()) {
        dates << store::dayserial::toDate(st.columnValue(0).toDouble()).toString(QStringLiteral("dd.MM.yyyy"));
        const double g = st.columnValue(1).toDouble();
        // The expected cell is built as the report prints it: decimal comma, no trailing zeros,
        // and the arrow after one blank, the way rowCells() joins it. 7.0 becomes «7 ↑» and 5.25
        // becomes «5,25».
        glucose << QLocale(QLocale::Russian).toString(g, 'g', 6) + (g > 6.1 ? QStringLiteral(" ↑") : QString());
    }
    ASSERT_EQ(dates.size(), 17);
    // Each slice: a heading row (Показатель, Норма, its dates) and the glucose row (name, range, its values).
    QStringList shownDates, shownGlucose;
    int slices = 0;
    // k counts the slices: rowCells() skips k matching lines and returns the next. The loop ends
    // at the first k without a heading row.
    for (int k = 0;; ++k) {
        const QStringList heading = rowCells(lines, QStringLiteral("Показатель"), k);
        const QStringList row = rowCells(lines, QStringLiteral("Глюкоза"), k);
        if (heading.isEmpty())
            break;
        ++slices;
        ASSERT_GE(heading.size(), 3);
        EXPECT_EQ(heading.mid(0, 2), (QStringList{QStringLiteral("Показатель"), QStringLiteral("Норма")}));
        // A row with fewer or more cells than its heading would put values under the wrong dates,
        // so the sizes are compared before the cells are collected.
        ASSERT_EQ(row.size(), heading.size()) << row.join('|').toStdString();
        EXPECT_EQ(row.mid(0, 2), (QStringList{QStringLiteral("Глюкоза"), QStringLiteral("3,9 – 6,1")}));
        shownDates << heading.mid(2);
        shownGlucose << row.mid(2);
    }
    EXPECT_GE(slices, 2) << "seventeen dates do not fit one width";
    // The slices are joined in page order, so a column lost, repeated or swapped where the table
    // breaks makes the strings differ.
    EXPECT_EQ(shownDates.join(QLatin1Char('|')).toStdString(), dates.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(shownGlucose.join(QLatin1Char('|')).toStdString(), glucose.join(QLatin1Char('|')).toStdString());
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("продолжение")));
    // Underscores read as blanks; an indicator without a value in the period is not listed.
    EXPECT_FALSE(rowCells(lines, QStringLiteral("Холестерин общий")).isEmpty());
    EXPECT_TRUE(rowCells(lines, QStringLiteral("Триглицериды")).isEmpty());
}

TEST_F(ReportTest, AManyYearHistoryKeepsTheLatestExaminationsAndSumsTheRestUpByYear)
{
    const QString anna = QStringLiteral("Анна");
    // Sixty examinations 120 days apart run from January 2010 to June 2029, which is why the
    // period is widened below. The values stay between 5 and 5.75, inside the range.
    for (int i = 0; i < 60; ++i)
        analysisRow(QStringLiteral("Таб_БАК"), anna, day(2010, 1, 15) + i * 120, QStringLiteral("ж"),
                    QStringLiteral("Глюкоза"), 5 + (i % 7) * 0.125);
    ReportRequest r = request(anna);
    r.from = QDate(2000, 1, 1);
    r.to = QDate(2030, 1, 1);
    r.sections = {ReportSection::Bak};
    const QString path = write(r);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("сведены по годам")));
    // Sixteen earlier years share twelve columns at most: two years a column, the oldest 2010.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("2010(–2011 гг| г)\\."))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("20\\d\\d–20\\d\\d гг\\. \\(обсл\\.: \\d+\\)"))));
    // Seventeen dates already need more than one slice, so this limit holds only if the earlier
    // examinations really are condensed.
    EXPECT_LE(pdfPages(path), 4);
}

TEST_F(ReportTest, RowsWhoseSexIsNeitherLowerCaseLetterAreNotJudgedAndAreNamedUnderTheTable)
{
    const QString anna = QStringLiteral("Анна");
    const QString bak = QStringLiteral("Таб_БАК");
    // All four values exceed the female upper bound of 6.1 and would be flagged if judged. Only
    // the sex differs: a capital letter, nothing, a trailing blank, and the exact «ж» as the
    // control.
    analysisRow(bak, anna, day(2024, 2, 1), QStringLiteral("Ж"), QStringLiteral("Глюкоза"), 9.5);
    analysisRow(bak, anna, day(2024, 3, 1), QStringLiteral(""), QStringLiteral("Глюкоза"), 9.25);
    analysisRow(bak, anna, day(2024, 4, 1), QStringLiteral("ж "), QStringLiteral("Глюкоза"), 9.125);
    analysisRow(bak, anna, day(2024, 5, 1), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 9.0);
    ReportRequest r = request(anna);
    r.sections = {ReportSection::Bak};
    const QString path = write(r);
    const QString text = pdfText(path);
    // Only the «ж» row carries a flag.
    EXPECT_TRUE(text.contains(QStringLiteral("9 ↑")));
    for (const char* unflagged : {"9,5 ↑", "9,25 ↑", "9,125 ↑"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(unflagged))) << unflagged;
    // The note quotes each stored value, so a trailing blank stays visible, and lists the
    // examinations from the oldest on.
    EXPECT_TRUE(text.contains(QStringLiteral("Пол не «м» и не «ж» — норма не применена, значения не отмечены — у "
                                             "обследований: 01.02.2024 («Ж»), 01.03.2024 (пусто), 01.04.2024 («ж »)")))
        << text.toStdString();
}

TEST_F(ReportTest, DensitometryNamesTheWindowsLinesAndItsClasses)
{
    const QString anna = QStringLiteral("Анна");
    // Both values sit exactly on a class boundary: -1 still counts as normal and -2.5 already as
    // osteoporosis.
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 3, 3), QStringLiteral("ж"),
                QStringLiteral("Позв_L1_YA_Тпоказатель"), -1.0);
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 3, 3), QStringLiteral("ж"),
                QStringLiteral("Позв_L2_YA_Тпоказатель"), -2.5);
    ReportRequest r = request(anna);
    r.sections = {ReportSection::Densitometry};
    const QString text = pdfText(write(r));
    // The legend is written with the typographic minus sign and the table values with a plain
    // hyphen, so the two kinds of text must not be unified here.
    for (const char* expected : {"норма — T ≥ −1", "остеопения — −2,5 < T < −1", "остеопороз — T ≤ −2,5",
                                 "«Норма» на +2,5", "«Остеопения» на −1", "«Остеопороз» на −2,5",
                                 "Позв L1 YA 03.03.2024 -1 норма", "Позв L2 YA 03.03.2024 -2,5 ↓↓ остеопороз"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(ReportTest, ProgressRunsFromZeroToOneWithoutGoingBack)
{
    // Half a day between rows keeps all 600 within 300 days from 1 January 2024, inside the
    // requested period.
    for (int i = 0; i < 600; ++i)
        analysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("Анна"), day(2024, 1, 1) + i * 0.5, QStringLiteral("ж"),
                    QStringLiteral("Гемоглобин"), 120 + i % 30);
    std::vector<double> told;
    // writeReport() is called directly because the fixture's write() passes no progress callback.
    writeReport(m_db, request(QStringLiteral("Анна")), m_dir.filePath(QStringLiteral("p.pdf")),
                [&](double f) { told.push_back(f); });
    // The size is asserted first because front() and back() need a vector that is not empty. Equal
    // neighbours pass is_sorted, so a value may be told twice but not fall.
    ASSERT_GE(told.size(), 5u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GE(told.front(), 0.0);
    EXPECT_DOUBLE_EQ(told.back(), 1.0);
    // Reading the 600 rows is told as it goes, not only at its end.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](double f) { return f > 0.05 && f < 0.55; }));
}

TEST(ReportSections, KeysRoundTripAndUnknownKeysAreRefused)
{
    for (ReportSection s : allReportSections()) {
        ReportSection back{};
        // The key is turned to upper case before it is read back, so the lookup must ignore letter
        // case as well as know every section.
        ASSERT_TRUE(reportSectionFromKey(reportSectionKey(s).toUpper(), &back));
        EXPECT_EQ(back, s);
    }
    ReportSection s{};
    EXPECT_FALSE(reportSectionFromKey(QStringLiteral("кровь"), &s));
}

} // namespace
} // namespace velentor::report::test
