// The charts as drawn: margins at the ends of the date axis, ticks on the days they name, labels whole inside the
// plot and numbers with a decimal comma.
#include "../analysis/analysistestsupport.h"

#include "app/charts.h"
#include "store/textformat.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QRegularExpression>

namespace {

using velentor::testing::AnalysisFixture;

constexpr qint64 kDay = 24LL * 3600 * 1000;

class Charts : public AnalysisFixture
{
protected:
    void showTab(QWidget* page)
    {
        QList<std::pair<QTabWidget*, QWidget*>> path;
        for (QWidget* c = page; c && c->parentWidget(); c = c->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(c->parentWidget()))
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                    path.prepend({tabs, c});
        for (const auto& [tabs, p] : path)
            tabs->setCurrentWidget(p);
        QCoreApplication::processEvents();
    }

    // The БАК chart of one person's values on the given days.
    QChartView* labChart(const QList<std::pair<QDate, double>>& values)
    {
        if (QFile::exists(databasePath()))
            db().exec(QStringLiteral("DELETE FROM Таб_БАК"));
        else
            createDatabase();
        const QString indicator = indicators(QStringLiteral("Таб_БАК")).first();
        QList<Row> rows;
        for (const auto& [date, value] : values)
            rows.append({QStringLiteral("Мария"),
                         day(date.year(), date.month(), date.day()),
                         QStringLiteral("ж"),
                         {{indicator, value}}});
        addRows(QStringLiteral("Таб_БАК"), rows);
        auto& w = connectWindow();
        window->resize(1280, 720);
        showTab(w.ГрафБАК);
        w.DateTimePickerБАК_с->setDate(QDate(2000, 1, 1));
        pickIndicator(w.ComboBoxАнализ_БАК, indicator);
        pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Мария"));
        QCoreApplication::processEvents();
        return w.ГрафикБАК;
    }

    static QDateTimeAxis* dateAxis(QChartView* view)
    {
        return qobject_cast<QDateTimeAxis*>(view->chart()->axes(Qt::Horizontal).first());
    }

    // The moments of the date axis's ticks, evenly spread from its start to its end as the axis draws them.
    static QList<QDateTime> ticks(QChartView* view)
    {
        QDateTimeAxis* axis = dateAxis(view);
        const qint64 from = axis->min().toMSecsSinceEpoch(), to = axis->max().toMSecsSinceEpoch();
        QList<QDateTime> out;
        for (int i = 0; i < axis->tickCount(); ++i)
            out << QDateTime::fromMSecsSinceEpoch(from + (to - from) * i / (axis->tickCount() - 1));
        return out;
    }

    // Every point label of every line of the chart lies whole inside the plot (where Qt draws it: centred over
    // its point, its baseline just above the point's marker).
    static void expectLabelsInsidePlot(QChartView* view)
    {
        QChart* chart = view->chart();
        const QRectF plot = chart->plotArea();
        ASSERT_GT(plot.width(), 100);
        for (QAbstractSeries* s : chart->series()) {
            auto* line = qobject_cast<QLineSeries*>(s);
            if (!line || !line->pointLabelsVisible())
                continue;
            const QFontMetricsF metrics(line->pointLabelsFont());
            for (const QPointF& p : line->points()) {
                const QString text = velentor::store::textformat::locale().toString(p.y(), 'g', 6);
                const QPointF at = chart->mapToPosition(p, line);
                const qreal width = metrics.horizontalAdvance(text);
                const QRectF label(at.x() - width / 2, at.y() - line->markerSize() / 2 - 2 - metrics.ascent(), width,
                                   metrics.height());
                EXPECT_TRUE(plot.contains(label))
                    << line->objectName().toStdString() << " label " << text.toStdString() << " at " << label.x() << ","
                    << label.y() << " " << label.width() << "x" << label.height() << ", plot " << plot.x() << ","
                    << plot.y() << " " << plot.width() << "x" << plot.height();
            }
        }
    }

