#include "openformats.h"

#include "children.h"
#include "datagen.h"
#include "process.h"
#include "runner.h"

#include "export/report.h"
#include "export/reportpdf.h"
#include "export/tableexport.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <vector>

namespace velentor::bench {

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

int openFormatsChild(const QString& mode, const QString& dir, int repeat, const QString& person, const QDate& from,
                     const QDate& to)
{
    store::Connection connection;
    QElapsedTimer opening;
    opening.start();
    connection.open(QDir(dir).filePath(QStringLiteral("DB_Velentor.mdb")), kPassword);
    result("open_s", seconds(opening));
    const QString work = QDir(dir).absoluteFilePath(QStringLiteral("../work"));

    if (mode == QLatin1String("report")) {
        exports::ReportRequest request;
        request.person = person;
        request.from = from;
        request.to = to;
        request.sections = exports::allReportSections();
        const QString pdf = QDir(work).filePath(QStringLiteral("report.pdf"));
        std::vector<double> times, gathering, cpu;
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuSeconds();
            const exports::ReportData data = exports::gatherReport(connection, request);
            gathering.push_back(seconds(t));
            exports::writeReportPdf(pdf, data);
            times.push_back(seconds(t));
            cpu.push_back(cpuSeconds() - cpu0);
            if (r == 0) {
                std::size_t values = 0, charts = 0;
                for (const auto& a : data.analyses)
                    for (const auto& i : a.indicators) {
                        values += i.values.size();
                        charts += i.charted ? 1 : 0;
                    }
                result("values", static_cast<double>(values));
                result("charts", static_cast<double>(charts));
                result("first_s", times.back());
            }
        }
        result("report_s", median(times));
        result("gather_s", median(gathering));
        result("cpu_s", median(cpu));
        result("pdf_bytes", static_cast<double>(QFileInfo(pdf).size()));
        result("ok", 1);
        return 0;
    }

    if (mode == QLatin1String("csv")) {
        const QString out = QDir(work).filePath(QStringLiteral("csv-ours"));
        QDir().mkpath(out);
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

void itemReport(const Settings& s, const QString& folder)
{
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    const QString person = persons().at(0).name;
    const QDate from(1986, 1, 1), to(2026, 1, 1);
    const auto ours =
        child(s, QStringLiteral("report"),
              {QStringLiteral("report"), QStringLiteral("--dir"), folder, QStringLiteral("--repeat"),
               QString::number(std::min(s.runs, 3)), QStringLiteral("--person"), person, QStringLiteral("--from"),
               from.toString(Qt::ISODate), QStringLiteral("--to"), to.toString(Qt::ISODate)});
    // The limit: the same rows read by bare SQL, each table of the report once per run.
    const double a = store::dayserial::fromDate(from), b = store::dayserial::fromDate(to.addDays(1));
    QString one;
    for (const QString& t : {QStringLiteral("Таб_БАК"), QStringLiteral("Таб_ОАК"), QStringLiteral("Таб_ОАМ"),
                             QStringLiteral("Таб_Ден"), QStringLiteral("Таб_Напоминания")})
        one += QStringLiteral("SELECT * FROM %1 WHERE Имя = '%2' AND Дата >= %3 AND Дата < %4 ORDER BY Дата;\n")
                   .arg(store::quoteIdentifier(t), person)
                   .arg(a)
                   .arg(b);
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
    const double limit = std::max(total / s.runs, 0.0005); // the shell's timer counts whole milliseconds
    const QString item = QStringLiteral("7 report for the doctor, lifetime, 1 person");
    if (!ours || !ours->count("report_s") || lines.empty())
        return failedRow(item, QStringLiteral("< 2 s"));
    const double t = ours->at("report_s");
    addRow({item, timeText(t), timeText(limit) + QStringLiteral(" same rows, bare SQL"), t / limit,
            QStringLiteral("< 2 s"), t < 2.0});
    g_notes << QStringLiteral("7 report: «%1» 1986–2026, %2 values, %3 charts, %4 PDF; reading %5, first run %6, "
                              "opening the file %7, CPU time %8")
                   .arg(person)
                   .arg(ours->at("values"))
                   .arg(ours->at("charts"))
                   .arg(mbText(ours->at("pdf_bytes")), timeText(ours->at("gather_s")), timeText(ours->at("first_s")),
                        timeText(ours->at("open_s")), timeText(ours->count("cpu_s") ? ours->at("cpu_s") : 0));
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
    QDir().mkpath(shellOut);
    QString one = QStringLiteral(".headers on\n.mode csv\n");
    for (const QString& t : store::standardschema::tableNames())
        one += QStringLiteral(".output %1\nSELECT * FROM %2;\n")
                   .arg(QDir(shellOut).filePath(t + QStringLiteral(".csv")), store::quoteIdentifier(t));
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
    const double shellSeconds = total / runs;
    double shellBytes = 0;
    for (const QString& t : store::standardschema::tableNames())
        shellBytes += static_cast<double>(QFileInfo(QDir(shellOut).filePath(t + QStringLiteral(".csv"))).size());
    const double oursRate = ours->at("csv_bytes") / ours->at("csv_s") / 1e6;
    const double ratio = shellSeconds / ours->at("csv_s"); // speed, ours relative to the shell's, same tables
    addRow({item, QString::number(oursRate, 'f', 0) + QStringLiteral(" MB/s"),
            QString::number(shellBytes / shellSeconds / 1e6, 'f', 0) + QStringLiteral(" MB/s sqlcipher shell"), ratio,
            QStringLiteral(">= 0.33"), ratio >= 1.0 / 3});
    g_notes << QStringLiteral("8 csv: ours %1 for %2 (ISO dates, each file synced), shell %3 for %4 (day serials)")
                   .arg(timeText(ours->at("csv_s")), mbText(ours->at("csv_bytes")), timeText(shellSeconds),
                        mbText(shellBytes));
}

} // namespace velentor::bench
