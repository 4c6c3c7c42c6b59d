// Item 12: the reminders pane with 5,000 reminders.
#include "reminderspane.h"

#include "children.h"
#include "process.h"
#include "runner.h"

#include "app/tform_glavn.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/statement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace velentor::bench {

namespace {

constexpr int kReminders = 5000;

// 5,000 reminders over the 40 years before the children's clock (1 January 2026), the first 30 years old; one in
// twelve never marked done, the last tenth still ahead.
void addReminders(const QString& db)
{
    store::Connection c;
    c.open(db, kPassword);
    // The copied database brings its own reminders; they go first, so that the table holds exactly
    // kReminders rows.
    c.exec(QStringLiteral("DELETE FROM Таб_Напоминания"));
    c.exec(QStringLiteral("BEGIN"));
    store::Statement insert(c, QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать, "
                                              "Отметка_выполнения) VALUES (?,?,?,?)"));
    const QDate today(2026, 1, 1);
    const double first = store::dayserial::fromDate(today.addYears(-40));
    const double last = store::dayserial::fromDate(today);
    for (int r = 0; r < kReminders; ++r) {
        const bool ahead = r >= kReminders - kReminders / 10;
        // Past rows are spread evenly: r = 2250 is halfway through the 4,500, so it falls on 1
        // January 2006. From r = 4500 on the dates lie ahead: 4500 % 365 = 120, so that row is 121
        // days after the clock's date.
        double day = ahead ? last + 1 + r % 365 : first + (last - first) * r / (kReminders - kReminders / 10);
        if (r == 0)
            day = store::dayserial::fromDate(today.addYears(-30));
        insert.reset();
        // The fraction of a day serial is the time of day: 0.375 * 24 = 9, so each reminder is for
        // 09:00.
        insert.bind(1, day + 0.375);
        insert.bind(2, QStringLiteral("Человек %1").arg(r % 6));
        insert.bind(3, QStringLiteral("Дело номер %1: анализ, приём или прививка").arg(r));
        // An empty QVariant leaves the mark unset. That covers the 500 rows ahead and 375 of the
        // past ones (r = 0, 12, … 4488).
        insert.bind(4, ahead || r % 12 == 0 ? QVariant() : QVariant(QStringLiteral("выполнено")));
        insert.step();
    }
    c.exec(QStringLiteral("COMMIT"));
}

} // namespace

// Does not return: it prints its figures and ends the process. Each sample covers the pass and
// settle() together, and the parent reads the figures from stdout.
int remindersPaneChild(app::TForm_Glavn& window, int repeat, const std::function<void()>& settle,
                       const std::function<int()>& boxesShown)
{
    std::vector<double> times;
    int boxes = 0;
    for (int r = 0; r < repeat; ++r) {
        // boxesShown counts up over the whole run, so the difference is what this pass showed; the
        // last pass's figure is reported.
        const int before = boxesShown();
        QElapsedTimer t;
        t.start();
        window.RemindersPass();
        settle();
        times.push_back(seconds(t));
        boxes = boxesShown() - before;
    }
    result("pane_s", median(times));
    result("due_lines", window.MemoНапоминания->document()->blockCount());
    result("boxes", boxes);
    result("reminders", window.Query_Напоминаний->recordCount());
    result("ok", !times.empty());
    // _exit skips the stdio flush, so without this line figures still in the buffer would be lost.
    // It also skips the window's destructors.
    std::fflush(stdout);
    _exit(0);
}

void itemReminders(const Settings& s, const QString& stress)
{
    const QString item = QStringLiteral("12 reminders pane, stress + 5,000 reminders");
    const QString folder = QDir(s.data).filePath(QStringLiteral("work/reminders"));
    const QString db = QDir(folder).filePath(QStringLiteral("DB_Velentor.mdb"));
    // The reminders are written into a copy, so the stress database keeps its own rows for other
    // items.
    if (!copyFresh(QDir(stress).filePath(QStringLiteral("DB_Velentor.mdb")), db))
        return failedRow(item, QStringLiteral("< 200 ms"));
    addReminders(db);
    std::vector<double> ours;
    double lines = 0, boxes = 0, rows = 0;
    for (int r = 0; r < s.runs; ++r) {
        const auto f = child(s, QStringLiteral("reminders"),
                             {QStringLiteral("reminders"), QStringLiteral("--dir"), folder, QStringLiteral("--repeat"),
                              QStringLiteral("3")});
        // child() can return figures whose ok is 0, so ok is checked here as well. A failed run is
        // left out of the median.
        if (f && f->count("pane_s") && f->at("ok") != 0) {
            ours.push_back(f->at("pane_s"));
            lines = f->at("due_lines");
            boxes = f->at("boxes");
            rows = f->at("reminders");
        }
    }
    if (ours.empty())
        return failedRow(item, QStringLiteral("< 200 ms"));
    const double t = median(ours);
    // t is a median of the children's own medians. For example 0.15 s prints as 150.0 ms with
    // ratio 0.75 and passes; exactly 0.2 s misses.
    addRow({item, timeText(t), QStringLiteral("200 ms"), t / 0.2, QStringLiteral("< 200 ms"), t < 0.2});
    g_notes << QStringLiteral("12 reminders: %1 reminders, %2 lines in the pane, %3 box(es) at the start; the pass "
                              "reads every reminder, judges it, fills the pane, and the window repaints")
                   .arg(rows)
                   .arg(lines)
                   .arg(boxes);
}

} // namespace velentor::bench
