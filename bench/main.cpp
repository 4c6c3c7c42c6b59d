// velentor-bench: measures the program's heavy operations, each against a limit measured in the same run.
#include "children.h"
#include "datagen.h"
#include "process.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <unistd.h>

namespace velentor::bench {
namespace {

const char* const kUsage =
    "velentor-bench [--data DIR] [--runs N] [--only ITEMS] [--stress-scale S] [--generate-only]\n"
    "  --data DIR        cached databases and scratch copies (default: <build dir>/bench-data)\n"
    "  --runs N          repeats per measured figure, the median is shown (default 5)\n"
    "  --only ITEMS      comma-separated: start,connect,filter,zerofill,backup,memory,report,csv\n"
    "  --stress-scale S  shrink the stress database (e.g. 0.1 for profiling runs)\n"
    "  --generate-only   build the cached databases and stop\n";

struct Settings
{
    QString data;
    int runs = 5;
    QStringList only;
    double stressScale = 1.0;
    bool generateOnly = false;
    QString sqlcipher = QStringLiteral("/usr/bin/sqlcipher");
    QString commandLine;
};

using Figures = std::map<std::string, double>;

struct Row
{
    QString item;
    QString ours;
    QString limit;
    std::optional<double> ratio;
    QString goal;
    std::optional<bool> pass;
};

std::vector<Row> g_rows;
QStringList g_notes;

void say(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString timeText(double s)
{
    return s < 1 ? QString::number(s * 1000, 'f', 1) + QStringLiteral(" ms") : QString::number(s, 'f', 2) + " s";
}

QString mbText(double bytes)
{
    return QString::number(bytes / 1e6, 'f', 1) + QStringLiteral(" MB");
}

std::string local(const QString& s)
{
    return s.toUtf8().toStdString();
}

// Runs one measured child and returns its RESULT figures; its NOTE lines and failures go to the notes.
std::optional<Figures> child(const Settings&, const QString& label, const QStringList& args,
                             ProcessResult* raw = nullptr, int timeout = 900)
{
    ProcessRequest request;
    request.argv = {selfExe(), "--child"};
    for (const QString& a : args)
        request.argv.push_back(local(a));
    request.timeoutSeconds = timeout;
    const ProcessResult r = runProcess(request);
    if (raw)
        *raw = r;
    Figures figures;
    for (const QString& line : QString::fromStdString(r.out).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 3 && parts[0] == QLatin1String("RESULT"))
            figures[local(parts[1])] = parts[2].toDouble();
        else if (line.startsWith(QLatin1String("NOTE ")) && !g_notes.contains(label + ": " + line.mid(5)))
            g_notes << label + QStringLiteral(": ") + line.mid(5);
    }
    if (r.exitCode != 0 || r.timedOut || !figures.count("ok") || figures["ok"] == 0) {
        QString why = r.timedOut ? QStringLiteral("timed out") : QStringLiteral("exit %1").arg(r.exitCode);
        const QString err = QString::fromStdString(r.err).trimmed().right(400);
        g_notes << label + QStringLiteral(": child failed (") + why + ")" + (err.isEmpty() ? "" : ": " + err);
        if (r.exitCode != 0 || r.timedOut)
            return std::nullopt;
    }
    return figures;
}

// Runs the sqlcipher shell on a database with a script; stdout is discarded unless the script's timer is read.
ProcessResult shell(const Settings& s, const QString& label, const QString& db, const QString& script,
                    bool discardStdout)
{
    const QString file = QDir(s.data).filePath(QStringLiteral("work/script.sql"));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(script.toUtf8());
    f.close();
    ProcessRequest request;
    request.argv = {local(s.sqlcipher), "-batch", local(db)};
    request.stdinFile = local(file);
    request.discardStdout = discardStdout;
    ProcessResult r = runProcess(request);
    const QString err = QString::fromStdString(r.err).trimmed();
    if (r.exitCode != 0 || !err.isEmpty()) {
        const QString n = label + QStringLiteral(": sqlcipher said: ") + err.left(300);
        if (!g_notes.contains(n))
            g_notes << n;
    }
    return r;
}

// The statement times the shell's ".timer on" printed.
std::vector<double> timerLines(const ProcessResult& r)
{
    std::vector<double> out;
    static const QRegularExpression re(QStringLiteral("Run Time: real ([0-9.]+)"));
    auto it = re.globalMatch(QString::fromStdString(r.out));
    while (it.hasNext())
        out.push_back(it.next().captured(1).toDouble());
    return out;
}

QString keyed(const QString& body, bool timed)
{
    // The key is derived at the first read: that read comes before the timer so only the statements are timed.
    QString s =
        QStringLiteral(".output /dev/null\nPRAGMA key='%1';\nSELECT count(*) FROM sqlite_master;\n").arg(kPassword);
    if (timed)
        s += QStringLiteral(".timer on\n");
    return s + body;
}

bool copyFresh(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    return QFile::copy(from, to);
}

void addRow(Row row)
{
    g_rows.push_back(std::move(row));
}

void failedRow(const QString& item, const QString& goal)
{
    addRow({item, QStringLiteral("n/a"), QStringLiteral("n/a"), std::nullopt, goal, std::nullopt});
}

// ---- the items ----

void itemStart(const Settings& s)
{
    std::vector<double> ours, bare, exec, app, constructed, shown, pages;
    for (int r = 0; r < s.runs; ++r) {
        // Alternate the order so both sides see the same machine on average.
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (r % 2 == 0);
            ProcessResult raw;
            const auto f = child(s, QStringLiteral("start"),
                                 {oursNow ? QStringLiteral("start-ours") : QStringLiteral("start-bare")}, &raw, 120);
            if (!f || !f->count("exposed_ns"))
                continue;
            const double t = (f->at("exposed_ns") - static_cast<double>(raw.startNs)) / 1e9;
            if (oursNow) {
                ours.push_back(t);
                exec.push_back((f->at("main_ns") - static_cast<double>(raw.startNs)) / 1e9);
                app.push_back((f->at("app_ns") - f->at("main_ns")) / 1e9);
                constructed.push_back((f->at("constructed_ns") - f->at("app_ns")) / 1e9);
                shown.push_back((f->at("exposed_ns") - f->at("constructed_ns")) / 1e9);
                if (f->count("pages_cpu_s") && f->at("pages_cpu_s") >= 0)
                    pages.push_back(f->at("pages_cpu_s"));
            } else {
                bare.push_back(t);
            }
        }
    }
    const QString item = QStringLiteral("1 start to the closed window shown");
    if (ours.empty() || bare.empty())
        return failedRow(item, QStringLiteral("<= 1.3"));
    const double ratio = median(ours) / median(bare);
    addRow({item, timeText(median(ours)), timeText(median(bare)) + QStringLiteral(" bare QMainWindow"), ratio,
            QStringLiteral("<= 1.3"), ratio <= 1.3});
    g_notes << QStringLiteral("1 start, ours: exec+load %1, QApplication+style %2, window built %3, shown+painted %4; "
                              "then, before any press, the pages %5 CPU")
                   .arg(timeText(median(exec)), timeText(median(app)), timeText(median(constructed)),
                        timeText(median(shown)), pages.empty() ? QStringLiteral("n/a") : timeText(median(pages)));
}

void itemConnect(const Settings& s, const QString& folder, const QString& label)
{
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    QString body;
    for (const QString& t : store::standardschema::tableNames())
        body += QStringLiteral("SELECT * FROM %1;\n").arg(store::quoteIdentifier(t));
    const QString script = QStringLiteral("PRAGMA key='%1';\n").arg(kPassword) + body;
    std::vector<double> ours, handler, limit;
    double rows = 0;
    for (int r = 0; r < s.runs; ++r) {
        if (const auto f = child(s, label, {QStringLiteral("connect"), QStringLiteral("--dir"), folder})) {
            if (f->count("connect_s") && f->at("ok") != 0) {
                ours.push_back(f->at("connect_s"));
                handler.push_back(f->at("handler_s"));
                rows = f->at("rows_bak");
            }
        }
        const ProcessResult sh = shell(s, label, db, script, true);
        if (sh.exitCode == 0)
            limit.push_back(sh.seconds);
    }
    const QString item = QStringLiteral("2 connect and load, ") + label;
    if (ours.empty() || limit.empty())
        return failedRow(item, QStringLiteral("<= 1.5"));
    const double ratio = median(ours) / median(limit);
    addRow({item, timeText(median(ours)), timeText(median(limit)) + QStringLiteral(" sqlcipher shell"), ratio,
            QStringLiteral("<= 1.5"), ratio <= 1.5});
    g_notes << QStringLiteral("2 %1: handler alone %2, then repaint; Таб_БАК rows %3; file %4")
                   .arg(label, timeText(median(handler)))
                   .arg(rows)
                   .arg(mbText(QFileInfo(db).size()));
}

void itemFilter(const Settings& s, const QString& folder)
{
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    const QString indicator = store::standardschema::indicators(QStringLiteral("Таб_БАК")).value(0);
    const QString person = persons().at(0).name;
    const QDate from(1980, 1, 1), to(2030, 1, 1);
    const auto ours = child(s, QStringLiteral("filter"),
                            {QStringLiteral("filter"), QStringLiteral("--dir"), folder, QStringLiteral("--repeat"),
                             QString::number(std::min(s.runs, 3)), QStringLiteral("--indicator"), indicator,
                             QStringLiteral("--person"), person, QStringLiteral("--from"), from.toString(Qt::ISODate),
                             QStringLiteral("--to"), to.toString(Qt::ISODate)});
    const int a = store::dayserial::wholeDay(store::dayserial::fromDate(from));
    const int b = store::dayserial::wholeDay(store::dayserial::fromDate(to));
    const QString query = QStringLiteral("SELECT Дата, Пол, %1 FROM Таб_БАК WHERE Имя LIKE '%2%' AND Дата BETWEEN %3 "
                                         "AND %4 ORDER BY Дата;\n")
                              .arg(store::quoteIdentifier(indicator), person)
                              .arg(a)
                              .arg(b);
    QString body;
    for (int r = 0; r < s.runs; ++r)
        body += query;
    const std::vector<double> limit = timerLines(shell(s, QStringLiteral("filter"), db, keyed(body, true), false));
    const QString item = QStringLiteral("3 filter and chart, stress Таб_БАК");
    if (!ours || !ours->count("filter_s") || limit.empty())
        return failedRow(item, QStringLiteral("<= 1.5"));
    const double l = std::max(median(limit), 0.0005); // the shell's timer counts whole milliseconds
    const double ratio = ours->at("filter_s") / l;
    addRow({item, timeText(ours->at("filter_s")), timeText(l) + QStringLiteral(" bare SQL in shell"), ratio,
            QStringLiteral("<= 1.5"), ratio <= 1.5});
    g_notes << QStringLiteral("3 filter: «%1», «%2», %3 rows; handler alone %4, first run %5 (with repaint)")
                   .arg(indicator, person)
                   .arg(ours->count("rows") ? ours->at("rows") : -1)
                   .arg(timeText(ours->at("handler_s")), timeText(ours->at("first_s")));
}

void itemZeroFill(const Settings& s, const QString& folder)
{
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    const QString oursFolder = QDir(s.data).filePath(QStringLiteral("work/zerofill-ours"));
    const QString shellDb = QDir(s.data).filePath(QStringLiteral("work/zerofill-shell/DB_Velentor.mdb"));
    QString body = QStringLiteral("BEGIN;\n");
    for (const QString& c : store::standardschema::indicators(QStringLiteral("Таб_БАК")))
        body += QStringLiteral("UPDATE Таб_БАК SET %1 = 0 WHERE %1 IS NULL;\n").arg(store::quoteIdentifier(c));
    body += QStringLiteral("COMMIT;\n");
    std::vector<double> ours, limit;
    double before = 0, after = 0;
    // Each side fills a fresh copy; a zero-fill is slow, so at most three runs.
    for (int r = 0; r < std::min(s.runs, 3); ++r) {
        if (copyFresh(db, QDir(oursFolder).filePath(QStringLiteral("DB_Velentor.mdb")))) {
            if (const auto f =
                    child(s, QStringLiteral("zerofill"),
                          {QStringLiteral("zerofill"), QStringLiteral("--dir"), oursFolder}, nullptr, 1800)) {
                if (f->count("zerofill_s") && f->at("ok") != 0) {
                    ours.push_back(f->at("zerofill_s"));
                    before = f->at("empty_before");
                    after = f->at("empty_after");
                }
            }
        }
        if (copyFresh(db, shellDb)) {
            const std::vector<double> t =
                timerLines(shell(s, QStringLiteral("zerofill"), shellDb, keyed(body, true), false));
            if (!t.empty()) {
                double sum = 0;
                for (double x : t)
                    sum += x;
                limit.push_back(sum);
            }
        }
    }
    const QString item = QStringLiteral("4 zero-fill of the whole stress Таб_БАК");
    if (ours.empty() || limit.empty())
        return failedRow(item, QStringLiteral("<= 3"));
    const double ratio = median(ours) / median(limit);
    addRow({item, timeText(median(ours)), timeText(median(limit)) + QStringLiteral(" UPDATE per column"), ratio,
            QStringLiteral("<= 3"), ratio <= 3});
    g_notes << QStringLiteral("4 zero-fill: empty cells %1 before, %2 after ours")
                   .arg(before, 0, 'f', 0)
                   .arg(after, 0, 'f', 0);
}

void itemBackup(const Settings& s, const QString& folder)
{
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    const QString work = QDir(s.data).filePath(QStringLiteral("work/backup"));
    const QString source = QDir(work).filePath(QStringLiteral("DB_Velentor.mdb"));
    const QString cpCopy = QDir(work).filePath(QStringLiteral("cp-copy.mdb"));
    const QString item = QStringLiteral("5 backup copy of the stress database");
    if (!copyFresh(db, source))
        return failedRow(item, QStringLiteral(">= 0.8"));
    const auto ours = child(
        s, QStringLiteral("backup"),
        {QStringLiteral("backup"), QStringLiteral("--dir"), work, QStringLiteral("--repeat"), QString::number(s.runs)});
    std::vector<double> cp, cpSync;
    for (int r = 0; r < s.runs; ++r) {
        QFile::remove(cpCopy);
        ProcessRequest request;
        request.argv = {"/bin/cp", local(source), local(cpCopy)};
        const ProcessResult pr = runProcess(request);
        if (pr.exitCode == 0)
            cp.push_back(pr.seconds);
        QFile::remove(cpCopy);
        // For reference: a copy made durable, as ours is (it syncs before renaming into place).
        request.argv = {"/bin/sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", local(source), local(cpCopy)};
        const ProcessResult ps = runProcess(request);
        if (ps.exitCode == 0)
            cpSync.push_back(ps.seconds);
    }
    QFile::remove(cpCopy);
    const double bytes = static_cast<double>(QFileInfo(source).size());
    if (!ours || !ours->count("backup_s") || cp.empty())
        return failedRow(item, QStringLiteral(">= 0.8"));
    const double oursRate = bytes / ours->at("backup_s") / 1e6, cpRate = bytes / median(cp) / 1e6;
    const double ratio = oursRate / cpRate;
    addRow({item, QString::number(oursRate, 'f', 0) + QStringLiteral(" MB/s"),
            QString::number(cpRate, 'f', 0) + QStringLiteral(" MB/s cp"), ratio, QStringLiteral(">= 0.8"),
            ratio >= 0.8});
    const auto figure = [&](const char* key) { return timeText(ours->count(key) ? ours->at(key) : 0); };
    g_notes << QStringLiteral("5 backup: %1 file; handler %2 = block copy with the bar shown %3 (without the window "
                              "%4; unsynced 8194-byte blocks alone %5); one bar setValue per block alone %6")
                   .arg(mbText(bytes), timeText(ours->at("backup_s")), figure("copy_with_bar_s"), figure("core_s"),
                        figure("blocks_nosync_s"), figure("bar_setvalue_per_block_s"));
    g_notes << QStringLiteral("5 backup: cp %1, cp+sync %2 (%3 MB/s)")
                   .arg(timeText(median(cp)), timeText(median(cpSync)))
                   .arg(cpSync.empty() ? 0 : bytes / median(cpSync) / 1e6, 0, 'f', 0);
}

void itemMemory(const Settings& s, const QString& folder)
{
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    std::vector<double> ours, bare, window;
    for (int r = 0; r < std::min(s.runs, 3); ++r) {
        if (const auto f =
                child(s, QStringLiteral("memory"), {QStringLiteral("mem-ours"), QStringLiteral("--dir"), folder}))
            if (f->count("vmhwm_kb") && f->at("ok") != 0) {
                ours.push_back(f->at("vmhwm_kb") * 1024);
                window.push_back(f->at("window_kb") * 1024);
            }
        if (const auto f = child(s, QStringLiteral("memory"), {QStringLiteral("mem-bare")}))
            if (f->count("vmhwm_kb"))
                bare.push_back(f->at("vmhwm_kb") * 1024);
    }
    const QString item = QStringLiteral("6 peak memory after loading stress");
    if (ours.empty() || bare.empty())
        return failedRow(item, QStringLiteral("<= 1"));
    const double size = static_cast<double>(QFileInfo(db).size());
    const double limit = median(bare) + 3 * size;
    const double ratio = median(ours) / limit;
    addRow({item, mbText(median(ours)),
            mbText(limit) + QStringLiteral(" (bare %1 + 3×%2)").arg(mbText(median(bare)), mbText(size)), ratio,
            QStringLiteral("<= 1"), ratio <= 1});
    g_notes << QStringLiteral("6 memory: our window before connecting %1, loading the tables adds %2")
                   .arg(mbText(median(window)), mbText(median(ours) - median(window)));
}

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

// ---- data ----

QString ensureDatabase(const QString& folder, const DataShape& shape, const QString& label)
{
    const QString path = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    if (QFileInfo::exists(path))
        return folder;
    QDir().mkpath(folder);
    const long long t0 = monotonicNs();
    generate(path, kPassword, shape);
    say(QStringLiteral("generated %1 database in %2 (%3): %4")
            .arg(label, timeText(static_cast<double>(monotonicNs() - t0) / 1e9), mbText(QFileInfo(path).size()), path));
    return folder;
}

void printTable(const Settings& s)
{
    const int w0 = 44, w1 = 12, w2 = 46, w3 = 7, w4 = 8;
    const auto line = [&](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                          const QString& f) {
        say(a.leftJustified(w0) + b.rightJustified(w1) + "  " + c.leftJustified(w2) + d.rightJustified(w3) + "  " +
            e.leftJustified(w4) + f);
    };
    say(QString());
    say(QStringLiteral("Velentor benchmark, %1, %2 cores, load %3, runs %4")
            .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
            .arg(sysconf(_SC_NPROCESSORS_ONLN))
            .arg([] {
                QFile f(QStringLiteral("/proc/loadavg"));
                return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QString();
            }())
            .arg(s.runs));
    say(QStringLiteral("command: ") + s.commandLine);
    line(QStringLiteral("item"), QStringLiteral("ours"), QStringLiteral("limit (same run)"), QStringLiteral("ratio"),
         QStringLiteral("goal"), QStringLiteral("result"));
    for (const Row& r : g_rows)
        line(r.item, r.ours, r.limit, r.ratio ? QString::number(*r.ratio, 'f', 2) : QStringLiteral("-"), r.goal,
             r.pass ? (*r.pass ? QStringLiteral("PASS") : QStringLiteral("MISS")) : QStringLiteral("NOT RUN"));
    say(QStringLiteral("notes:"));
    for (const QString& n : g_notes)
        say(QStringLiteral("  ") + n);
}

int runner(int argc, char* argv[])
{
    Settings s;
    const QString exeDir = QFileInfo(QString::fromStdString(selfExe())).path();
    s.data = QDir::cleanPath(QDir(exeDir).absoluteFilePath(QStringLiteral("../bench-data")));
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words << QString::fromUtf8(argv[i]);
    s.commandLine = words.join(QLatin1Char(' '));
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        const auto next = [&]() -> QString {
            if (i + 1 >= argc) {
                std::fputs(kUsage, stderr);
                std::exit(2);
            }
            return QString::fromUtf8(argv[++i]);
        };
        if (a == "--data")
            s.data = QDir(next()).absolutePath();
        else if (a == "--runs")
            s.runs = std::max(1, next().toInt());
        else if (a == "--only")
            s.only = next().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == "--stress-scale")
            s.stressScale = std::clamp(next().toDouble(), 0.001, 1.0);
        else if (a == "--generate-only")
            s.generateOnly = true;
        else {
            std::fputs(kUsage, stderr);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    if (const QByteArray e = qgetenv("VELENTOR_BENCH_SQLCIPHER"); !e.isEmpty())
        s.sqlcipher = QString::fromLocal8Bit(e);
    QDir().mkpath(QDir(s.data).filePath(QStringLiteral("work")));

    const QString lifetime =
        ensureDatabase(QDir(s.data).filePath(QStringLiteral("lifetime")), lifetimeShape(), QStringLiteral("lifetime"));
    const QString stressName =
        s.stressScale >= 1.0 ? QStringLiteral("stress") : QStringLiteral("stress-x%1").arg(s.stressScale);
    const QString stress =
        ensureDatabase(QDir(s.data).filePath(stressName), stressShape(s.stressScale), QStringLiteral("stress"));
    if (s.generateOnly)
        return 0;

    const auto wanted = [&](const char* name) { return s.only.isEmpty() || s.only.contains(QLatin1String(name)); };
    const auto step = [&](const char* name, const std::function<void()>& run) {
        if (!wanted(name))
            return;
        say(QStringLiteral("measuring %1 ...").arg(QLatin1String(name)));
        run();
    };
    step("start", [&] { itemStart(s); });
    step("connect", [&] {
        itemConnect(s, lifetime, QStringLiteral("lifetime"));
        itemConnect(s, stress, QStringLiteral("stress"));
    });
    step("filter", [&] { itemFilter(s, stress); });
    step("zerofill", [&] { itemZeroFill(s, stress); });
    step("backup", [&] { itemBackup(s, stress); });
    step("memory", [&] { itemMemory(s, stress); });
    step("report", [&] { itemReport(s, lifetime); });
    step("csv", [&] { itemCsv(s, stress); });
    printTable(s);
    return 0;
}

} // namespace
} // namespace velentor::bench

int main(int argc, char* argv[])
{
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0)
        return velentor::bench::runChild(argc, argv);
    try {
        return velentor::bench::runner(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velentor-bench: %s\n", e.what());
        return 1;
    }
}
