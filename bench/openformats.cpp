/*
 * Measures writing the doctor's report as PDF and exporting the tables as CSV, from both sides of
 * the process boundary. In the child, openFormatsChild() opens the database, repeats one of the
 * two jobs and reports named figures through result(). In the runner, itemReport() and itemCsv()
 * start that child, have the sqlcipher shell read or write comparable data, and turn the two into
 * rows and notes. The sides are joined by the names of the figures alone, so a name changed in one
 * place must change in the other. Both sides write into the work folder next to the database
 * folders.
 */
#include "openformats.h"

#include "children.h"
#include "datagen.h"
#include "process.h"
#include "runner.h"

#include "report/reader.h"
#include "report/reportpdf.h"
#include "export/tableexport.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <vector>

namespace velentor::bench {

namespace {

// Counts the processor time of the whole process, its threads added together, so only the
// difference of two readings is of use. It may exceed the elapsed time when several threads work
// at once.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The pages of a PDF as written by Qt: its page objects.
int pdfPageCount(const QString& path)
{
    QFile f(path);
    // An unreadable file counts as 0 pages, which the caller passes on as an ordinary figure.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = f.readAll();
    int pages = 0;
    // The search text is 11 characters long, so the character at offset 11 tells a page from the
    // page tree: "/Type /Pages" has an s there and is skipped. A match at the very end of the data
    // has no such character and is counted.
    for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1))
        if (at + 11 >= bytes.size() || bytes.at(at + 11) != 's')
            ++pages;
    return pages;
}

} // namespace

// Returns 0 when the mode ran and 2 when it is unknown. The person and the dates matter to the
// report mode alone, and repeat must be at least 1 for the medians to have samples.
int openFormatsChild(const QString& mode, const QString& dir, int repeat, const QString& person, const QDate& from,
                     const QDate& to)
{
    store::Connection connection;
    QElapsedTimer opening;
    opening.start();
    // Opening is timed by itself and stays out of the report and CSV times, while the shell's
    // keying is likewise not meant to weigh on the limit.
    connection.open(QDir(dir).filePath(QStringLiteral("DB_Velentor.mdb")), kPassword);
    result("open_s", seconds(opening));
    // For a database in data/stress this is data/work, the folder that runner() creates before the
    // items start.
    const QString work = QDir(dir).absoluteFilePath(QStringLiteral("../work"));

    if (mode == QLatin1String("report")) {
        report::ReportRequest request;
        request.person = person;
        request.from = from;
        request.to = to;
        request.sections = report::allReportSections();
        const QString pdf = QDir(work).filePath(QStringLiteral("report.pdf"));
        std::vector<double> times, gathering, cpu;
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer t;
            t.start();
            // Read after the timer starts and again after it is read, so the processor time covers
            // the same write as the elapsed time.
            const double cpu0 = cpuSeconds();
            // As the window and velentor-db write it, progress told all along.
            int told = 0;
            report::writeReport(connection, request, pdf, [&](double) { ++told; });
            times.push_back(seconds(t));
            cpu.push_back(cpuSeconds() - cpu0);
            // Runs after both times of the round are stored, so the extra reading does not count
            // in them. In this round times.back() is the first write, the one without the benefit
            // of earlier ones.
            if (r == 0) {
                // What went in: the values read and the charts drawn, from the data alone.
                const report::ReportData data = report::gatherReport(connection, request);
                std::size_t values = 0;
                for (const auto& a : data.analyses)
                    for (const auto& i : a.indicators)
                        values += static_cast<std::size_t>(i.count);
                result("values", static_cast<double>(values));
                result("charts", static_cast<double>(report::reportChartTitles(data).size()));
                result("first_s", times.back());
                result("progress_calls", told);
            }
            // The reading is timed as a second, separate pass, since the write above does not give
            // its parts. Both passes use the same connection, so this one may find data already
            // cached.
            QElapsedTimer g;
            g.start();
            (void)report::gatherReport(connection, request);
            gathering.push_back(seconds(g));
        }
        result("report_s", median(times));
        result("gather_s", median(gathering));
        result("cpu_s", median(cpu));
        // Each round writes to the same path, so size and page count describe the last report.
        result("pdf_bytes", static_cast<double>(QFileInfo(pdf).size()));
        result("pages", static_cast<double>(pdfPageCount(pdf)));
        result("ok", 1);
        return 0;
    }

    if (mode == QLatin1String("csv")) {
        const QString out = QDir(work).filePath(QStringLiteral("csv-ours"));
        QDir().mkpath(out);
        // The list of tables is read once before the timing starts; one sample is then the export
        // of the complete list.
        const QStringList tables = connection.tableNames();
        std::vector<double> times;
        double bytes = 0;
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer t;
            t.start();
            for (const QString& table : tables)
                exports::writeTableCsv(connection, table, QDir(out).filePath(exports::csvFileName(table)));
            times.push_back(seconds(t));
        }
        // The sizes are added up after the rounds, outside the timing. The files are overwritten
        // in each round, so the sum is the size of one export and fits the median time of one.
        for (const QString& table : tables)
            bytes += static_cast<double>(QFileInfo(QDir(out).filePath(exports::csvFileName(table))).size());
        result("csv_s", median(times));
        result("csv_bytes", bytes);
        result("ok", 1);
        return 0;
    }
    note(QStringLiteral("unknown mode ") + mode);
    return 2;
}