    static QStringList axisTexts(QChartView* view)
    {
        QStringList out;
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                out << text->toPlainText();
        return out;
    }
};

TEST_F(Charts, TheDateAxisHasMarginsAndTicksOnTheDaysTheyName)
{
    struct Case
    {
        const char* what;
        QList<std::pair<QDate, double>> values;
    };
    const Case cases[] = {
        {"one point", {{QDate(2026, 12, 16), 5.4}}},
        {"two days", {{QDate(2026, 12, 15), 5.4}, {QDate(2026, 12, 16), 7.8}}},
        {"a few days", {{QDate(2026, 12, 10), 5.4}, {QDate(2026, 12, 12), 6.1}, {QDate(2026, 12, 16), 7.8}}},
        {"a month", {{QDate(2026, 11, 16), 5.4}, {QDate(2026, 12, 16), 7.8}}},
        {"years", {{QDate(2019, 3, 1), 5.4}, {QDate(2022, 8, 9), 6.1}, {QDate(2026, 12, 16), 7.8}}},
        {"long labels at the ends", {{QDate(2021, 3, 1), 1234.56}, {QDate(2026, 12, 16), 0.000123456}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QChartView* chart = labChart(c.values);
        const QList<QPointF> points =
            chart->chart()->findChild<QLineSeries*>(QStringLiteral("SeriesГрафБАК"))->points();
        ASSERT_EQ(points.size(), c.values.size());
        QDateTimeAxis* axis = dateAxis(chart);
        // At least a day before the first point and after the last one.
        EXPECT_LE(axis->min().toMSecsSinceEpoch(), points.first().x() - kDay);
        EXPECT_GE(axis->max().toMSecsSinceEpoch(), points.last().x() + kDay);
        const QList<QDateTime> at = ticks(chart);
        ASSERT_GE(at.size(), 3);
        QStringList names;
        for (const QDateTime& t : at) {
            EXPECT_EQ(t.time(), QTime(0, 0)) << t.toString(Qt::ISODate).toStdString();
            names << t.toString(axis->format());
        }
        EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << names.join(' ').toStdString();
        if (c.values.size() == 1) {
            EXPECT_TRUE(at.contains(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(points.first().x()))));
        }
        // The tick labels on screen are the ticks' dates.
        for (const QString& name : names)
            EXPECT_TRUE(axisTexts(chart).contains(name)) << name.toStdString();
        expectLabelsInsidePlot(chart);
    }
}

TEST_F(Charts, ValueAndBandLabelsStayWholeAndNumbersUseTheDecimalComma)
{
    QChartView* chart = labChart({{QDate(2026, 12, 14), 5.4}, {QDate(2026, 12, 15), 9.0}, {QDate(2026, 12, 16), 7.8}});
    auto& w = *view;
    w.БАКmax->setText(QStringLiteral("6,1"));
    w.БАКmin->setText(QStringLiteral("4,31"));
    w.ButtonВвестиДопЗначБАК->click();
    QCoreApplication::processEvents();
    expectLabelsInsidePlot(chart);

    // The value axis's labels: numbers with a comma, none with a point.
    const QRegularExpression withPoint(QStringLiteral("^-?\\d+\\.\\d+$")), withComma(QStringLiteral("^-?\\d+,\\d+$"));
    const QStringList texts = axisTexts(chart);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
        return withComma.match(t).hasMatch();
    })) << texts.join(' ').toStdString();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [&](const QString& t) {
        return withPoint.match(t).hasMatch();
    })) << texts.join(' ').toStdString();
    // The point labels are written by the chart in its own number form.
    EXPECT_TRUE(chart->chart()->localizeNumbers());
    EXPECT_EQ(chart->chart()->locale().toString(5.4, 'g', 6), QStringLiteral("5,4"));
}

TEST_F(Charts, TheDensitometryAndVolumeChartsKeepTheirEndsAndLabelsWhole)
{
    createDatabase();
    const QString tscore = QStringLiteral("Позв_L1_YA_Тпоказатель");
    addRows(QStringLiteral("Таб_Ден"), {{QStringLiteral("Вера"), day(2026, 12, 15), QString(), {{tscore, -1.3}}},
                                        {QStringLiteral("Вера"), day(2026, 12, 16), QString(), {{tscore, -2.7}}}});
    db().exec(QStringLiteral("INSERT INTO Таб_Новообразования (Где, Размеры, Объём, Дата) VALUES "
                             "('шея', '1x1', 2.5, %1), ('шея', '2x2', 10.25, %2)")
                  .arg(serial(2026, 12, 15))
                  .arg(serial(2026, 12, 16)));
    auto& w = connectWindow();
    window->resize(1280, 720);
    pickIndicator(w.ComboBoxПокзатель_Ден, tscore);
    pickPerson(w.ComboBoxИмя_Ден, QStringLiteral("Вера"));
    showTab(w.ГрафДен);
    {
        SCOPED_TRACE("densitometry");
        EXPECT_LE(dateAxis(w.ГрафДен)->min().toMSecsSinceEpoch(), x(day(2026, 12, 15)) - kDay);
        EXPECT_GE(dateAxis(w.ГрафДен)->max().toMSecsSinceEpoch(), x(day(2026, 12, 16)) + kDay);
        expectLabelsInsidePlot(w.ГрафДен);
    }
    w.EditНайтиНО->setText(QStringLiteral("шея"));
    w.НайтиНО->click();
    showTab(w.ГрафикНО);
    {
        SCOPED_TRACE("volume");
        EXPECT_LE(dateAxis(w.ГрафикНО)->min().toMSecsSinceEpoch(), x(day(2026, 12, 15)) - kDay);
        expectLabelsInsidePlot(w.ГрафикНО);
    }
}

