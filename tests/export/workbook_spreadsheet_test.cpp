// Opens a written workbook in a real spreadsheet program (LibreOffice, headless) and reads the cells back as CSV.
// Skipped where LibreOffice is not installed.
#include "export/workbook.h"
#include "store/dayserial.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace exports = velentor::exports;

namespace {

// Converts the workbook to CSV and returns its non-empty lines. LibreOffice names the output after
// the input's base name, so the workbook has to be called book.xlsx for the fixed book.csv below
// to be found in outDir.
QStringList csvLinesOf(const QString& xlsx, const QString& outDir)
{
    QProcess soffice;
    soffice.setProgram(QStandardPaths::findExecutable(QStringLiteral("soffice")));
    // UTF-8 CSV with comma separators; a private profile so parallel runs do not share one.
    soffice.setArguments({QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/profile"),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                          QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                          outDir, xlsx});
    soffice.start();
    // The limit is three minutes, in milliseconds. The checks here are EXPECT, not ASSERT, because
    // a fatal assertion needs a function returning void.
    EXPECT_TRUE(soffice.waitForFinished(180000));
    QFile csv(outDir + QStringLiteral("/book.csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
    return QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(WorkbookInSpreadsheet, TitleHeadingsDatesAndValuesStandInTheirCells)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/book.xlsx");
    const auto layout = exports::workbookLayout(exports::LabKind::БАК);
    // Counting on from 5 March 2024, 31 days give 5 April and 60 days give 4 May, the dates
    // expected below.
    const double day = velentor::store::dayserial::fromDate(QDate(2024, 3, 5));
    exports::writeWorkbook(path, layout, exports::workbookTitle(layout, QStringLiteral("Анна"), QStringLiteral("АЛТ")),
                           {{day, 4.5}, {day + 31, std::nullopt}, {day + 60, -1.25}});
    QStringList lines = csvLinesOf(path, dir.path());
    // Splitting at the line feed alone would leave a carriage return at the end of a line;
    // trimming drops it and keeps a trailing comma.
    for (QString& l : lines)
        l = l.trimmed();
    // One title, one heading line and three data rows. This is fatal because the lines are indexed
    // next.
    ASSERT_EQ(lines.size(), 5);
    // The title fills the first column only, so the empty second one shows as the trailing comma.
    EXPECT_EQ(lines[0], QStringLiteral("Таблица БАК Анна показателя АЛТ,"));
    EXPECT_EQ(lines[1], QStringLiteral("Дата,Значение"));
    EXPECT_EQ(lines[2], QStringLiteral("05.03.2024,4.5"));
    EXPECT_EQ(lines[3], QStringLiteral("05.04.2024,"));
    EXPECT_EQ(lines[4], QStringLiteral("04.05.2024,-1.25"));
}

} // namespace