// ---- the runner's side ----

namespace {

// One report against the same rows read by bare SQL in the shell (each table of the report once per run).
void reportRow(const Settings& s, const QString& folder, const QString& item, const QString& person, const QDate& from,
               const QDate& to, double goalSeconds, int goalPages, double goalBytes)
{
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    const auto ours =
        child(s, QStringLiteral("report"),
              {QStringLiteral("report"), QStringLiteral("--dir"), folder, QStringLiteral("--repeat"),
               QString::number(std::min(s.runs, 3)), QStringLiteral("--person"), person, QStringLiteral("--from"),
               from.toString(Qt::ISODate), QStringLiteral("--to"), to.toString(Qt::ISODate)});
    // The upper bound is the day after the last one and is compared with <, so records with a time
    // of day on the last day are included. For a period ending on 1 January 2026, b is the serial
    // of 2 January.
    const double a = store::dayserial::fromDate(from), b = store::dayserial::fromDate(to.addDays(1));
    QString one;
    for (const QString& t : {QStringLiteral("Таб_БАК"), QStringLiteral("Таб_ОАК"), QStringLiteral("Таб_ОАМ"),
                             QStringLiteral("Таб_Ден"), QStringLiteral("Таб_Напоминания")})
        one += QStringLiteral("SELECT * FROM %1 WHERE Имя = '%2' AND Дата >= %3 AND Дата < %4 ORDER BY Дата;\n")
                   .arg(store::quoteIdentifier(t), person)
                   .arg(a)
                   .arg(b);
    // These tables are limited by date alone, without a name, and the reference tables below are
    // read in full.
    for (const QString& t :
         {QStringLiteral("Tab_Lek"), QStringLiteral("Таб_ПоходыВрач"), QStringLiteral("Таб_Новообразования")})
        one += QStringLiteral("SELECT * FROM %1 WHERE Дата >= %2 AND Дата < %3 ORDER BY Дата;\n")
                   .arg(store::quoteIdentifier(t))
                   .arg(a)
                   .arg(b);
    for (const QString& t : store::standardschema::referenceTables())
        one += QStringLiteral("SELECT * FROM %1;\n").arg(store::quoteIdentifier(t));
    QString body;
    for (int r = 0; r < s.runs; ++r)
        body += one;
    const std::vector<double> lines = timerLines(shell(s, QStringLiteral("report"), db, keyed(body, true), false));
    double total = 0;
    for (double x : lines)
        total += x;
    // The repeats run in one shell and their timer lines are not separated, so this is a mean and
    // not a median: 0.05 s in total over 5 runs gives 0.01 s.
    const double limit = std::max(total / s.runs, 0.0005); // the shell's timer counts whole milliseconds
    QString goal = QStringLiteral("< %1 s").arg(goalSeconds);
    // A page or byte goal of 0 means that there is none; it is left out of the text here and
    // passes in the test below.
    if (goalPages > 0)
        goal += QStringLiteral(", < %1 pages").arg(goalPages);
    if (goalBytes > 0)
        goal += QStringLiteral(", < %1").arg(mbText(goalBytes));
    if (!ours || !ours->count("report_s") || lines.empty())
        return failedRow(item, goal);
    const double t = ours->at("report_s");
    const double pages = ours->at("pages"), bytes = ours->at("pdf_bytes");
    // The absolute goals decide, and each has to be undercut: exactly 40 pages against a goal of
    // 40 fails. The ratio to the shell is shown in the row but has no say.
    const bool pass = t < goalSeconds && (goalPages <= 0 || pages < goalPages) && (goalBytes <= 0 || bytes < goalBytes);
    addRow({item, QStringLiteral("%1, %2 pages, %3").arg(timeText(t)).arg(pages).arg(mbText(bytes)),
            timeText(limit) + QStringLiteral(" same rows, bare SQL"), t / limit, goal, pass});
    // The first two characters of the item, such as 7a, tie the note to its row, so the titles
    // have to begin with that number.
    g_notes << QStringLiteral("%1: «%2» %3–%4, %5 values, %6 charts; reading %7, first run %8, opening the file %9, "
                              "CPU time %10")
                   .arg(item.left(2).trimmed(), person, from.toString(QStringLiteral("dd.MM.yyyy")),
                        to.toString(QStringLiteral("dd.MM.yyyy")))
                   .arg(ours->at("values"))
                   .arg(ours->at("charts"))
                   .arg(timeText(ours->at("gather_s")), timeText(ours->at("first_s")), timeText(ours->at("open_s")),
                        timeText(ours->count("cpu_s") ? ours->at("cpu_s") : 0));
}

} // namespace

