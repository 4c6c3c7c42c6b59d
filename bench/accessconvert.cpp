/*
 * Times the program's own import of an Access file against mdb-export reading the tables of the
 * same file. The input and its table list are settled first, then each round runs both sides as
 * separate processes and keeps one total per side. The medians of these totals become one result
 * row. A missing file, a failing process or an empty table list ends the item with a failed row.
 */
#include "accessconvert.h"

#include "children.h"
#include "process.h"
#include "runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <vector>

namespace velentor::bench {

void itemAccess(const Settings& s)
{
    const QString item = QStringLiteral("9 Access conversion, lifetime file");
    const QString goal = QStringLiteral("<= 1.5");
    QString file = QString::fromLocal8Bit(qgetenv("VELENTOR_BENCH_ACCESS_FILE"));
    QString password = QString::fromLocal8Bit(qgetenv("VELENTOR_BENCH_ACCESS_PASSWORD"));
    // The password variable counts only together with the file variable: without a file name both
    // values are replaced, as the default file has a password of its own.
    if (file.isEmpty()) {
        file = QStringLiteral(VELENTOR_SHARED_ACCESS "/lifetime_v2003.mdb");
        password = QStringLiteral("family1985");
    }
    const QString exportTool = QStringLiteral("/usr/bin/mdb-export");
    if (!QFileInfo::exists(file) || !QFileInfo::exists(exportTool)) {
        g_notes << QStringLiteral("9 Access conversion: %1 or %2 is missing (set VELENTOR_BENCH_ACCESS_FILE and "
                                  "VELENTOR_BENCH_ACCESS_PASSWORD; install mdbtools)")
                       .arg(file, exportTool);
        return failedRow(item, goal);
    }
    // The user tables as mdbtools lists them, read once, outside the timing.
    const ProcessResult listing = runProcess({{"/usr/bin/mdb-tables", "-1", local(file)}, {}, false, {}, 60});
    QStringList tables = QString::fromUtf8(listing.out.c_str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (listing.exitCode != 0 || tables.isEmpty())
        return failedRow(item, goal);

    ::setenv("VELENTOR_ACCESS_PASSWORD", local(password).c_str(), 1);
    ::setenv("VELENTOR_DB_PASSWORD", local(kPassword).c_str(), 1);
    const QString work = QDir(s.data).filePath(QStringLiteral("work"));
    const QString target = QDir(work).filePath(QStringLiteral("access-converted.db"));
    const QString report = QDir(work).filePath(QStringLiteral("access-converted-report.txt"));
    std::vector<double> ours, limit;
    for (int r = 0; r < s.runs; ++r) {
        for (int side = 0; side < 2; ++side) {
            // The side that starts changes with each round: round 0 runs import then export, round
            // 1 export then import. Neither side profits every time from a file cache warmed by
            // the other.
            const bool oursNow = (side == 0) == (r % 2 == 0);
            if (oursNow) {
                // Each import starts without the database and report of the round before.
                QFile::remove(target);
                QFile::remove(report);
                const ProcessResult p = runProcess(
                    {{VELENTOR_DB_EXECUTABLE, "import", "--report-file", local(report), local(file), local(target)},
                     {},
                     true,
                     {},
                     600});
                if (p.exitCode != 0) {
                    g_notes << QStringLiteral("9 Access conversion failed: ") + QString::fromLocal8Bit(p.err.c_str());
                    return failedRow(item, goal);
                }
                ours.push_back(p.seconds);
            } else {
                // One mdb-export run writes one table, so a round's figure is the sum over the
                // tables and includes a process start for each.
                double total = 0;
                for (const QString& table : tables) {
                    const ProcessResult p =
                        runProcess({{local(exportTool), local(file), local(table)}, {}, true, {}, 600});
                    if (p.exitCode != 0)
                        return failedRow(item, goal);
                    total += p.seconds;
                }
                limit.push_back(total);
            }
        }
    }
    QFile::remove(target);
    QFile::remove(report);
    const double ratio = median(ours) / median(limit);
    // With medians of 3.0 s and 2.5 s the ratio is 1.2 and the row passes; at 4.0 s it is 1.6 and
    // fails.
    addRow({item, timeText(median(ours)),
            timeText(median(limit)) + QStringLiteral(" mdb-export, %1 tables").arg(tables.size()), ratio, goal,
            ratio <= 1.5});
}

} // namespace velentor::bench
