// velentor-db import-results: a sheet read and printed, written only with --write, with the person's sex; a sheet
// of another kind refused.
#include "programrun.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velentor::tools::test {

namespace {

// The tool creates the database with this password and the tests open it directly with the same
// one.
const QString kPassword = QStringLiteral("пароль-семьи");
const QString kOlga = QStringLiteral("Ольга Петрова");

// Gives each test a fresh database made by the tool itself and holding one blood count and one
// biochemistry row. Tests run the tool on it and then read the tables directly through rows(), so
// what was stored is checked apart from what the tool prints.
class ImportResultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The database must exist before the connection below can add rows to it, so a failed
        // create ends the set-up here.
        ASSERT_EQ(tool({QStringLiteral("create"), database()}).code, 0);
        // Ольга's latest examination (a biochemistry one) says she is a woman; an older blood count says "М".
        store::Connection c;
        c.open(database(), kPassword);
        // The two rows disagree on purpose. A blood count import that looked only at its own table
        // would take "М" from 2020; taking "Ж" from 2024 requires comparing dates across the
        // tables.
        addRow(c, QStringLiteral("Таб_ОАК"), QDate(2020, 1, 10), QStringLiteral("М"));
        addRow(c, QStringLiteral("Таб_БАК"), QDate(2024, 6, 1), QStringLiteral("Ж"));
    }

    // Adds an examination with no indicators filled, so rows() shows it as name, date and sex
    // alone. A table name cannot be a bound parameter and goes in as a quoted identifier; the
    // values are bound. Dates are stored as day numbers.
    static void addRow(store::Connection& c, const QString& table, const QDate& date, const QString& sex)
    {
        store::Statement st(
            c, QStringLiteral("INSERT INTO %1 (Имя, Дата, Пол) VALUES (?, ?, ?)").arg(store::quoteIdentifier(table)));
        st.bind(1, kOlga);
        st.bind(2, store::dayserial::fromDate(date));
        st.bind(3, sex);
        st.step();
    }

    QString database() const { return m_dir.filePath(QStringLiteral("DB_Velentor.mdb")); }
    QString sheet(const QString& name) const { return QStringLiteral(VELENTOR_SHEETS_DIR "/") + name; }
    // Makes a sheet in the temporary directory and returns its path. It returns a value, so
    // EXPECT_TRUE stands where ASSERT_TRUE would not compile. The file is closed on return, before
    // the tool reads it.
    QString written(const QString& name, const QByteArray& bytes) const
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    static ProgramRun tool(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELENTOR_DB_PASSWORD"), kPassword);
        return runProgram(QStringLiteral(VELENTOR_DB_EXECUTABLE), args, env);
    }

    // The rows of the table as "Имя|date|Пол|indicator=value,..." for the filled indicators.
    QStringList rows(const QString& table) const
    {
        store::Connection c;
        c.open(database(), kPassword);
        // The cells are read by position, so the tables must keep name, date and sex as columns 1
        // to 3 and the indicators from 4 on. Ordering by Код puts the row added last at the end,
        // which the tests rely on.
        store::Statement st(c, QStringLiteral("SELECT * FROM %1 ORDER BY Код").arg(store::quoteIdentifier(table)));
        QStringList out;
        while (st.step()) {
            QStringList cells{st.columnText(1), store::dayserial::toDate(st.columnDouble(2)).toString(Qt::ISODate),
                              st.columnText(3)};
            // Only NULL is left out; an indicator stored as 0 would still be listed as "=0".
            for (int i = 4; i < st.columnCount(); ++i)
                if (!st.columnValue(i).isNull())
                    cells << st.columnName(i) + QLatin1Char('=') + QString::number(st.columnDouble(i));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QTemporaryDir m_dir;
};

} // namespace