void itemReport(const Settings& s, const QString& lifetime, const QString& stress)
{
    // The generated records end on 1 January 2026: that day stands for "today", so the default period (the last two
    // years) holds two years of records whatever the date of the run.
    const QDate last(2026, 1, 1), first(1986, 1, 1);
    const QString person = persons().at(0).name; // the first of the family has the most rows (rows go round)
    // The last three arguments are the goals in seconds, pages and bytes. This period runs from 1
    // January 2024 to 1 January 2026 and has a time goal only.
    reportRow(s, lifetime, QStringLiteral("7a report for the doctor, lifetime, 1 person, last 2 years"), person,
              last.addYears(-2), last, 0.5, 0, 0);
    reportRow(s, lifetime, QStringLiteral("7b report for the doctor, lifetime, 1 person, whole history"), person, first,
              last, 2.0, 40, 0);
    reportRow(s, stress, QStringLiteral("7c report for the doctor, stress, busiest person, whole history"), person,
              first, last, 5.0, 0, 5e6);
}

void itemCsv(const Settings& s, const QString& folder)
{
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    const QString item = QStringLiteral("8 CSV export of every stress table");
    const auto ours = child(s, QStringLiteral("csv"),
                            {QStringLiteral("csv"), QStringLiteral("--dir"), folder, QStringLiteral("--repeat"),
                             QString::number(std::min(s.runs, 3))});
    // The limit: the sqlcipher shell writing the same tables as CSV with a header row, each to its own file.
    const QString shellOut = QDir(s.data).filePath(QStringLiteral("work/csv-shell"));
    // The folder must exist beforehand, because .output creates a file but not the directories
    // above it.
    QDir().mkpath(shellOut);
    QString one = QStringLiteral(".headers on\n.mode csv\n");
    for (const QString& t : store::standardschema::tableNames())
        one += QStringLiteral(".output %1\nSELECT * FROM %2;\n")
                   .arg(QDir(shellOut).filePath(t + QStringLiteral(".csv")), store::quoteIdentifier(t));
    // Switching the output away closes the file of the last table, so nothing that follows is
    // added to it. Each repeat opens the files anew, and their sizes later are those of one
    // export.
    one += QStringLiteral(".output /dev/null\n");
    QString body;
    const int runs = std::min(s.runs, 3);
    for (int r = 0; r < runs; ++r)
        body += one;
    const std::vector<double> lines = timerLines(shell(s, QStringLiteral("csv"), db, keyed(body, true), false));
    double total = 0;
    for (double x : lines)
        total += x;
    if (!ours || !ours->count("csv_s") || lines.empty())
        return failedRow(item, QStringLiteral(">= 0.33"));
    // The mean time of one export by the shell; the child runs the same number of rounds but
    // reports a median.
    const double shellSeconds = total / runs;
    double shellBytes = 0;
    for (const QString& t : store::standardschema::tableNames())
        shellBytes += static_cast<double>(QFileInfo(QDir(shellOut).filePath(t + QStringLiteral(".csv"))).size());
    const double oursRate = ours->at("csv_bytes") / ours->at("csv_s") / 1e6;
    // Times are compared and not MB/s, because the two sides write dates differently and so
    // produce different numbers of bytes. With 2 s for the shell and 4 s for ours the ratio is 0.5
    // and passes. The test uses exactly one third, so 0.332 fails although the goal reads 0.33.
    const double ratio = shellSeconds / ours->at("csv_s"); // speed, ours relative to the shell's, same tables
    addRow({item, QString::number(oursRate, 'f', 0) + QStringLiteral(" MB/s"),
            QString::number(shellBytes / shellSeconds / 1e6, 'f', 0) + QStringLiteral(" MB/s sqlcipher shell"), ratio,
            QStringLiteral(">= 0.33"), ratio >= 1.0 / 3});
    g_notes << QStringLiteral("8 csv: ours %1 for %2 (ISO dates, each file synced), shell %3 for %4 (day serials)")
                   .arg(timeText(ours->at("csv_s")), mbText(ours->at("csv_bytes")), timeText(shellSeconds),
                        mbText(shellBytes));
}

} // namespace velentor::bench
