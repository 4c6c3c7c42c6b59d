// The report for the doctor, read back as text with pdftotext (poppler): what a doctor or a screen reader gets.
#include "export/exporterror.h"
#include "export/report.h"
#include "export/reportpdf.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velentor::exports::test {
namespace {

using store::Connection;

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext (poppler-utils) must be installed";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Wrapped lines and table gaps become single blanks, so a phrase is found whatever its line breaks.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

double day(int y, int m, int d)
{
    return store::dayserial::fromDate(QDate(y, m, d));
}

class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.open(m_dir.filePath(QStringLiteral("db.mdb")), QString(), Connection::OpenMode::CreateIfMissing);
        store::standardschema::createAll(m_db);
        // Own bounds, so the expected texts do not hang on the catalogue's typical ranges.
        m_db.exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Глюкоза = CASE Пол WHEN 'Жmin' THEN 3.9 WHEN 'Жmax' THEN "
                                 "6.1 WHEN 'Мmin' THEN 4.1 WHEN 'Мmax' THEN 5.9 END"));
    }

    void analysisRow(const QString& table, const QString& name, double date, const QString& sex,
                     const QString& indicator, double value)
    {
        store::Statement st(m_db, QStringLiteral("INSERT INTO %1 (Имя, Дата, Пол, %2) VALUES (?,?,?,?)")
                                      .arg(store::quoteIdentifier(table), store::quoteIdentifier(indicator)));
        st.bind(1, name);
        st.bind(2, date);
        st.bind(3, sex);
        st.bind(4, value);
        st.step();
    }

    ReportRequest request(const QString& person) const
    {
        ReportRequest r;
        r.person = person;
        r.from = QDate(2024, 1, 1);
        r.to = QDate(2024, 12, 31);
        r.sections = allReportSections();
        r.madeAt = QDateTime(QDate(2025, 2, 3), QTime(10, 20));
        return r;
    }

    QString write(const ReportRequest& r, const QString& name = QStringLiteral("report.pdf"))
    {
        const QString path = m_dir.filePath(name);
        writeReport(m_db, r, path);
        return path;
    }

    QStringList leftovers() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral(".*.part-*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    Connection m_db;
};

