/*
 * Runs the benchmark's measured work in other processes and turns their output into a table. A
 * measured child is this same executable started again, whose stdout lines carry named figures and
 * notes back; the limits come from the sqlcipher shell fed with a script file. Items add rows and
 * notes to two shared lists as they go, and the table is printed from those lists, so it belongs
 * after the last item.
 */
#include "runner.h"

#include "children.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

#include <unistd.h>

namespace velentor::bench {

std::vector<Row> g_rows;
QStringList g_notes;

void say(const QString& text)
{
    // Flushed line by line, since stdio would otherwise hold the text back when stdout is a file
    // or a pipe.
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString timeText(double s)
{
    // 0.0123 gives "12.3 ms", 1.5 gives "1.50 s".
    return s < 1 ? QString::number(s * 1000, 'f', 1) + QStringLiteral(" ms") : QString::number(s, 'f', 2) + " s";
}

QString mbText(double bytes)
{
    // Decimal megabytes: 2,500,000 bytes give "2.5 MB".
    return QString::number(bytes / 1e6, 'f', 1) + QStringLiteral(" MB");
}

std::string local(const QString& s)
{
    return s.toUtf8().toStdString();
}

std::optional<Figures> child(const Settings&, const QString& label, const QStringList& args, ProcessResult* raw,
                             int timeout)
{
    ProcessRequest request;
    request.argv = {selfExe(), "--child"};
    for (const QString& a : args)
        request.argv.push_back(local(a));
    request.timeoutSeconds = timeout;
    const ProcessResult r = runProcess(request);
    // Filled before the result is judged, so the caller has the output of a failed child too.
    if (raw)
        *raw = r;
    Figures figures;
    for (const QString& line : QString::fromStdString(r.out).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // A line must have exactly three parts: "RESULT pane_s 0.12" sets figures["pane_s"] to
        // 0.12. A repeated name keeps its last value, and text that is no number counts as 0.
        if (parts.size() == 3 && parts[0] == QLatin1String("RESULT"))
            figures[local(parts[1])] = parts[2].toDouble();
        else if (line.startsWith(QLatin1String("NOTE ")) && !g_notes.contains(label + ": " + line.mid(5)))
            g_notes << label + QStringLiteral(": ") + line.mid(5);
    }
    if (r.exitCode != 0 || r.timedOut || !figures.count("ok") || figures["ok"] == 0) {
        QString why = r.timedOut ? QStringLiteral("timed out") : QStringLiteral("exit %1").arg(r.exitCode);
        const QString err = QString::fromStdString(r.err).trimmed().right(400);
        g_notes << label + QStringLiteral(": child failed (") + why + ")" + (err.isEmpty() ? "" : ": " + err);
        // Only a bad exit or a timeout withholds the figures. A child that exits with 0 but
        // reports no ok, or ok 0, gets a note and its figures are still returned, so callers check
        // ok themselves.
        if (r.exitCode != 0 || r.timedOut)
            return std::nullopt;
    }
    return figures;
}

ProcessResult shell(const Settings& s, const QString& label, const QString& db, const QString& script,
                    bool discardStdout)
{
    // One script file serves every call and is overwritten each time, so two shells must not run
    // at once.
    const QString file = QDir(s.data).filePath(QStringLiteral("work/script.sql"));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(script.toUtf8());
    // Closing writes out the buffered script before sqlcipher opens the file as its stdin.
    f.close();
    ProcessRequest request;
    request.argv = {local(s.sqlcipher), "-batch", local(db)};
    request.stdinFile = local(file);
    request.discardStdout = discardStdout;
    ProcessResult r = runProcess(request);
    const QString err = QString::fromStdString(r.err).trimmed();
    // Text on stderr is noted even when the exit code is 0. The result goes back either way, and
    // repeated runs with the same message leave one note.
    if (r.exitCode != 0 || !err.isEmpty()) {
        const QString n = label + QStringLiteral(": sqlcipher said: ") + err.left(300);
        if (!g_notes.contains(n))
            g_notes << n;
    }
    return r;
}

// Reads the captured stdout, so the shell must have run with discardStdout false. "Run Time: real
// 0.125" gives 0.125; the times keep the order of the statements.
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
    // QFile::copy does not overwrite, so the copy left by an earlier run has to go first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

void addRow(Row row)
{
    g_rows.push_back(std::move(row));
}

void failedRow(const QString& item, const QString& goal)
{
    // The two empty optionals print as "-" for the ratio and NOT RUN for the result.
    addRow({item, QStringLiteral("n/a"), QStringLiteral("n/a"), std::nullopt, goal, std::nullopt});
}

void printTable(const Settings& s)
{
    // These are minimum widths: longer text is not cut and pushes the rest of its line to the
    // right.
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
                // The first three fields are the load averages over 1, 5 and 15 minutes; an
                // unreadable file leaves the place empty.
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

} // namespace velentor::bench
