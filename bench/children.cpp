// The measured sides of the benchmark items, each run in a child process of its own.
#include "children.h"
#include "formentry.h"
#include "labsheetentry.h"
#include "openformats.h"
#include "reminderspane.h"

#include "process.h"

#include "app/charts.h"
#include "app/dialogservice.h"
#include "app/guard.h"
#include "app/pages/labkindpages.h"
#include "app/passwordsetting.h"
#include "app/tform_glavn.h"
#include "app/valuelabels.h"
#include "export/backupcopy.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/standardschema.h"
#include "store/statement.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineSeries>
#include <QLocale>
#include <QMainWindow>
#include <QPixmap>
#include <QProgressBar>
#include <QScatterSeries>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <ctime>

#include <unistd.h>

namespace velentor::bench {

// Prints nine significant digits, so 0.5 stays 0.5 and 123456789012 becomes 1.23456789e+11. The
// flush matters because many modes end with _exit, which does not write out what stdio still
// holds.
void result(const char* key, double value)
{
    std::printf("RESULT %s %.9g\n", key, value);
    std::fflush(stdout);
}

// Folds line breaks and runs of spaces into single spaces, so a text of several lines still makes
// one NOTE line for a reader that goes line by line.
void note(const QString& text)
{
    std::printf("NOTE %s\n", text.simplified().toUtf8().constData());
    std::fflush(stdout);
}

double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

namespace {

// Answers every box at once, as a user pressing Yes/OK; keeps what was shown so the run can be checked.
class BenchDialogs : public app::DialogService
{
public:
    // The detail becomes an entry of its own, so the list can be longer than the number of boxes
    // shown. Callers that join the list get both texts.
    void warning(const QString& text, const QString& detail = {}) override
    {
        warnings << text;
        if (!detail.isEmpty())
            warnings << detail;
    }
    void information(const QString& text) override { informations << text; }
    // Only the number of plain boxes is kept; the reminders mode hands this count to its measuring
    // code.
    void plain(const QString&) override { ++plains; }
    void errorReport(const QString& message, const QString& = {}) override { errors << message; }
    bool confirm(const QString&) override { return true; }
    // Index 0 is returned whatever the choices are, so a handler that asks goes on at once with
    // the first one.
    std::optional<int> choose(const QString&, const QStringList&) override { return 0; }
    std::optional<QString> saveFile(const app::SaveFileRequest&) override { return std::nullopt; }
    std::optional<QString> openFile(const app::OpenFileRequest&) override { return std::nullopt; }
    std::optional<app::PasswordAnswer> askPassword(const QString&, bool) override { return std::nullopt; }
    std::optional<app::NewPasswordAnswer> askNewPassword(const QString&, bool, const QString& = {}) override
    {
        return std::nullopt;
    }
    std::optional<report::ReportRequest> askReport(const app::ReportDialogDefaults&) override { return std::nullopt; }

    QStringList warnings, informations, errors;
    int plains = 0;
};

// Supplies the benchmark password without a box and stores nothing, so no remembered password
// carries over from one run to the next.
class FixedPassword : public app::PasswordSetting
{
public:
    std::optional<QString> read() override { return kPassword; }
    bool canRemember() const override { return false; }
    std::optional<app::NotRemembered> remember(const QString&) override { return std::nullopt; }
    void forget() override {}
};

// Notes any paint of a widget of the watched window.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* window) : m_window(window) {}
    bool painted = false;

protected:
    // Installed on the application object, so events of other objects pass through here too. The
    // widget check must come before the cast, and the comparison with m_window keeps paints of
    // other windows from counting. Returning false lets the event go on to its receiver; true
    // would swallow the paint.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            painted = true;
        return false;
    }

private:
    QWidget* m_window;
};

