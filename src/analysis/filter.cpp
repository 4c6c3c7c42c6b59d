// The analysis filters (laboratory kinds and densitometry), the indicator chart, the reference values and band.
#include "analysisviews.h"

#include "app/datagrid.h"
#include "app/dialogservice.h"
#include "app/guard.h"
#include "charts.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/textformat.h"

#include <QAction>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>

namespace velentor::analysis {

namespace {

const QString kDate = QStringLiteral("Дата");
const QString kSex = QStringLiteral("Пол");

struct DayRange
{
    int from = 0;
    int to = 0;
};

// Whole days of the two editors; a to-date before the from-date is refused and nothing changes.
DayRange checkedDays(app::DialogService& dialogs, const QDateEdit* fromDate, const QDateEdit* toDate)
{
    const DayRange days{store::dayserial::wholeDay(store::dayserial::fromDate(fromDate->date())),
                        store::dayserial::wholeDay(store::dayserial::fromDate(toDate->date()))};
    if (days.to < days.from) {
        dialogs.warning(QStringLiteral("Не бывает чтобы \"с\" было меньше \"до\" !"));
        app::abortSilently();
    }
    return days;
}

// Refresh pressed before any person was picked: there is no name to filter by.
QString pickedPerson(app::DialogService& dialogs, const QComboBox* personPicker)
{
    if (personPicker->currentIndex() < 0) {
        dialogs.warning(QStringLiteral("Выберите имя в списке \"По имени:\"."));
        app::abortSilently();
    }
    return personPicker->currentText();
}

// The picked name matches as a prefix; its own '%', '_' and '\' are taken literally.
QString prefixPattern(const QString& name)
{
    QString escaped;
    escaped.reserve(name.size() + 1);
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped + QLatin1Char('%');
}

// A picked indicator enters SQL only as one of the table's real column names, quoted.
QString admittedColumn(store::Connection& connection, const QString& table, const QString& column)
{
    for (const store::ColumnInfo& c : connection.columns(table))
        if (c.name == column)
            return store::quoteIdentifier(c.name);
    throw store::StoreError(QStringLiteral("В таблице «%1» нет столбца «%2».").arg(table, column));
}

void openFiltered(store::Query& query, const QString& selectList, const QString& table, const QString& person,
                  const DayRange& days)
{
    query.close();
    query.clearSql();
    query.addSql(QStringLiteral("SELECT %1 FROM %2 WHERE Имя LIKE :name ESCAPE '\\' AND Дата BETWEEN :from AND :to "
                                "ORDER BY Дата")
                     .arg(selectList, store::quoteIdentifier(table)));
    query.bindValue(QStringLiteral("name"), prefixPattern(person));
    query.bindValue(QStringLiteral("from"), static_cast<double>(days.from));
    query.bindValue(QStringLiteral("to"), static_cast<double>(days.to));
    query.open();
}

void reopenWhole(store::Query& query, const QString& sql)
{
    query.close();
    query.clearSql();
    query.addSql(sql);
    query.open();
}

void writeCount(QLabel* label, const store::Query& query)
{
    label->setText(QStringLiteral("Всего записей: ") + QString::number(query.recordCount()));
}

// Every column of the person's rows within the dates, counted, with the grids laid out for whole tables.
void openPersonView(const Window& window, store::Query& query, const QString& table, QLabel* countLabel,
                    const QString& person, const DayRange& days)
{
    openFiltered(query, QStringLiteral("*"), table, person, days);
    writeCount(countLabel, query);
    window.layoutTables();
}

QString pickedIndicator(const QComboBox* picker)
{
    return picker->currentIndex() < 0 ? QString() : picker->currentText();
}

// One point per row whose value is not 0 (an empty cell reads 0), in row order; the last row stays current.
void chartRows(store::Query& query, const QString& indicator, QLineSeries* series)
{
    const store::Query::RowWalk walk(query);
    QList<QPointF> points;
    const int n = query.recordCount();
    for (int r = 1; r <= n; ++r) {
        query.setRecNo(r);
        const double value = query.fieldByName(indicator).asFloat();
        const double serial = query.fieldByName(kDate).asDaySerial();
        if (value != 0 && store::dayserial::isValid(serial)) // a row with an invalid date has no place on the axis
            points.append(chartPoint(serial, value));
        query.next();
    }
    // One replace instead of a redraw per appended point.
    series->replace(points);
}

// Fits the axes to whatever the chart then holds, also when a step failed half-way.
struct RescaleOnExit
{
    QChartView* chart;
    ~RescaleOnExit() { rescaleAxes(chart); }
};

QString lookupOne(const Window& window, const LabKind& kind, store::Query& lookup, const QString& indicator,
                  const QString& rowLabel)
{
    const QString column = admittedColumn(window.connection, kind.referenceTable, indicator);
    lookup.close();
    lookup.clearSql();
    lookup.addSql(QStringLiteral("SELECT Пол, %1 FROM %2 WHERE Пол = :label")
                      .arg(column, store::quoteIdentifier(kind.referenceTable)));
    lookup.bindValue(QStringLiteral("label"), rowLabel);
    lookup.open();
    if (lookup.recordCount() == 0)
        return {};
    lookup.first();
    return lookup.field(1).asString();
}

} // namespace

void lookupReferenceValues(const Window& window, LabKind& kind, store::Query& lookup, const QString& indicator)
{
    store::Query& q = *kind.query;
    const QString sex = q.recordCount() == 0 ? QString() : q.fieldByName(kSex).asString();
    QString prefix;
    if (sex == QStringLiteral("ж"))
        prefix = QStringLiteral("Ж");
    else if (sex == QStringLiteral("м"))
        prefix = QStringLiteral("М");
    else
        return;
    // Only admitted columns reach SQL; checking before the first box keeps both boxes as they were on failure.
    admittedColumn(window.connection, kind.referenceTable, indicator);
    kind.minBox->setText(lookupOne(window, kind, lookup, indicator, prefix + QStringLiteral("min")));
    kind.maxBox->setText(lookupOne(window, kind, lookup, indicator, prefix + QStringLiteral("max")));
}

void runFilterAndChart(const Window& window, LabKind& kind, store::Query& lookup)
{
    const DayRange days = checkedDays(window.dialogs, kind.fromDate, kind.toDate);
    const QString person = pickedPerson(window.dialogs, kind.personPicker);
    const QString indicator = pickedIndicator(kind.indicatorPicker);
    store::Query& q = *kind.query;

    if (indicator.isEmpty()) {
        openPersonView(window, q, kind.table, kind.countLabel, person, days);
    } else {
        const QString column = admittedColumn(window.connection, kind.table, indicator);
        openFiltered(q, QStringLiteral("Дата, Пол, ") + column, kind.table, person, days);
        for (int c = 0; c < kind.wideLeadingColumns; ++c)
            kind.grid->setColumnWidthChecked(c, 180);

        kind.seriesMax->clear();
        kind.seriesMin->clear();
        kind.series->clear();
        setChartTitle(kind.chart, QStringLiteral("График анализа: ") + indicator + QStringLiteral(" от ") + person);
        {
            RescaleOnExit rescale{kind.chart};
            chartRows(q, indicator, kind.series);
        }
        lookupReferenceValues(window, kind, lookup, indicator);
        writeCount(kind.countLabel, q);
    }

    kind.chart->show();
    kind.pictureItem->setVisible(true);
    kind.exportItem->setVisible(true);
}

void resetFilter(const Window& window, LabKind& kind)
{
    reopenWhole(*kind.query, kind.fullSql);
    writeCount(kind.countLabel, *kind.query);
    window.layoutTables();
}

void showReferenceBand(LabKind& kind)
{
    store::Query& q = *kind.query;
    kind.seriesMax->clear();
    kind.seriesMin->clear();
    RescaleOnExit rescale{kind.chart};
    const auto addEnds = [&](QLineSeries* line, const QLineEdit* box) {
        q.setRecNo(1);
        addPoint(line, q.fieldByName(kDate).asDateTime(), store::textformat::parseNumber(box->text()));
        q.last();
        addPoint(line, q.fieldByName(kDate).asDateTime(), store::textformat::parseNumber(box->text()));
    };
    addEnds(kind.seriesMax, kind.maxBox);
    addEnds(kind.seriesMin, kind.minBox);
}

void runDensitometryFilter(const Window& window, DensitometryKind& kind)
{
    const DayRange days = checkedDays(window.dialogs, kind.fromDate, kind.toDate);
    const QString person = pickedPerson(window.dialogs, kind.personPicker);
    const QString indicator = pickedIndicator(kind.indicatorPicker);
    store::Query& q = *kind.query;

    if (indicator.isEmpty()) {
        openPersonView(window, q, kind.table, kind.countLabel, person, days);
    } else {
        const QString column = admittedColumn(window.connection, kind.table, indicator);
        openFiltered(q, QStringLiteral("Дата, ") + column, kind.table, person, days);
        kind.grid->setColumnWidthChecked(0, 250);
        kind.grid->setColumnWidthChecked(1, 250);

        RescaleOnExit rescale{kind.chart};
        kind.series->clear();
        setChartTitle(kind.chart,
                      QStringLiteral("График денситометрии: ") + indicator + QStringLiteral(" от ") + person);
        chartRows(q, indicator, kind.series);
        kind.norm->clear();
        kind.osteopenia->clear();
        kind.osteoporosis->clear();
        // The classification lines span the result's dates, latest first; with no rows there is nothing to span.
        if (store::schema::isTScoreColumn(indicator) && q.recordCount() > 0) {
            const auto addLines = [&] {
                const QDateTime x = q.fieldByName(kDate).asDateTime();
                addPoint(kind.norm, x, 2.5);
                addPoint(kind.osteopenia, x, -1.0);
                addPoint(kind.osteoporosis, x, -2.5);
            };
            addLines();
            q.setRecNo(1);
            addLines();
        }
        writeCount(kind.countLabel, q);
    }
    kind.chart->show();
}

void resetFilter(const Window& window, DensitometryKind& kind)
{
    reopenWhole(*kind.query, kind.fullSql);
    writeCount(kind.countLabel, *kind.query);
    window.layoutTables();
}

} // namespace velentor::analysis