TEST_F(ReportTest, HeaderValuesRangesAndFlagsAreRealRussianText)
{
    const QString anna = QStringLiteral("Анна");
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 3, 5), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 5.2);
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 6, 7), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 7.25);
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 9, 9), QStringLiteral("ж"), QStringLiteral("Глюкоза"), 3.5);
    // Outside the period, and another person whose name begins with the same letters: both left out.
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2023, 12, 31), QStringLiteral("ж"), QStringLiteral("Глюкоза"),
                9.75);
    analysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Анна Петровна"), day(2024, 3, 5), QStringLiteral("ж"),
                QStringLiteral("Глюкоза"), 8.125);
    analysisRow(QStringLiteral("Таб_Ден"), anna, day(2024, 4, 1), QStringLiteral("ж"),
                QStringLiteral("Позв_L1_YA_Тпоказатель"), -2.7);
    m_db.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (%1, 'Анна', 'Сдать ОАК'),"
                             " (%2, 'Пётр', 'Флюорография')")
                  .arg(day(2024, 12, 31) + 0.375, 0, 'f', 6)
                  .arg(day(2024, 5, 5), 0, 'f', 6));
    m_db.exec(QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES ('Омепразол', '20 мг', %1)")
                  .arg(day(2024, 2, 2) + 0.5, 0, 'f', 6));

    const QString path = write(request(anna));
    const QString text = pdfText(path);
    for (const char* expected :
         {"Отчёт для врача", "Пациент: Анна", "Период: с 01.01.2024 по 31.12.2024", "Отчёт составлен: 03.02.2025 10:20",
          "Биохимический анализ крови (БАК)", "Глюкоза", "05.03.2024", "5,2", "7,25", "3,9 – 6,1",
          "выше нормы (макс. 6,1)", "ниже нормы (мин. 3,9)", "Позв_L1_YA_Тпоказатель", "-2,7", "остеопороз",
          "Сдать ОАК", "31.12.2024 09:00", "Омепразол", "нет имени"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    for (const char* absent : {"9,75", "8,125", "Флюорография", "нет ни одной записи"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    // Charted: the out-of-range glucose and the T-score, each with its own title.
    EXPECT_TRUE(text.contains(QStringLiteral("Глюкоза от Анна")));
    EXPECT_TRUE(text.contains(QStringLiteral("Остеопороз")));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ReportTest, APersonWithoutRowsGetsAReportThatSaysSo)
{
    analysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Пётр"), day(2024, 3, 5), QStringLiteral("м"),
                QStringLiteral("Глюкоза"), 5.2);
    const QString path = write(request(QStringLiteral("Мария")));
    EXPECT_GE(pdfPages(path), 1);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Пациент: Мария")));
    EXPECT_TRUE(text.contains(QStringLiteral("нет ни одной записи анализов и напоминаний")));
    EXPECT_TRUE(text.contains(QStringLiteral("Нет записей за период.")));
    EXPECT_FALSE(text.contains(QStringLiteral("5,2")));

    // A report of the name-less journals alone has nothing of the person to miss.
    m_db.exec(QStringLiteral("INSERT INTO Таб_ПоходыВрач (Событие, Дата) VALUES ('Терапевт:\r\nвсё в порядке', %1)")
                  .arg(day(2024, 4, 4) + 0.5, 0, 'f', 6));
    ReportRequest visits = request(QStringLiteral("Мария"));
    visits.sections = {ReportSection::DoctorVisits};
    const QString visitsText = pdfText(write(visits, QStringLiteral("visits.pdf")));
    EXPECT_FALSE(visitsText.contains(QStringLiteral("нет ни одной записи")));
    EXPECT_TRUE(visitsText.contains(QStringLiteral("04.04.2024 12:00 Терапевт: всё в порядке")));
}

TEST_F(ReportTest, ANameWithQuotesPercentAndUnderscoreIsMatchedExactly)
{
    const QString odd = QStringLiteral("О'Нил \"100%\"_м");
    analysisRow(QStringLiteral("Таб_ОАК"), odd, day(2024, 3, 5), QStringLiteral("м"), QStringLiteral("Гемоглобин"),
                141.5);
    // Would match if the name were a LIKE pattern ('_' any letter, '%' anything) or compared without case.
    analysisRow(QStringLiteral("Таб_ОАК"), QStringLiteral("О'Нил \"100%\"Xм"), day(2024, 3, 6), QStringLiteral("м"),
                QStringLiteral("Гемоглобин"), 122.5);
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
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous report");
    }
    ReportRequest r = request(QStringLiteral("Анна"));
    r.from = QDate(2024, 5, 2);
    r.to = QDate(2024, 5, 1);
    try {
        writeReport(m_db, r, path);
        FAIL() << "reversed dates were accepted";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не бывает чтобы \"с\" было меньше \"до\" !"));
    }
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

TEST_F(ReportTest, LongTablesContinueOnTheNextPageUnderTheirHeadingRow)
{
    for (int i = 0; i < 150; ++i)
        analysisRow(QStringLiteral("Таб_БАК"), QStringLiteral("Анна"), day(2024, 1, 1) + i * 2, QStringLiteral("ж"),
                    QStringLiteral("Глюкоза"), 4 + (i % 10) * 0.1);
    ReportRequest r = request(QStringLiteral("Анна"));
    r.sections = {ReportSection::Bak};
    const QString path = write(r);
    const int pages = pdfPages(path);
    ASSERT_GE(pages, 3);
    const QString text = pdfText(path);
    // The heading row and the indicator's name stand again atop every continued page.
    EXPECT_GE(text.count(QStringLiteral("Показатель")), pages - 1);
    EXPECT_GE(text.count(QStringLiteral("Глюкоза (продолжение)")), pages - 2);
    EXPECT_TRUE(text.contains(QStringLiteral("26.05.2024"))); // the 74th value, on a later page
}

TEST(ReportSections, KeysRoundTripAndUnknownKeysAreRefused)
{
    for (ReportSection s : allReportSections()) {
        ReportSection back{};
        ASSERT_TRUE(reportSectionFromKey(reportSectionKey(s).toUpper(), &back));
        EXPECT_EQ(back, s);
    }
    ReportSection s{};
    EXPECT_FALSE(reportSectionFromKey(QStringLiteral("кровь"), &s));
}

} // namespace
} // namespace velentor::exports::test