// Without --write the sheet is read and shown in full, yet the table must be the same before and
// after. The kind is given in small letters here and in capitals elsewhere, and both must be
// understood.
TEST_F(ImportResultsTest, PrintsWhatItReadAndEveryLineLeftAndWritesNothingWithoutWrite)
{
    const QStringList before = rows(QStringLiteral("Таб_ОАК"));
    const ProgramRun r =
        tool({QStringLiteral("import-results"), database(), QStringLiteral("--person"), kOlga, QStringLiteral("--kind"),
              QStringLiteral("оак"), sheet(QStringLiteral("columns_oak.txt"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Распознано значений: 20"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("строка 12: Гемоглобин = 126 (г/л; норма на бланке 117 - 155)")))
        << r.out.toStdString();
    // 3,62 lies below the lower bound 4,50 printed on the sheet, hence the downward mark.
    EXPECT_TRUE(r.out.contains(QStringLiteral("строка 19: Лейкоциты = 3,62 (тыс/мкл; норма на бланке 4,50 - 11,00; "
                                              "отметка ↓)")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("строка 6: «Врач: Смирнова А.В.» — не распознано")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Дата на бланке: 12.03.2025")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Пациент на бланке: Петрова Ольга Ивановна")));
    // Neither date nor sex is on the command line: the date comes from the sheet and the sex from
    // the person's latest examination, stored as "Ж" and shown as "ж".
    EXPECT_TRUE(r.out.contains(QStringLiteral("Обследование: Ольга Петрова, 12.03.2025, пол ж")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Ничего не записано")));
    EXPECT_EQ(rows(QStringLiteral("Таб_ОАК")), before);
}

// Runs the same command twice. The first run adds one row to the one from SetUp; the second meets
// an examination of that person, kind and date and must leave the table as it was.
TEST_F(ImportResultsTest, WriteMakesOneExaminationWithTheLatestSexAndASecondIsRefused)
{
    const QStringList args = {QStringLiteral("import-results"),      database(),
                              QStringLiteral("--person=") + kOlga,   QStringLiteral("--kind=БАК"),
                              sheet(QStringLiteral("tabs_bak.tsv")), QStringLiteral("--write")};
    const ProgramRun r = tool(args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString() << r.out.toStdString();
    // The sheet names another patient: said, not refused.
    EXPECT_TRUE(r.out.contains(QStringLiteral("на бланке указан пациент «Иванов Сергей Петрович»")));
    const QStringList written = rows(QStringLiteral("Таб_БАК"));
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written[1].startsWith(QStringLiteral("Ольга Петрова|2025-02-05|ж|"))) << written[1].toStdString();
    // The bars on both sides pin the whole cell, so a value such as 5.45 would not match.
    EXPECT_TRUE(written[1].contains(QStringLiteral("|Глюкоза=5.4|")));
    EXPECT_TRUE(written[1].contains(QStringLiteral("|ТТГ=2.15")));
    EXPECT_FALSE(written[1].contains(QStringLiteral("С-реактивный_белок")));
    // Each filled indicator adds one "=" and the first three cells have none, so this counts the
    // values stored.
    EXPECT_EQ(written[1].count(QLatin1Char('=')), 23);

    const ProgramRun again = tool(args);
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("уже есть обследование «БАК» за 05.02.2025")));
    EXPECT_EQ(rows(QStringLiteral("Таб_БАК")), written);
}

// A person the database does not know has no earlier examination to take the sex from, so it is
// given along with the date. Line numbers count the header: "Цвет" is the fifth line. "WBC" must
// land in Лейкоциты, and 5,9 with a decimal comma is stored as 5.9.
TEST_F(ImportResultsTest, CsvWithAGivenDateAndSex)
{
    const QString csv = written(QStringLiteral("бланк.csv"),
                                QStringLiteral("Показатель;Значение;Единица\nГемоглобин;131;г/л\nWBC;5,9;10^9/л\n"
                                               "СОЭ;7;мм/ч\nЦвет;жёлтый;\n")
                                    .toUtf8());
    const ProgramRun r =
        tool({QStringLiteral("import-results"), database(), QStringLiteral("--person"), QStringLiteral("Новый человек"),
              QStringLiteral("--kind"), QStringLiteral("ОАК"), QStringLiteral("--date"), QStringLiteral("01.12.2025"),
              QStringLiteral("--sex"), QStringLiteral("М"), csv, QStringLiteral("--write")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("строка 5: «Цвет;жёлтый;» — не распознано")));
    // Compares the whole row, so an indicator filled by mistake would show. The sex given as "М"
    // is stored as "м".
    EXPECT_EQ(rows(QStringLiteral("Таб_ОАК")).constLast(),
              QStringLiteral("Новый человек|2025-12-01|м|Гемоглобин=131|Лейкоциты=5.9|СОЭ=7"));
}

// Content that cannot be used ends with 1 and a command line that makes no sense with 2. Both
// tables are compared once at the end, which covers all the refusals together.
TEST_F(ImportResultsTest, RefusalsChangeNothing)
{
    const QStringList bak = rows(QStringLiteral("Таб_БАК"));
    const QStringList oak = rows(QStringLiteral("Таб_ОАК"));
    // Adds --write to every call. Unchanged tables are then due to the refusal and not to a
    // missing flag.
    const auto run = [&](const QStringList& extra) {
        return tool(QStringList{QStringLiteral("import-results"), database()} + extra +
                    QStringList{QStringLiteral("--write")});
    };
    // A urinalysis given as a blood count.
    ProgramRun r = run({QStringLiteral("--person"), kOlga, QStringLiteral("--kind"), QStringLiteral("ОАК"),
                        sheet(QStringLiteral("urine_oam.txt"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("похож на анализ «ОАМ», а указан вид «ОАК»: ничего не записано")))
        << r.err.toStdString();
    // Nothing recognisable.
    r = run({QStringLiteral("--person"), kOlga, QStringLiteral("--kind"), QStringLiteral("ОАК"),
             written(QStringLiteral("письмо.txt"), "Добрый день!\nРезультаты во вложении.\n")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не найдено ни одного значения")));
    // No date given and none on the sheet.
    r = run({QStringLiteral("--person"), kOlga, QStringLiteral("--kind"), QStringLiteral("ОАК"),
             written(QStringLiteral("без_даты.csv"), "Гемоглобин;131\n")});
    // The value itself is recognised, so the missing date is the only reason left, and the message
    // must name the option that supplies it.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--date")));
    // A person whose sex nothing tells.
    r = run({QStringLiteral("--person"), QStringLiteral("Ольга  Петрова"), QStringLiteral("--kind"),
             QStringLiteral("ОАК"), sheet(QStringLiteral("columns_oak.txt"))});
    // The two spaces make this another name than the stored one. No earlier examination matches,
    // so the sex stays unknown and the tool must ask for it.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--sex")));
    // A scanned PDF and a damaged one.
    r = run({QStringLiteral("--person"), kOlga, QStringLiteral("--kind"), QStringLiteral("ОАК"),
             written(QStringLiteral("повреждён.pdf"), "%PDF-1.4\nмусор")});
    // The file starts like a PDF but has no structure behind it, so it fails on opening and not
    // for lack of values.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не открывается как PDF"))) << r.err.toStdString();
    // Calls the parser refuses.
    EXPECT_EQ(run({QStringLiteral("--kind"), QStringLiteral("ОАК"), sheet(QStringLiteral("columns_oak.txt"))}).code, 2);
    // A kind outside the known ones, and below it a day that February does not have, are refused
    // as wrong arguments, although the sheet itself is good.
    EXPECT_EQ(run({QStringLiteral("--person"), kOlga, QStringLiteral("--kind"), QStringLiteral("Ден"),
                   sheet(QStringLiteral("columns_oak.txt"))})
                  .code,
              2);
    EXPECT_EQ(run({QStringLiteral("--person"), kOlga, QStringLiteral("--kind"), QStringLiteral("ОАК"),
                   QStringLiteral("--date"), QStringLiteral("31.02.2025"), sheet(QStringLiteral("columns_oak.txt"))})
                  .code,
              2);
    // A sheet that does not exist gives 1 and not 2: the command is well formed and only the file
    // is absent.
    r = run({QStringLiteral("--person"), kOlga, QStringLiteral("--kind"), QStringLiteral("ОАК"),
             m_dir.filePath(QStringLiteral("нет.txt"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не найден")));
    EXPECT_EQ(rows(QStringLiteral("Таб_БАК")), bak);
    EXPECT_EQ(rows(QStringLiteral("Таб_ОАК")), oak);
}

} // namespace velentor::tools::test
