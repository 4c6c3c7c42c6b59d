// velentor-bench: measures the program's heavy operations, each against a limit measured in the same run.
#include "accessconvert.h"
#include "children.h"
#include "datagen.h"
#include "formentry.h"
#include "labsheetentry.h"
#include "openformats.h"
#include "process.h"
#include "reminderspane.h"
#include "runner.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace velentor::bench {
namespace {

// The item names have to match the strings that runner() passes to step(). A name given to --only
// that matches none of them is ignored without a message, so a misspelt item is simply not
// measured.
const char* const kUsage =
    "velentor-bench [--data DIR] [--runs N] [--only ITEMS] [--stress-scale S] [--generate-only]\n"
    "  --data DIR        cached databases and scratch copies (default: <build dir>/bench-data)\n"
    "  --runs N          repeats per measured figure, the median is shown (default 5)\n"
    "  --only ITEMS      comma-separated: start,connect,filter,chart,zerofill,backup,memory,report,csv,access,\n"
    "                    form,reminders,labsheet\n"
    "  --stress-scale S  shrink the stress database (e.g. 0.1 for profiling runs)\n"
    "  --generate-only   build the cached databases and stop\n";

// ---- the items ----

void itemStart(const Settings& s)
{
    // The lists exec, app, constructed and shown split one start end to end: within a single run
    // the four phases add up to its total in ours. Their medians are taken separately, so the
    // figures in the note need not add up to the median total.
    std::vector<double> ours, bare, exec, app, constructed, shown, pages;
    for (int r = 0; r < s.runs; ++r) {
        // Alternate the order so both sides see the same machine on average.
        for (int side = 0; side < 2; ++side) {
            // Even rounds start our window first and odd rounds the bare one. With r = 0 and side
            // = 0 the test compares true with true and picks ours; with r = 1 and side = 0 it
            // compares true with false and picks the bare window.
            const bool oursNow = (side == 0) == (r % 2 == 0);
            ProcessResult raw;
            const auto f = child(s, QStringLiteral("start"),
                                 {oursNow ? QStringLiteral("start-ours") : QStringLiteral("start-bare")}, &raw, 120);
            // A side that reports no exposure is dropped for this round while the other side keeps
            // its sample, so the two medians may rest on different numbers of runs.
            if (!f || !f->count("exposed_ns"))
                continue;
            // The start is stamped by this process and the exposure by the child, so the
            // difference has a meaning only while both readings come from one clock that the
            // processes share. Dividing by 1e9 turns nanoseconds into seconds.
            const double t = (f->at("exposed_ns") - static_cast<double>(raw.startNs)) / 1e9;
            if (oursNow) {
                ours.push_back(t);
                exec.push_back((f->at("main_ns") - static_cast<double>(raw.startNs)) / 1e9);
                app.push_back((f->at("app_ns") - f->at("main_ns")) / 1e9);
                constructed.push_back((f->at("constructed_ns") - f->at("app_ns")) / 1e9);
                shown.push_back((f->at("exposed_ns") - f->at("constructed_ns")) / 1e9);
                // A negative value counts as no figure, the same as a missing one. The list can
                // therefore stay empty although ours has samples, and the note then prints n/a
                // instead of a median.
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
    // A median of 0.24 s against 0.20 s for the bare window gives 1.2 and passes; 0.28 s gives 1.4
    // and fails.
    const double ratio = median(ours) / median(bare);
    addRow({item, timeText(median(ours)), timeText(median(bare)) + QStringLiteral(" bare QMainWindow"), ratio,
            QStringLiteral("<= 1.3"), ratio <= 1.3});
    g_notes << QStringLiteral("1 start, ours: exec+load %1, QApplication+style %2, window built %3, shown+painted %4; "
                              "then, before any press, the pages %5 CPU")
                   .arg(timeText(median(exec)), timeText(median(app)), timeText(median(constructed)),
                        timeText(median(shown)), pages.empty() ? QStringLiteral("n/a") : timeText(median(pages)));
}

// Sets the program's own connect against a shell process that opens the same file and selects the
// standard tables in full. It is called once per database, and the label names the child run, the
// row and the note alike.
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
            // A run that was timed but reports ok as 0 is left out, since a failed connect could
            // look fast. The row count is overwritten by each good run, so the note shows that of
            // the last one.
            if (f->count("connect_s") && f->at("ok") != 0) {
                ours.push_back(f->at("connect_s"));
                handler.push_back(f->at("handler_s"));
                rows = f->at("rows_bak");
            }
        }
        // The limit is the time of the shell process as a whole, so opening and keying the file
        // count on this side too. The filter and zero-fill items read the shell's timer lines
        // instead.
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
    // The first indicator and the first person serve both sides, so the child and the SQL below
    // ask for the same rows. Changing the choice for one side alone would make the ratio
    // meaningless.
    const QString indicator = store::standardschema::indicators(QStringLiteral("Таб_БАК")).value(0);
    const QString person = persons().at(0).name;
    const QDate from(1980, 1, 1), to(2030, 1, 1);
    // The dates become whole day numbers because the SQL compares Дата with plain integers;
    // BETWEEN takes in both bounds.
    const int a = store::dayserial::wholeDay(store::dayserial::fromDate(from));
    const int b = store::dayserial::wholeDay(store::dayserial::fromDate(to));
    // The two strings fill %1 and %2 in one call. The later calls fill the lowest marker still
    // left, so a goes to %3 and b to %4, and their order must not change.
    const QString query =
        QStringLiteral("SELECT Дата, Пол, %1 FROM Таб_БАК WHERE IFNULL(Имя, '') = '%2' AND Дата BETWEEN %3 "
                       "AND %4 ORDER BY Дата;\n")
            .arg(store::quoteIdentifier(indicator), person)
            .arg(a)
            .arg(b);
    // One round runs the query three times on both sides. Shell times of 2, 9 and 3 ms give a
    // median of 3 ms for the round, so a single slow read does not set the figure.
    const int repeat = 3;
    const QString body = query.repeated(repeat);
    // Ours and the shell take turns, each round the median of its repeats, so that both see the same machine: a
    // virtual machine's speed drifts over seconds by more than the difference measured.
    std::vector<double> ours, handler, first, limit;
    // Stays at -1 when no run reports a row count, which keeps that case apart from a filter that
    // found 0 rows.
    double rows = -1;
    for (int r = 0; r < s.runs; ++r) {
        const auto f = child(s, QStringLiteral("filter"),
                             {QStringLiteral("filter"), QStringLiteral("--dir"), folder, QStringLiteral("--repeat"),
                              QString::number(repeat), QStringLiteral("--indicator"), indicator,
                              QStringLiteral("--person"), person, QStringLiteral("--from"), from.toString(Qt::ISODate),
                              QStringLiteral("--to"), to.toString(Qt::ISODate)});
        if (f && f->count("filter_s")) {
            ours.push_back(f->at("filter_s"));
            handler.push_back(f->at("handler_s"));
            first.push_back(f->at("first_s"));
            rows = f->count("rows") ? f->at("rows") : -1;
        }
        // An empty list means that the shell gave no times; the round then adds nothing to the
        // limit, while our sample of the same round is kept.
        const std::vector<double> times = timerLines(shell(s, QStringLiteral("filter"), db, keyed(body, true), false));
        // A median shown as 0 is raised to 0.0005 s, which keeps the ratio finite: 0.0006 s of
        // ours against it gives 1.2.
        if (!times.empty())
            limit.push_back(std::max(median(times), 0.0005)); // the shell's timer counts whole milliseconds
    }
    const QString item = QStringLiteral("3 filter and chart, stress Таб_БАК");
    if (ours.empty() || limit.empty())
        return failedRow(item, QStringLiteral("<= 1.5"));
    const double ratio = median(ours) / median(limit);
    addRow({item, timeText(median(ours)), timeText(median(limit)) + QStringLiteral(" bare SQL in shell"), ratio,
            QStringLiteral("<= 1.5"), ratio <= 1.5});
    g_notes << QStringLiteral("3 filter: «%1», «%2», %3 rows; handler alone %4, first run %5 (with repaint)")
                   .arg(indicator, person)
                   .arg(rows)
                   .arg(timeText(median(handler)), timeText(median(first)));
}

// Item 11: the chart of one person's 500 examinations of one kind, drawn from the rows read with its axes, flags and
// labels and repainted, against an absolute limit of 200 ms; the whole run with its query (item 3 measures that
// against the shell), the picture a save takes and the whole life's chart are noted beside it.
void itemChart(const Settings& s, const QString& folder)
{
    // The same table and the same first person as in the filter item, so the figures of both items
    // describe the same records.
    const QString indicator = store::standardschema::indicators(QStringLiteral("Таб_БАК")).value(0);
    const QString person = persons().at(0).name;
    std::vector<double> ours, run, handler, picture, all, allPicture;
    double points = -1, labels = -1, allPoints = -1;
    for (int r = 0; r < s.runs; ++r) {
        const auto f =
            child(s, QStringLiteral("chart"),
                  {QStringLiteral("chart"), QStringLiteral("--dir"), folder, QStringLiteral("--repeat"),
                   QStringLiteral("3"), QStringLiteral("--indicator"), indicator, QStringLiteral("--person"), person});
        // The test looks at one key for the whole group: the figures read below are expected to
        // come together with chart500_s. A new figure that the child reports only sometimes needs
        // its own check.
        if (!f || !f->count("chart500_s"))
            continue;
        ours.push_back(f->at("chart500_s"));
        run.push_back(f->at("chart500_run_s"));
        handler.push_back(f->at("chart500_handler_s"));
        picture.push_back(f->at("chart500_picture_s"));
        all.push_back(f->at("chartall_s"));
        allPicture.push_back(f->at("chartall_picture_s"));
        // The counts are not medians but those of the last run that reported.
        points = f->at("chart500_points");
        labels = f->at("chart500_labels");
        allPoints = f->at("chartall_points");
    }
    const QString item = QStringLiteral("11 chart of 500 examinations, stress Таб_БАК");
    if (ours.empty())
        return failedRow(item, QStringLiteral("<= 0.200 s"));
    // The limit is a constant here and not a measured time, so a slower machine makes this row
    // worse. A median of 0.15 s gives 0.75 and passes; 0.25 s gives 1.25 and fails.
    addRow({item, timeText(median(ours)), QStringLiteral("0.200 s"), median(ours) / 0.2, QStringLiteral("<= 1"),
            median(ours) <= 0.2});
    // The arg() calls fill the lowest marker left, so they have to follow the numbering: strings
    // for %1 and %2, counts for %3 and %4, times for %5 to %7, the count for %8, then the last two
    // times.
    g_notes << QStringLiteral("11 chart: «%1», «%2», %3 points, %4 labels drawn; the run with its query %5 (handler "
                              "alone %6), picture %7; the whole life's chart (%8 points) %9, picture %10")
                   .arg(indicator, person)
                   .arg(points)
                   .arg(labels)
                   .arg(timeText(median(run)), timeText(median(handler)), timeText(median(picture)))
                   .arg(allPoints)
                   .arg(timeText(median(all)), timeText(median(allPicture)));
}

void itemZeroFill(const Settings& s, const QString& folder)
{
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    const QString oursFolder = QDir(s.data).filePath(QStringLiteral("work/zerofill-ours"));
    const QString shellDb = QDir(s.data).filePath(QStringLiteral("work/zerofill-shell/DB_Velentor.mdb"));
    // One transaction spans the updates, so the shell commits once at the end. Without BEGIN and
    // COMMIT each UPDATE would commit on its own and make the limit slower than it needs to be.
    QString body = QStringLiteral("BEGIN;\n");
    for (const QString& c : store::standardschema::indicators(QStringLiteral("Таб_БАК")))
        body += QStringLiteral("UPDATE Таб_БАК SET %1 = 0 WHERE %1 IS NULL;\n").arg(store::quoteIdentifier(c));
    body += QStringLiteral("COMMIT;\n");
    std::vector<double> ours, limit;
    double before = 0, after = 0;
    // Each side fills a fresh copy; a zero-fill is slow, so at most three runs.
    for (int r = 0; r < std::min(s.runs, 3); ++r) {
        // The copy is renewed in each round because a filled table has no NULL left: a second fill
        // of the same file would find nothing to do and measure only the scan. If the copy fails,
        // this side has no sample for the round.
        if (copyFresh(db, QDir(oursFolder).filePath(QStringLiteral("DB_Velentor.mdb")))) {
            if (const auto f =
                    child(s, QStringLiteral("zerofill"),
                          {QStringLiteral("zerofill"), QStringLiteral("--dir"), oursFolder}, nullptr, 1800)) {
                if (f->count("zerofill_s") && f->at("ok") != 0) {
                    ours.push_back(f->at("zerofill_s"));
                    // Empty cells before and after come from the last good run and appear only in
                    // the note; they do not decide whether the row passes.
                    before = f->at("empty_before");
                    after = f->at("empty_after");
                }
            }
        }
        if (copyFresh(db, shellDb)) {
            const std::vector<double> t =
                timerLines(shell(s, QStringLiteral("zerofill"), shellDb, keyed(body, true), false));
            if (!t.empty()) {
                // The timer lines are parts of one fill, one UPDATE per column, so they are added
                // up where the filter item takes their median. Times of 0.2, 0.3 and 0.1 s make
                // one sample of 0.6 s.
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
    // The fill may take up to three times as long as the bare updates: 6 s against 2.5 s gives 2.4
    // and passes.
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
    // Both sides copy from this working copy and write beside it, so the cached database is only
    // read. Without the source there is nothing to measure, and the row is reported as failed at
    // once.
    if (!copyFresh(db, source))
        return failedRow(item, QStringLiteral(">= 0.8"));
    // A single child does the repeats itself and returns one figure, unlike the other items of
    // this file, which start a child per round.
    const auto ours = child(
        s, QStringLiteral("backup"),
        {QStringLiteral("backup"), QStringLiteral("--dir"), work, QStringLiteral("--repeat"), QString::number(s.runs)});
    std::vector<double> cp, cpSync;
    for (int r = 0; r < s.runs; ++r) {
        // Removing the target first makes cp create a new file in each round; otherwise later
        // rounds would time the overwriting of an existing one.
        QFile::remove(cpCopy);
        ProcessRequest request;
        request.argv = {"/bin/cp", local(source), local(cpCopy)};
        const ProcessResult pr = runProcess(request);
        if (pr.exitCode == 0)
            cp.push_back(pr.seconds);
        // The shell command that follows gets its paths as $0 and $1 instead of having them pasted
        // into the text, so spaces or quotes in the data folder need no escaping.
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
    // Both rates use the same file size, so their ratio is the inverse ratio of the times. For
    // 1000 MB, 2 s of ours is 500 MB/s and 1.6 s of cp is 625 MB/s, which gives 0.8. More is
    // better here, hence the >= in the test.
    const double oursRate = bytes / ours->at("backup_s") / 1e6, cpRate = bytes / median(cp) / 1e6;
    const double ratio = oursRate / cpRate;
    addRow({item, QString::number(oursRate, 'f', 0) + QStringLiteral(" MB/s"),
            QString::number(cpRate, 'f', 0) + QStringLiteral(" MB/s cp"), ratio, QStringLiteral(">= 0.8"),
            ratio >= 0.8});
    // These partial figures are optional: one that the child did not report is shown as zero time
    // and does not fail the item.
    const auto figure = [&](const char* key) { return timeText(ours->count(key) ? ours->at(key) : 0); };
    g_notes << QStringLiteral("5 backup: %1 file; handler %2 = block copy with the bar shown %3 (without the window "
                              "%4; unsynced 8194-byte blocks alone %5); one bar setValue per block alone %6")
                   .arg(mbText(bytes), timeText(ours->at("backup_s")), figure("copy_with_bar_s"), figure("core_s"),
                        figure("blocks_nosync_s"), figure("bar_setvalue_per_block_s"));
    // The synced copy is for the note alone and plays no part in the ratio. With no sample its
    // rate is given as 0, which avoids a division.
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
                // VmHWM is the peak resident size that Linux keeps for a process, counted in kB.
                // It is turned into bytes here because the limit adds it to a file size in bytes.
                ours.push_back(f->at("vmhwm_kb") * 1024);
                window.push_back(f->at("window_kb") * 1024);
            }
        // The bare child gets no folder: it supplies the cost of a process without the database,
        // which the limit then adds to the allowance for the data.
        if (const auto f = child(s, QStringLiteral("memory"), {QStringLiteral("mem-bare")}))
            if (f->count("vmhwm_kb"))
                bare.push_back(f->at("vmhwm_kb") * 1024);
    }
    const QString item = QStringLiteral("6 peak memory after loading stress");
    if (ours.empty() || bare.empty())
        return failedRow(item, QStringLiteral("<= 1"));
    const double size = static_cast<double>(QFileInfo(db).size());
    // The allowance grows with the file. A bare process of 60 MB and a database of 100 MB allow
    // 360 MB, so a peak of 270 MB gives 0.75.
    const double limit = median(bare) + 3 * size;
    const double ratio = median(ours) / limit;
    addRow({item, mbText(median(ours)),
            mbText(limit) + QStringLiteral(" (bare %1 + 3×%2)").arg(mbText(median(bare)), mbText(size)), ratio,
            QStringLiteral("<= 1"), ratio <= 1});
    g_notes << QStringLiteral("6 memory: our window before connecting %1, loading the tables adds %2")
                   .arg(mbText(median(window)), mbText(median(ours) - median(window)));
}

// ---- data ----

QString ensureDatabase(const QString& folder, const DataShape& shape, const QString& label)
{
    const QString path = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    // The test is for existence alone, neither shape nor content is compared. After a change to
    // the generator or to a shape the cached file has to be deleted, or the old data goes on being
    // measured.
    if (QFileInfo::exists(path))
        return folder;
    QDir().mkpath(folder);
    const long long t0 = monotonicNs();
    generate(path, kPassword, shape);
    say(QStringLiteral("generated %1 database in %2 (%3): %4")
            .arg(label, timeText(static_cast<double>(monotonicNs() - t0) / 1e9), mbText(QFileInfo(path).size()), path));
    return folder;
}

// Reads the options, makes sure that both databases exist, runs the wanted items in a fixed order
// and prints the table. Options are handled from left to right, so a repeated one overrides the
// earlier value.
int runner(int argc, char* argv[])
{
    Settings s;
    const QString exeDir = QFileInfo(QString::fromStdString(selfExe())).path();
    // The default follows the executable and not the current directory: a program in /b/bin keeps
    // its data in /b/bench-data.
    s.data = QDir::cleanPath(QDir(exeDir).absoluteFilePath(QStringLiteral("../bench-data")));
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words << QString::fromUtf8(argv[i]);
    s.commandLine = words.join(QLatin1Char(' '));
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        // Takes the word after the option and moves i past it, so that the loop does not read the
        // value as an option. When there is none, the usage text is printed and the program exits
        // with 2.
        const auto next = [&]() -> QString {
            if (i + 1 >= argc) {
                std::fputs(kUsage, stderr);
                std::exit(2);
            }
            return QString::fromUtf8(argv[++i]);
        };
        // Numbers are forced into range without a message: --runs 0 or --runs abc becomes 1, a
        // scale that cannot be read becomes 0.001, and a scale of 3 becomes 1.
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
    // An unset or empty variable leaves the setting as it was, so it need not be removed to get
    // the default back.
    if (const QByteArray e = qgetenv("VELENTOR_BENCH_SQLCIPHER"); !e.isEmpty())
        s.sqlcipher = QString::fromLocal8Bit(e);
    // Has to come before the items: the backup, zero-fill, report and CSV items place their files
    // below this folder.
    QDir().mkpath(QDir(s.data).filePath(QStringLiteral("work")));

    const QString lifetime =
        ensureDatabase(QDir(s.data).filePath(QStringLiteral("lifetime")), lifetimeShape(), QStringLiteral("lifetime"));
    // A shrunk database gets a folder of its own, for example stress-x0.1 for a scale of 0.1. As
    // ensureDatabase() accepts a file that exists, a shared folder would let one size pass for
    // another.
    const QString stressName =
        s.stressScale >= 1.0 ? QStringLiteral("stress") : QStringLiteral("stress-x%1").arg(s.stressScale);
    const QString stress =
        ensureDatabase(QDir(s.data).filePath(stressName), stressShape(s.stressScale), QStringLiteral("stress"));
    if (s.generateOnly)
        return 0;

    // An empty list means that everything is wanted. The order of names in --only has no effect,
    // since the steps below run in the order written.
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
    step("chart", [&] { itemChart(s, stress); });
    step("zerofill", [&] { itemZeroFill(s, stress); });
    step("backup", [&] { itemBackup(s, stress); });
    step("memory", [&] { itemMemory(s, stress); });
    step("report", [&] { itemReport(s, lifetime, stress); });
    step("csv", [&] { itemCsv(s, stress); });
    step("access", [&] { itemAccess(s); });
    step("form", [&] { itemForm(s, stress); });
    step("reminders", [&] { itemReminders(s, stress); });
    step("labsheet", [&] { itemLabSheet(s, lifetime); });
    // Comes after the last step because the items only collect rows and notes. The status below is
    // 0 even when a row misses its limit, so a script has to read the table to learn the result.
    printTable(s);
    return 0;
}

} // namespace
} // namespace velentor::bench

int main(int argc, char* argv[])
{
    // The same executable serves as runner and as measured child. The switch counts only as the
    // first argument and needs at least one more word after it; otherwise it goes to runner(),
    // which prints the usage text.
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0)
        return velentor::bench::runChild(argc, argv);
    // An exception from generating or measuring ends the whole run with 1 before printTable() is
    // reached, so rows collected up to then are not printed.
    try {
        return velentor::bench::runner(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velentor-bench: %s\n", e.what());
        return 1;
    }
}
