#include "openformats.h"

#include "children.h"
#include "process.h"

#include "export/report.h"
#include "export/reportpdf.h"
#include "export/tableexport.h"
#include "store/connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <vector>

namespace velentor::bench {

namespace {

void result(const char* key, double value)
{
    std::printf("RESULT %s %.9g\n", key, value);
    std::fflush(stdout);
}

void note(const QString& text)
{
    std::printf("NOTE %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double secondsOf(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

} // namespace

int openFormatsChild(const QString& mode, const QString& dir, int repeat, const QString& person, const QDate& from,
                     const QDate& to)
{
    store::Connection connection;
    QElapsedTimer opening;
    opening.start();
    connection.open(QDir(dir).filePath(QStringLiteral("DB_Velentor.mdb")), kPassword);
    result("open_s", secondsOf(opening));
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
            gathering.push_back(secondsOf(t));
            exports::writeReportPdf(pdf, data);
            times.push_back(secondsOf(t));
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
            times.push_back(secondsOf(t));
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

} // namespace velentor::bench
