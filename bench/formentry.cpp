#include "formentry.h"

#include "children.h"
#include "datagen.h"
#include "process.h"
#include "runner.h"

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

// The days after the generated records: one new examination a save, none there before it.
QDate entryDate(int run)
{
    return QDate(2026, 1, 2).addDays(run);
}

QString valueOf(int k)
{
    return QStringLiteral("%1,%2").arg(3 + k % 5).arg(k % 10);
}

// Notes any paint of the form.
class FormPaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            qobject_cast<app::ExaminationForm*>(static_cast<QWidget*>(watched)->window()))
            painted = true;
        return false;
    }
};

app::ExaminationForm* shownForm(app::TForm_Glavn& window)
{
    for (app::ExaminationForm* f : window.findChildren<app::ExaminationForm*>())
        if (f->isVisible())
            return f;
    return nullptr;
}

// Presses the page's button and waits until the form is on screen and painted; the time it took, or -1.
double openForm(app::TForm_Glavn& window, app::LabTablePage& page)
{
    FormPaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    page.newExaminationButton()->click();
    app::ExaminationForm* form = shownForm(window);
    while (form && !(form->windowHandle() && form->windowHandle()->isExposed() && watch.painted) && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double took = seconds(t);
    qApp->removeEventFilter(&watch);
    return form && watch.painted ? took : -1;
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

    // The whole table in view, as after connecting.
    std::vector<double> whole;
    for (int r = 0; r < repeat && ok; ++r) {
        const double t = openForm(window, page);
        ok = t >= 0;
        whole.push_back(t);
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
    std::vector<double> scan;
    for (int r = 0; r < repeat && ok; ++r) {
        const double t = openForm(window, page);
        ok = t >= 0;
        scan.push_back(t);
        closeForm(window);
        settle();
    }

    // Saving: from the press of «Сохранить» until the page has shown the new row.
    std::vector<double> saves;
    const int rowsBefore = window.Query_БАК->recordCount();
    for (int r = 0; r < repeat && ok; ++r) {
        ok = openForm(window, page) >= 0;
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
        ok = shownForm(window) == nullptr && window.Query_БАК->recordCount() == rowsBefore + r + 1;
    }
    for (const QString& e : errors())
        note(QStringLiteral("box: ") + e);
    if (!whole.empty())
        result("open_whole_s", median(whole));
    if (!scan.empty())
        result("open_scan_s", median(scan));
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
    std::vector<double> whole, scan, saves, insert;
    for (int r = 0; r < s.runs; ++r) {
        const auto f = child(s, QStringLiteral("form"),
                             {QStringLiteral("form"), QStringLiteral("--dir"), oursFolder, QStringLiteral("--repeat"),
                              QString::number(repeat), QStringLiteral("--person"), person,
                              QStringLiteral("--indicator"), indicators.join(QLatin1Char('|')),
                              QStringLiteral("--from"), entryDate(r * repeat).toString(Qt::ISODate)});
        if (f && f->count("save_show_s") && f->at("ok") != 0) {
            whole.push_back(f->at("open_whole_s"));
            scan.push_back(f->at("open_scan_s"));
            saves.push_back(f->at("save_show_s"));
        }
        QString body;
        for (int i = 0; i < repeat; ++i) {
            values[1] = QString::number(store::dayserial::fromDate(entryDate(r * repeat + i)));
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
    const double open = std::max(median(whole), median(scan));
    addRow({item + QStringLiteral(": open"), timeText(open), limit, open / median(insert), QStringLiteral("< 100 ms"),
            open < 0.1});
    addRow({item + QStringLiteral(": save and show"), timeText(median(saves)), limit, median(saves) / median(insert),
            QStringLiteral("< 300 ms"), median(saves) < 0.3});
    g_notes << QStringLiteral("10 form: «%1», %2 values; open with the whole table in view %3, after the person's "
                              "indicator view (the file scanned) %4; save = check, one-transaction write, the page's "
                              "filter and chart, repaint")
                   .arg(person)
                   .arg(indicators.size())
                   .arg(timeText(median(whole)), timeText(median(scan)));
}

} // namespace velentor::bench