// Counts processor time of the calling thread only. Waiting for the disk or for events adds next
// to nothing, and work done by other threads is not in it. Only the difference of two readings has
// a meaning.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Shows the window at the program's design size and lets the toolkit run until it is exposed and painted.
bool showAndWait(QWidget& window)
{
    // The filter goes in before show(), so the first paint cannot slip by unseen.
    PaintWatch watch(&window);
    qApp->installEventFilter(&watch);
    window.resize(1345, 696);
    window.show();
    QElapsedTimer t;
    t.start();
    bool ok = true;
    // windowHandle() is null until the native window exists, hence the test before isExposed().
    // Both conditions are needed: an exposed window may not have painted its content yet.
    while (!(window.windowHandle() && window.windowHandle()->isExposed() && watch.painted)) {
        // After 20 seconds the wait gives up and false is returned, so a window that never appears
        // cannot hang the run.
        if (t.elapsed() > 20000) {
            ok = false;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    qApp->removeEventFilter(&watch);
    return ok;
}

// The half second between the window appearing and the first press, with the event loop running.
void idleAsAUserWould()
{
    // A real event loop runs here rather than a sleep, so timers and posted work of the window
    // proceed during the pause.
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the pending repaints of a handler's changes happen, as the user would see them.
void settle()
{
    // Handling one event can post the next, as a layout change that then asks for a repaint, so
    // one pass may leave work behind. Callers stop their timer after this call when the repaint
    // belongs to the figure.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Picks one number out of the process status. For the key VmHWM a line such as "VmHWM:   51200 kB"
// is cut after the colon, trimmed and split at the space, giving 51200. VmHWM is the peak of
// resident memory so far and VmRSS the present amount. A missing line or unreadable file gives -1.
long vmKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Stands in for the present time in the window. It is the same day on which the generated data
// ends, so whatever depends on today gives the same result on any day the benchmark runs.
QDateTime fixedClock()
{
    return QDateTime(QDate(2026, 1, 1), QTime(10, 0));
}

// The meaning of some fields depends on the mode: chart-probe takes repeat as the number of
// points, and form takes indicator as several names separated by a vertical bar. The default dates
// enclose the whole span of the generated data.
struct Options
{
    QString mode;
    QString dir;
    int repeat = 1;
    QString indicator;
    QString person;
    QDate from{1980, 1, 1};
    QDate to{2030, 1, 1};
};

// Reads the arguments as pairs of name and value. An unknown word is passed over alone, so the
// next word is still tried as a name. A name in last place has no value and is ignored. A repeat
// count that is zero, negative or not a number becomes 1, so the loops run at least once and the
// medians have a value.
Options parse(int argc, char* argv[])
{
    Options o;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray a = argv[i];
        const QString v = QString::fromUtf8(argv[i + 1]);
        if (a == "--child")
            o.mode = v;
        else if (a == "--dir")
            o.dir = v;
        else if (a == "--repeat")
            o.repeat = std::max(1, v.toInt());
        else if (a == "--indicator")
            o.indicator = v;
        else if (a == "--person")
            o.person = v;
        else if (a == "--from")
            o.from = QDate::fromString(v, Qt::ISODate);
        else if (a == "--to")
            o.to = QDate::fromString(v, Qt::ISODate);
        else
            continue;
        // Reached only after a known name: steps over its value, so that the value is not read as
        // a name in turn.
        ++i;
    }
    return o;
}

// What the program's entry does before its window: the same for our window and the bare one.
void initialiseLikeTheProgram(QTranslator& translator)
{
    // The translator comes from the caller because Qt keeps only a pointer to it; a local object
    // here would be gone before the first text is looked up.
    QApplication::setApplicationName(QStringLiteral("Velentor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velentor"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Only the plain C locale is replaced by the Russian one; a system with a real locale keeps
    // its own formats.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    if (translator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
}

// Prints the whole list collected so far and does not clear it, so a second call repeats earlier
// entries.
void reportBoxes(const BenchDialogs& d)
{
    for (const QString& e : d.errors)
        note(QStringLiteral("error report: ") + e);
}

// Presses the connect button as the user would (inside the handler guard); true when the window opened.
bool connectWindow(app::TForm_Glavn& w, BenchDialogs& d)
{
    // The guard may turn a failure into a box instead of an exception, so success is read from the
    // outcome: the exact information text must have been shown and the window must be in its open
    // state. A change of that text in the program has to be made here too.
    app::runGuarded(d, [&] { w.ПодключитсяClick(); });
    const bool ok = d.informations.contains(QStringLiteral("Соединение установлено.")) && w.isOpenState();
    if (!ok) {
        note(QStringLiteral("connecting failed: ") + d.warnings.join(QStringLiteral(" | ")));
        reportBoxes(d);
    }
    return ok;
}

// Counts the empty indicator cells of a table in one scan.
long long emptyCells(const store::Connection& c, const QString& table)
{
    // Each term is 1 for an empty cell and 0 for a filled one. A row with three empty indicators
    // adds 3, and the sum over the rows is the number of empty cells.
    QStringList terms;
    for (const QString& name : store::standardschema::indicators(table))
        terms << QStringLiteral("(%1 IS NULL)").arg(store::quoteIdentifier(name));
    store::Statement st(
        c, QStringLiteral("SELECT sum(%1) FROM %2").arg(terms.join(QLatin1Char('+')), store::quoteIdentifier(table)));
    return st.step() ? st.columnInt(0) : -1;
}

// Signals are blocked so that the choice itself does not start the page's handler; the measured
// call does that later, inside the timing. A text that is not in the list gives -1, which also
// clears the selection.
int selectItem(QComboBox* box, const QString& text)
{
    const QSignalBlocker blocker(box);
    const int index = box->findText(text);
    box->setCurrentIndex(index);
    return index;
}

// Diagnostic: the cost of filling a chart like the program's with N points, one append at a time against one
// replace with the whole list, and of painting the filled chart once.
int chartProbe(int points)
{
    QWidget host;
    host.resize(1000, 600);
    QChartView* view = app::makeDateChart(QStringLiteral("probe"), QStringLiteral("probe"), &host);
    view->resize(1000, 600);
    QLineSeries* series = app::addLineSeries(view, QStringLiteral("s"), QStringLiteral("s"), Qt::blue, true);
    showAndWait(host);
    QList<QPointF> list;
    // The points lie one day apart, 86400000 ms, and the values climb from 5 to 8.6 in steps of
    // 0.1 before starting again, so the line has a shape at any count.
    for (int i = 0; i < points; ++i)
        list << QPointF(1e11 + i * 86400000.0, 5 + (i % 37) * 0.1);
    QElapsedTimer t;
    t.start();
    for (const QPointF& p : list)
        series->append(p);
    app::rescaleAxes(view);
    result("append_s", seconds(t));
    // Emptied outside the timing, so the replace below starts from an empty series as the appends
    // did.
    series->clear();
    t.restart();
    series->replace(list);
    app::rescaleAxes(view);
    result("replace_s", seconds(t));
    t.restart();
    // grab() draws the widget into a picture at once, so the time covers a full paint without
    // waiting for the event loop.
    const QPixmap picture = view->grab();
    result("paint_s", seconds(t));
    // The second picture without point labels shows, by the difference from the first, what the
    // labels cost.
    series->setPointLabelsVisible(false);
    t.restart();
    const QPixmap plain = view->grab();
    result("paint_nolabels_s", seconds(t));
    result("ok", !picture.isNull() && !plain.isNull());
    std::fflush(stdout);
    _exit(0);
}

// The chart of one person's indicator on the БАК chart tab in front: the filter-and-chart run with its repaint,
// then the picture a save would take, over the latest 500 examinations with a value and over the whole life.
int chartChild(app::TForm_Glavn& window, BenchDialogs& dialogs, const Options& o)
{
    app::LabTablePageБАК& page = *window.БАК;
    // A missing name is only noted and the run goes on; the note explains figures that then look
    // odd.
    if (selectItem(page.indicatorPicker(), o.indicator) < 0 || selectItem(page.personPicker(), o.person) < 0)
        note(QStringLiteral("indicator or person not in the pickers"));
    QChartView* chart = window.ГрафБАК->chart();
    // The tabs are brought to the front from the outermost to the innermost. The chart has to be
    // on the visible page, as a hidden widget gets no repaint and the timing would miss that part.
    window.Закладки_Главные->setCurrentWidget(window.Кровь);
    window.Закладки->setCurrentWidget(window.Графики);
    window.ЗакладкиГрафиков->setCurrentWidget(window.ГрафБАК);
    settle();
    // The date of the 500th latest examination with a value: from there on the chart has 500 points.
    store::Statement st(window.Connection,
                        QStringLiteral("SELECT Дата FROM Таб_БАК WHERE Имя = ? AND IFNULL(%1, 0) <> 0 ORDER BY Дата "
                                       "DESC LIMIT 1 OFFSET 499")
                            .arg(store::quoteIdentifier(o.indicator)));
    st.bind(1, o.person);
    QDate from = o.from;
    // Skipping 499 rows from the newest leaves the 500th. With fewer examinations no row comes
    // back and the start date from the options stays.
    if (st.step())
        from = store::dayserial::toDate(st.columnValue(0).toDouble());
    page.toDate()->setDate(o.to);
    // Runs all repeats for one start date and reports them under the given prefix: chart500 yields
    // chart500_s, chart500_run_s and so on. Each repeat takes the full run first, then the chart
    // alone, then the picture; the chart part relies on the rows the full run has just read.
    const auto measure = [&](const QDate& since, const char* key) {
        page.findChild<QDateEdit*>(QStringLiteral("DateTimePickerБАК_с"))->setDate(since);
        std::vector<double> totals, handlers, charts, pictures;
        for (int r = 0; r < o.repeat; ++r) {
            QElapsedTimer t;
            t.start();
            app::runGuarded(dialogs, [&] { page.ComboBoxИмя_БАКChange(); });
            // Two readings of one timer: this one ends with the handler, the total below also
            // includes the repaint.
            handlers.push_back(seconds(t));
            settle();
            totals.push_back(seconds(t));
            // The chart alone, from the rows the run read, as the run draws it: points, axes, line, flags,
            // labels, repaint.
            app::LabChartPage& charted = *window.ГрафБАК;
            // The old points and markers go, and the empty chart is repainted, before the timer
            // restarts. Otherwise the cost of clearing would land in the chart figure.
            charted.series()->clear();
            charted.flagMarkers()->clear();
            settle();
            t.restart();
            page.chartRows(o.indicator);
            app::describeChart(chart, charted.series());
            (void)app::drawnLabels(chart);
            settle();
            charts.push_back(seconds(t));
            t.restart();
            const QPixmap picture = chart->grab();
            // A picture that could not be made counts as -1, so it does not pass for a very fast
            // one.
            pictures.push_back(picture.isNull() ? -1 : seconds(t));
        }
        const std::string k = key;
        result((k + "_s").c_str(), median(charts));
        result((k + "_run_s").c_str(), median(totals));
        result((k + "_handler_s").c_str(), median(handlers));
        result((k + "_picture_s").c_str(), median(pictures));
        result((k + "_points").c_str(), static_cast<double>(window.ГрафБАК->series()->count()));
        result((k + "_labels").c_str(), static_cast<double>(app::drawnLabels(chart).size()));
    };
    measure(from, "chart500");
    // 1900 lies well before the first generated day, 1 January 1986, so no generated examination
    // is cut off.
    measure(QDate(1900, 1, 1), "chartall");
    result("ok", dialogs.errors.isEmpty() && dialogs.warnings.isEmpty());
    if (!dialogs.errors.isEmpty() || !dialogs.warnings.isEmpty())
        note(QStringLiteral("boxes: ") + (dialogs.errors + dialogs.warnings).join(QStringLiteral(" | ")));
    std::fflush(stdout);
    _exit(0);
}

// Runs one mode and returns the exit code, unless the mode ends the process itself. The order of
// the branches matters: first come the modes that need no program window, then those that need it
// closed, as start and connect, and last those that work on an opened database. A new mode belongs
// in the group whose state it needs.
int childMain(const Options& o, long long mainNs)
{
    QTranslator translator;
    initialiseLikeTheProgram(translator);
    result("app_ns", static_cast<double>(monotonicNs()));
    (void)mainNs;
    if (o.mode == QLatin1String("chart-probe"))
        return chartProbe(o.repeat);
    if (o.mode == QLatin1String("report") || o.mode == QLatin1String("csv"))
        return openFormatsChild(o.mode, o.dir, o.repeat, o.person, o.from, o.to);

    // The bare window goes through the same start-up and the same wait as the program's window, so
    // the difference between the two is what the program adds.
    if (o.mode == QLatin1String("start-bare") || o.mode == QLatin1String("mem-bare")) {
        QMainWindow window;
        const bool ok = showAndWait(window);
        result("exposed_ns", static_cast<double>(monotonicNs()));
        result("ok", ok);
        result("vmhwm_kb", static_cast<double>(vmKb("VmHWM")));
        std::fflush(stdout);
        // Ends without running destructors, so taking the window down costs no time and cannot
        // disturb the figures already printed.
        _exit(0);
    }

    // Dialogs and password are declared before the window that is given them, so they are
    // destroyed after it.
    BenchDialogs dialogs;
    FixedPassword password;
    app::TForm_Glavn window(dialogs, password, fixedClock);
    result("constructed_ns", static_cast<double>(monotonicNs()));
    const bool shown = showAndWait(window);
    result("exposed_ns", static_cast<double>(monotonicNs()));
    if (!shown)
        note(QStringLiteral("the window was not exposed and painted within 20 s"));

    if (o.mode == QLatin1String("start-ours")) {
        result("ok", shown);
        // Read before the idle pause, so the peak belongs to the start and not to the pages built
        // during that pause.
        result("vmhwm_kb", static_cast<double>(vmKb("VmHWM")));
        // What the pages cost once the closed window is up, before any press.
        const double cpu0 = threadCpuSeconds();
        idleAsAUserWould();
        // The difference counts only if the pages were finished within the half second; otherwise
        // -1 marks the figure as incomplete.
        result("pages_cpu_s", window.pagesBuilt() ? threadCpuSeconds() - cpu0 : -1);
        std::fflush(stdout);
        _exit(0);
    }

    // A user reads the closed window before pressing; the window builds its pages meanwhile.
    idleAsAUserWould();

    if (o.mode == QLatin1String("connect") || o.mode == QLatin1String("mem-ours")) {
        // The peak before connecting. Together with vmhwm_kb below it tells how much the opening
        // of the database added.
        result("window_kb", static_cast<double>(vmKb("VmHWM")));
        QElapsedTimer t;
        t.start();
        const bool ok = connectWindow(window, dialogs);
        // Taken before settle(), so handler_s is the press alone while connect_s also holds the
        // repaints after it.
        const double handler = seconds(t);
        settle();
        result("connect_s", seconds(t));
        result("handler_s", handler);
        result("ok", ok);
        result("rows_bak", window.Query_БАК->isOpen() ? window.Query_БАК->recordCount() : -1);
        result("vmhwm_kb", static_cast<double>(vmKb("VmHWM")));
        result("vmrss_kb", static_cast<double>(vmKb("VmRSS")));
        std::fflush(stdout);
        _exit(0);
    }

    // The remaining modes need an open database. A failure is reported as ok 0 with exit code 1,
    // and the notes with the reason have already been printed.
    if (!connectWindow(window, dialogs)) {
        result("ok", 0);
        return 1;
    }
    settle();

    if (o.mode == QLatin1String("filter")) {
        app::LabTablePageБАК& page = *window.БАК;
        const int ind = selectItem(page.indicatorPicker(), o.indicator);
        const int per = selectItem(page.personPicker(), o.person);
        if (ind < 0 || per < 0)
            note(QStringLiteral("indicator or person not in the pickers"));
        // The date range is set before the rounds, so the timed part is the handler with its
        // repaint only.
        page.findChild<QDateEdit*>(QStringLiteral("DateTimePickerБАК_с"))->setDate(o.from);
        page.toDate()->setDate(o.to);
        std::vector<double> totals, handlers;
        for (int r = 0; r < o.repeat; ++r) {
            // The error list grows over all rounds. Comparing its size tells whether this round
            // added something, so the boxes are printed only then.
            const qsizetype errorsBefore = dialogs.errors.size();
            QElapsedTimer t;
            t.start();
            app::runGuarded(dialogs, [&] { page.ComboBoxИмя_БАКChange(); });
            handlers.push_back(seconds(t));
            settle();
            totals.push_back(seconds(t));
            if (dialogs.errors.size() > errorsBefore)
                reportBoxes(dialogs);
        }
        result("filter_s", median(totals));
        result("handler_s", median(handlers));
        // The first round is reported apart from the median, as it may still have data to load
        // that later rounds find in memory.
        result("first_s", totals.front());
        result("rows", window.Query_БАК->isOpen() ? window.Query_БАК->recordCount() : -1);
        result("fields", window.Query_БАК->isOpen() ? window.Query_БАК->fieldCount() : -1);
        result("ok", dialogs.errors.isEmpty() && dialogs.warnings.isEmpty());
        if (!dialogs.warnings.isEmpty())
            note(QStringLiteral("warnings: ") + dialogs.warnings.join(QStringLiteral(" | ")));
        std::fflush(stdout);
        _exit(0);
    }

    if (o.mode == QLatin1String("chart"))
        return chartChild(window, dialogs, o);

    // An indicator option such as "A|B" arrives as two names. The last argument is a function and
    // not a list, so boxes shown during the entry are included whenever it is called.
    if (o.mode == QLatin1String("form"))
        return formEntryChild(window, o.person, o.indicator.split(QLatin1Char('|')), o.repeat, o.from, settle,
                              [&] { return dialogs.errors + dialogs.warnings; });

    if (o.mode == QLatin1String("labsheet"))
        return labSheetChild(window, o.repeat, o.dir, settle);

    if (o.mode == QLatin1String("reminders"))
        return remindersPaneChild(window, o.repeat, settle, [&] { return dialogs.plains; });

    if (o.mode == QLatin1String("zerofill")) {
        const QString table = QStringLiteral("Таб_БАК");
        // Counted before the timer starts, as the scan goes through the whole table. The mode runs
        // once whatever the repeat option says, because the press changes the data and a second
        // one would meet another table.
        const long long before = emptyCells(window.Connection, table);
        QElapsedTimer t;
        t.start();
        app::runGuarded(dialogs, [&] { window.ДозапБАКClick(); });
        settle();
        result("zerofill_s", seconds(t));
        result("empty_before", static_cast<double>(before));
        result("empty_after", static_cast<double>(emptyCells(window.Connection, table)));
        result("ok", dialogs.errors.isEmpty());
        reportBoxes(dialogs);
        std::fflush(stdout);
        // Returns instead of calling _exit, so the window and the connection it holds are
        // destroyed in the normal way.
        return 0;
    }

    if (o.mode == QLatin1String("backup")) {
        // Both paths start from the working directory, which runChild has set to the data folder.
        const QString source = QDir::current().filePath(QStringLiteral("DB_Velentor.mdb"));
        const QString destination = QDir::current().filePath(QStringLiteral("Копия файла БД/DB_Velentor.mdb"));
        std::vector<double> times, cpu;
        bool ok = true;
        for (int r = 0; r < o.repeat; ++r) {
            // Without this the size check below could be met by the copy of an earlier round.
            QFile::remove(destination);
            // Cleared so that the first warning in the list is the one of this round; the check
            // below looks at that entry only.
            dialogs.warnings.clear();
            QElapsedTimer t;
            t.start();
            const double cpu0 = threadCpuSeconds();
            app::runGuarded(dialogs, [&] { window.СохранитькопиюфайлаБДClick(); });
            settle();
            times.push_back(seconds(t));
            cpu.push_back(threadCpuSeconds() - cpu0);
            // A round counts as copied when the sizes agree and the first box begins with the
            // success text. The contents are not compared.
            const bool copied = QFileInfo(destination).size() == QFileInfo(source).size() &&
                                dialogs.warnings.value(0).startsWith(QStringLiteral("Копия файла базы"));
            if (!copied) {
                ok = false;
                note(QStringLiteral("backup did not complete: ") + dialogs.warnings.join(QStringLiteral(" | ")));
            }
        }
        // Breakdown: the same block copy without the window (no progress bar, no repaints), and one block with
        // a plain read/write loop without the sync, as cp does it.
        std::vector<double> core;
        const QString plain = QDir::current().filePath(QStringLiteral("core-copy.mdb"));
        for (int r = 0; r < o.repeat; ++r) {
            QFile::remove(plain);
            QElapsedTimer t;
            t.start();
            // The null callback means no progress is reported, which leaves the bare cost of the
            // copy.
            exports::copyFileWithProgress(source, plain, nullptr);
            core.push_back(seconds(t));
        }
        std::vector<double> withBar;
        // Shown and raised outside the timing, so that the bar's updates are those of a visible
        // widget.
        window.ProgressBar1->show();
        window.ProgressBar1->raise();
        for (int r = 0; r < o.repeat; ++r) {
            QFile::remove(plain);
            QElapsedTimer t;
            t.start();
            window.CopyFileWithProgressBar1(source, plain);
            withBar.push_back(seconds(t));
        }
        window.ProgressBar1->hide();
        std::vector<double> barSteps;
        {
            // The bar alone: one setValue per block of the copy, nothing copied.
            const int blocks = static_cast<int>(QFileInfo(source).size() / exports::backupBlockSize) + 1;
            window.ProgressBar1->show();
            window.ProgressBar1->setRange(0, blocks);
            QElapsedTimer t;
            t.start();
            for (int b = 0; b <= blocks; ++b)
                window.ProgressBar1->setValue(b);
            barSteps.push_back(seconds(t));
            window.ProgressBar1->hide();
        }
        // The value is the time of the whole sweep over the range, not of a single setValue call.
        result("bar_setvalue_per_block_s", median(barSteps));
        {
            // The spec'd block size without the sync: what the sync itself costs.
            std::vector<double> noSync;
            for (int r = 0; r < o.repeat; ++r) {
                QFile::remove(plain);
                QElapsedTimer t;
                t.start();
                QFile in(source), out(plain);
                // Unbuffered on both sides, so every block goes straight to the system and Qt's
                // own buffer does not change the block size.
                if (in.open(QIODevice::ReadOnly | QIODevice::Unbuffered) &&
                    out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                    std::vector<char> block(static_cast<std::size_t>(exports::backupBlockSize));
                    qint64 n = 0;
                    while ((n = in.read(block.data(), exports::backupBlockSize)) > 0)
                        out.write(block.data(), n);
                }
                out.close();
                noSync.push_back(seconds(t));
            }
            QFile::remove(plain);
            result("blocks_nosync_s", median(noSync));
        }
        QFile::remove(plain);
        std::vector<double> repaints;
        for (int r = 0; r < o.repeat; ++r) {
            QElapsedTimer t;
            t.start();
            // repaint() paints before it returns, unlike update(), so no event loop is needed
            // within the timing.
            window.repaint();
            repaints.push_back(seconds(t));
        }
        result("window_repaint_s", median(repaints));
        result("core_s", median(core));
        result("copy_with_bar_s", median(withBar));
        result("backup_s", median(times));
        result("backup_cpu_s", median(cpu));
        result("bytes", static_cast<double>(QFileInfo(source).size()));
        // One failed round is enough to make the whole mode not ok, even if the other rounds
        // copied well.
        result("ok", ok && dialogs.errors.isEmpty());
        reportBoxes(dialogs);
        std::fflush(stdout);
        _exit(0);
    }

    note(QStringLiteral("unknown mode ") + o.mode);
    return 2;
}

} // namespace

// Sets up the process and runs the mode. The exit code is 1 when connecting failed, 2 for a folder
// that cannot be entered or an unknown mode, and 3 when an exception got out.
int runChild(int argc, char* argv[])
{
    // The clock is read before anything else and printed later, so parsing and output do not shift
    // the mark from which the start is counted.
    const long long mainNs = monotonicNs();
    const Options o = parse(argc, argv);
    result("main_ns", static_cast<double>(mainNs));
    // The window takes its data folder from the working directory when it is made.
    if (!o.dir.isEmpty() && !QDir::setCurrent(o.dir)) {
        note(QStringLiteral("cannot enter ") + o.dir);
        return 2;
    }
    // The platform must be set before the application object is made, as its constructor loads the
    // platform plugin. The other two are set here as well, so that they are in place before any
    // window exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELENTOR_NO_KEYRING", "1");
    qputenv("VELENTOR_NO_OPEN", "1");
    QApplication application(argc, argv);
    try {
        return childMain(o, mainNs);
    } catch (const std::exception& e) {
        note(QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
        return 3;
    }
}

} // namespace velentor::bench
