#include "formentry.h"

#include "children.h"
#include "datagen.h"
#include "process.h"
#include "runner.h"

#include "analysis/examinationstore.h"
#include "app/examinationform.h"
#include "app/pages/labkindpages.h"
#include "app/tform_glavn.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/standardschema.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace velentor::bench {

namespace {

// The days after the generated records: one new examination a save, none there before it (a child saves through
// the form on its first `repeat` days and writes directly on the next `repeat`).
QDate entryDate(int run)
{
    return QDate(2026, 1, 2).addDays(run);
}

QString valueOf(int k)
{
    return QStringLiteral("%1,%2").arg(3 + k % 5).arg(k % 10);
}

// Notes the paints of the form: any, and when the last one of the frames painted before the form was ready ended.
class FormPaintWatch : public QObject
{
public:
    explicit FormPaintWatch(const QElapsedTimer& clock) : m_clock(clock) {}
    bool painted = false;
    double beforeReady = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* form = qobject_cast<app::ExaminationForm*>(static_cast<QWidget*>(watched)->window());
        if (!form)
            return false;
        painted = true;
        if (!form->isReady())
            beforeReady = seconds(m_clock);
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

app::ExaminationForm* shownForm(app::TForm_Glavn& window)
{
    for (app::ExaminationForm* f : window.findChildren<app::ExaminationForm*>())
        if (f->isVisible())
            return f;
    return nullptr;
}

// How long the form took to be on screen and painted, and to be ready (the person's examinations read and their
// panel listed first, repainted); -1 when it was not.
struct Opening
{
    double shown = -1;
    double ready = -1;
};

// Presses the page's button and waits until the form is on screen and painted, then until it is ready.
Opening openForm(app::TForm_Glavn& window, app::LabTablePage& page)
{
    Opening o;
    QElapsedTimer t;
    FormPaintWatch watch(t);
    qApp->installEventFilter(&watch);
    t.start();
    page.newExaminationButton()->click();
    app::ExaminationForm* form = shownForm(window);
    while (form && !(form->windowHandle() && form->windowHandle()->isExposed() && watch.painted) && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (form && !form->isReady() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (form && form->isReady() && watch.painted) {
        // What the reading changed is painted before the user sees it.
        watch.painted = false;
        form->update();
        while (!watch.painted && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        o.ready = seconds(t);
        // Shown: the first frame's end, painted before the reading; a form ready at once was shown ready.
        o.shown = watch.beforeReady >= 0 ? watch.beforeReady : o.ready;
    }
    qApp->removeEventFilter(&watch);
    return o;
}

void closeForm(app::TForm_Glavn& window)
{
    if (app::ExaminationForm* f = shownForm(window))
        f->cancelButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int formEntryChild(app::TForm_Glavn& window, const QString& person, const QStringList& indicators, int repeat,
                   const QDate& firstDate, const std::function<void()>& settle,
                   const std::function<QStringList()>& errors)
{
    app::LabTablePageБАК& page = *window.БАК;
    window.Закладки_Главные->setCurrentWidget(window.Кровь);
    window.Закладки->setCurrentWidget(window.Таблицы);
    window.ЗакладкиТаблиц->setCurrentWidget(&page);
    settle();
    {
        const QSignalBlocker blocker(page.personPicker());
        page.personPicker()->setCurrentIndex(page.personPicker()->findText(person));
    }
    bool ok = page.personPicker()->currentIndex() >= 0;

    // The whole table in view, as after connecting: the form opens complete.
    std::vector<double> whole;
    for (int r = 0; r < repeat && ok; ++r) {
        const Opening o = openForm(window, page);
        ok = o.ready >= 0;
        whole.push_back(o.ready);
        closeForm(window);
        settle();
    }
    // The person's indicator view: the form reads the person's examinations from the file.
    {
        const QSignalBlocker blocker(page.indicatorPicker());
        page.indicatorPicker()->setCurrentIndex(page.indicatorPicker()->findText(indicators.value(0)));
    }
    page.ComboBoxИмя_БАКChange();
    settle();
    std::vector<double> scanShown, scanReady;
    for (int r = 0; r < repeat && ok; ++r) {
        const Opening o = openForm(window, page);
        ok = o.shown >= 0 && o.ready >= 0;
        scanShown.push_back(o.shown);
        scanReady.push_back(o.ready);
        closeForm(window);
        settle();
    }

    // Saving: from the press of «Сохранить» until the page has shown the new row.
    std::vector<double> saves;
    for (int r = 0; r < repeat && ok; ++r) {
        ok = openForm(window, page).ready >= 0;
        app::ExaminationForm* form = shownForm(window);
        if (!ok || !form)
            break;
        form->dateField()->setText(firstDate.addDays(r).toString(QStringLiteral("dd.MM.yyyy")));
        for (int k = 0; k < indicators.size(); ++k)
            if (QLineEdit* field = form->valueField(indicators.at(k)))
                field->setText(valueOf(k));
        QElapsedTimer t;
        t.start();
        form->saveButton()->click();
        settle();
        saves.push_back(seconds(t));
        // Closed, and the page's current row is the new examination.
        ok = shownForm(window) == nullptr &&
             window.Query_БАК->fieldByName(QStringLiteral("Дата")).asDateTime().date() == firstDate.addDays(r);
    }
    // The two parts of a save, for the notes: the write alone, and the page's filter and chart alone.
    std::vector<double> writes, filters;
    for (int r = 0; r < repeat && ok; ++r) {
        analysis::Examination e{
            QStringLiteral("Таб_БАК"), person, firstDate.addDays(repeat + r), QStringLiteral("м"), {}};
        for (int k = 0; k < indicators.size(); ++k)
            e.values.append({indicators.at(k), 3.5 + k});
        QElapsedTimer t;
        t.start();
        analysis::writeNewExamination(window.Connection, e);
        writes.push_back(seconds(t));
        t.restart();
        page.ComboBoxИмя_БАКChange();
        settle();
        filters.push_back(seconds(t));
    }
    if (!writes.empty()) {
        result("write_s", median(writes));
        result("filter_s", median(filters));
    }
    for (const QString& e : errors())
        note(QStringLiteral("box: ") + e);
    if (!whole.empty())
        result("open_whole_s", median(whole));
    if (!scanShown.empty()) {
        result("open_scan_shown_s", median(scanShown));
        result("open_scan_ready_s", median(scanReady));
    }
    if (!saves.empty())
        result("save_show_s", median(saves));
    result("rows_after", window.Query_БАК->recordCount());
    result("ok", ok && errors().isEmpty());
    std::fflush(stdout);
    _exit(0);
}

void itemForm(const Settings& s, const QString& stress)
{
    const QString source = QDir(stress).filePath(QStringLiteral("DB_Velentor.mdb"));
    const QString oursFolder = QDir(s.data).filePath(QStringLiteral("work/form-ours"));
    const QString shellDb = QDir(s.data).filePath(QStringLiteral("work/form-shell/DB_Velentor.mdb"));
    const QString person = persons().at(0).name;
    const QString sex = persons().at(0).sex;
    const QStringList indicators = store::standardschema::indicators(QStringLiteral("Таб_БАК")).mid(0, 20);
    const QString item = QStringLiteral("10 examination form, stress Таб_БАК");
    if (!copyFresh(source, QDir(oursFolder).filePath(QStringLiteral("DB_Velentor.mdb"))) ||
        !copyFresh(source, shellDb)) {
        failedRow(item + QStringLiteral(": open"), QStringLiteral("< 100 ms"));
        return failedRow(item + QStringLiteral(": save and show"), QStringLiteral("< 300 ms"));
    }
    // The same row the form writes, as one bare INSERT.
    QStringList columns = {QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Пол")};
    QStringList values = {QStringLiteral("'%1'").arg(person), QString(), QStringLiteral("'%1'").arg(sex)};
    for (int k = 0; k < indicators.size(); ++k) {
        columns << store::quoteIdentifier(indicators.at(k));
        values << valueOf(k).replace(QLatin1Char(','), QLatin1Char('.'));
    }
    const int repeat = 3;
    std::vector<double> whole, scanShown, scanReady, saves, writes, filters, insert;
    for (int r = 0; r < s.runs; ++r) {
        const auto f = child(s, QStringLiteral("form"),
                             {QStringLiteral("form"), QStringLiteral("--dir"), oursFolder, QStringLiteral("--repeat"),
                              QString::number(repeat), QStringLiteral("--person"), person,
                              QStringLiteral("--indicator"), indicators.join(QLatin1Char('|')),
                              QStringLiteral("--from"), entryDate(2 * r * repeat).toString(Qt::ISODate)});
        if (f && f->count("save_show_s") && f->at("ok") != 0) {
            whole.push_back(f->at("open_whole_s"));
            scanShown.push_back(f->at("open_scan_shown_s"));
            scanReady.push_back(f->at("open_scan_ready_s"));
            saves.push_back(f->at("save_show_s"));
            if (f->count("write_s")) {
                writes.push_back(f->at("write_s"));
                filters.push_back(f->at("filter_s"));
            }
        }
        QString body;
        for (int i = 0; i < repeat; ++i) {
            values[1] = QString::number(store::dayserial::fromDate(entryDate(2 * r * repeat + i)));
            body += QStringLiteral("INSERT INTO Таб_БАК (%1) VALUES (%2);\n")
                        .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
        }
        const std::vector<double> times =
            timerLines(shell(s, QStringLiteral("form"), shellDb, keyed(body, true), false));
        if (!times.empty())
            insert.push_back(std::max(median(times), 0.0005)); // the shell's timer counts whole milliseconds
    }
    if (whole.empty() || insert.empty()) {
        failedRow(item + QStringLiteral(": open"), QStringLiteral("< 100 ms"));
        return failedRow(item + QStringLiteral(": save and show"), QStringLiteral("< 300 ms"));
    }
    const QString limit = timeText(median(insert)) + QStringLiteral(" bare INSERT in shell");
    // The form is open when it is on screen and takes keys: at once with the whole table in view, else before the
    // person's examinations are read (the next note says when they are).
    const double open = std::max(median(whole), median(scanShown));
    addRow({item + QStringLiteral(": open"), timeText(open), limit, open / median(insert), QStringLiteral("< 100 ms"),
            open < 0.1});
    addRow({item + QStringLiteral(": save and show"), timeText(median(saves)), limit, median(saves) / median(insert),
            QStringLiteral("< 300 ms"), median(saves) < 0.3});
    g_notes << QStringLiteral("10 form: «%1», %2 values; open with the whole table in view %3 (complete); after the "
                              "person's indicator view shown %4, complete %5 (the person's examinations read from the "
                              "file after the first paint); save = check, one-transaction write, the page's filter "
                              "and chart, repaint")
                   .arg(person)
                   .arg(indicators.size())
                   .arg(timeText(median(whole)), timeText(median(scanShown)), timeText(median(scanReady)));
    if (!writes.empty())
        g_notes << QStringLiteral("10 form: a save's parts alone: the one-transaction write %1, the page's filter and "
                                  "chart with repaint %2")
                       .arg(timeText(median(writes)), timeText(median(filters)));
}

} // namespace velentor::bench