TEST(DateAxisFit, TicksFallOnWholeDistinctDaysForAnySpan)
{
    const QDateTime start(QDate(2026, 12, 16), QTime(10, 30));
    for (const qint64 span : {0LL, kDay / 3, kDay, 3 * kDay, 13 * kDay, 400 * kDay, 40 * 365 * kDay}) {
        SCOPED_TRACE(span);
        const qreal minX = static_cast<qreal>(start.toMSecsSinceEpoch());
        const velentor::app::DateAxisFit fit = velentor::app::fitDateAxis(minX, minX + span, 1000, 30);
        EXPECT_LE(fit.from.toMSecsSinceEpoch(), minX - kDay);
        EXPECT_GE(fit.to.toMSecsSinceEpoch(), minX + span + kDay);
        ASSERT_GE(fit.tickCount, 3);
        EXPECT_LE(fit.tickCount, 6);
        const qint64 days = fit.from.date().daysTo(fit.to.date());
        EXPECT_EQ(days % (fit.tickCount - 1), 0);
        EXPECT_EQ(fit.from.time(), QTime(0, 0));
        EXPECT_EQ(fit.to.time(), QTime(0, 0));
        // Room for a 30-pixel label half beside each end point on a 1000-pixel plot.
        const qreal perPixel = static_cast<qreal>(fit.to.toMSecsSinceEpoch() - fit.from.toMSecsSinceEpoch()) / 1000;
        EXPECT_GE(minX - fit.from.toMSecsSinceEpoch(), 30 * perPixel);
        EXPECT_GE(fit.to.toMSecsSinceEpoch() - (minX + span), 30 * perPixel);
    }
}

} // namespace

namespace {

TEST_F(Charts, TheVolumeChartShowsEveryFindingWhenItsTabIsFirstOpened)
{
    createDatabase();
    db().exec(QStringLiteral("INSERT INTO Таб_Новообразования (Где, Размеры, Объём, Дата) VALUES "
                             "('шея', '1x1', 2.5, %1), ('печень', '', 0, %2), ('печень', '2x2', 10.25, %3)")
                  .arg(serial(2024, 1, 10))
                  .arg(serial(2024, 3, 10))
                  .arg(serial(2024, 6, 10)));
    auto& w = connectWindow();
    const int current = w.QueryНО->recNo();
    EXPECT_TRUE(w.ГрафикНО->isHidden());

    showTab(w.ГрафикНОиУ);
    EXPECT_TRUE(w.ГрафикНО->isVisible());
    EXPECT_EQ(w.ГрафикНО->chart()->title(), QStringLiteral("График: все новообразования и увеличения (объём)"));
    EXPECT_EQ(w.SeriesНО->points(), (QList<QPointF>{{x(day(2024, 1, 10)), 2.5}, {x(day(2024, 6, 10)), 10.25}}));
    // The journal's grid keeps its rows and its current row.
    EXPECT_EQ(w.QueryНО->recordCount(), 3);
    EXPECT_EQ(w.QueryНО->recNo(), current);
    EXPECT_TRUE(dialogs.texts().endsWith(QStringLiteral("Соединение установлено.")));

    // A search charts its findings; opening the tab again keeps them.
    w.Закладки_Главные->setCurrentWidget(w.Новообразования);
    w.EditНайтиНО->setText(QStringLiteral("шея"));
    w.НайтиНО->click();
    EXPECT_EQ(dialogs.texts().constLast(),
              QStringLiteral("График загружен.\rСмотрите его на закладках Кровь->Графики->Новообразования и "
                             "увеличения."));
    // The tab the message names is captioned so.
    EXPECT_EQ(w.ЗакладкиГрафиков->tabText(w.ЗакладкиГрафиков->indexOf(w.ГрафикНОиУ)),
              QStringLiteral("Новообразования и увеличения"));
    showTab(w.ГрафикНОиУ);
    EXPECT_EQ(w.ГрафикНО->chart()->title(), QStringLiteral("График: шея (объём)"));
    EXPECT_EQ(w.SeriesНО->points().size(), 1);
}

} // namespace
