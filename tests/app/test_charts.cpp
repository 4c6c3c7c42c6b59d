// The charts as drawn: an empty chart that says how to draw it and is not saved, value labels above their markers
// and never over each other, date ticks on round dates, the band kept for its indicator, the unit on the value axis.
#include "../analysis/analysistestsupport.h"

#include "app/charts.h"
#include "app/valuelabels.h"
#include "store/textformat.h"

#include <QAction>
#include <QCategoryAxis>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QRegularExpression>

namespace {

using velentor::testing::AnalysisFixture;

constexpr qint64 kDay = 24LL * 3600 * 1000;

// Adds what is needed to check a chart as it is laid out: opening its tab, filling it with one
// person's values, and reading back ticks, labels and texts. Positions mean something after the
// tab has been opened and events processed, which is why showTab() and labChart() both end with
// that before anything is measured.
class Charts : public AnalysisFixture
{
protected:
    // Brings a widget into view through any nesting of tabs. The argument may be a tab's page or
    // something deeper inside it, such as a chart.
    void showTab(QWidget* page)
    {
        // Pairs of a tab widget and the page to select in it, outermost first. With inner tabs on
        // a page of outer tabs it holds the outer pair, then the inner one.
        QList<std::pair<QTabWidget*, QWidget*>> path;
        // A QTabWidget keeps its pages in an internal QStackedWidget, so a page's parent is the
        // stack and its grandparent the tab widget. Other ancestors match neither cast and are
        // stepped over. Climbing finds the innermost tabs first, hence the prepend.
        for (QWidget* c = page; c && c->parentWidget(); c = c->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(c->parentWidget()))
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                    path.prepend({tabs, c});
        for (const auto& [tabs, p] : path)
            tabs->setCurrentWidget(p);
        // Lets the pending show, resize and layout events run, so that geometry read afterwards
        // belongs to the page now showing.
        QCoreApplication::processEvents();
    }

    // The БАК chart of one person's values on the given days.
    QChartView* labChart(const QList<std::pair<QDate, double>>& values)
    {
        // A test may call this several times. The first call makes the database; later ones empty
        // the table, so a chart holds just the values passed last.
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
        // Connects after the rows are written, and does so on each call. Take the chart from the
        // return value again rather than keeping one from an earlier call.
        auto& w = connectWindow();
        // Which labels and ticks fit depends on the plot's size, so the window gets a fixed one.
        window->resize(1280, 720);
        showTab(w.ГрафБАК);
        // Moves the start of the period back far enough for the oldest values used here, from
        // 1984.
        w.DateTimePickerБАК_с->setDate(QDate(1900, 1, 1));
        pickIndicator(w.ComboBoxАнализ_БАК, indicator);
        pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Мария"));
        QCoreApplication::processEvents();
        return w.ГрафикБАК;
    }

    // The ticks of the date axis: their labels and the moments they stand on.
    static QList<std::pair<QString, QDateTime>> ticks(QChartView* view)
    {
        // Each tick is a category whose end value is its moment in milliseconds since the epoch.
        // Values are looked up by label, which works because QCategoryAxis keeps its labels
        // unique. The moments come out in local time, so a check for midnight means local
        // midnight.
        QCategoryAxis* axis = velentor::app::chartDateAxis(view);
        QList<std::pair<QString, QDateTime>> out;
        for (const QString& label : axis->categoriesLabels())
            out.append({label, QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(axis->endValue(label)))});
        return out;
    }

    // Every drawn value label sits above its own marker, inside the plot, and no two of them overlap.
    static void expectLabelsAboveAndApart(QChartView* view)
    {
        // A chart without drawn labels passes the loop below, so a test that needs labels has to
        // check their number itself.
        const QList<velentor::app::DrawnLabel> labels = velentor::app::drawnLabels(view);
        const QRectF plot = view->chart()->plotArea();
        // Guards against a chart that has not been laid out, whose boxes would prove nothing.
        // ASSERT leaves this helper, but the calling test goes on.
        ASSERT_GT(plot.width(), 100);
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const velentor::app::DrawnLabel& l = labels.at(i);
            SCOPED_TRACE(l.text.toStdString());
            // Scene y grows downwards, so above the marker means the box's bottom has the smaller
            // or equal y.
            EXPECT_LE(l.box.bottom(), l.marker.top());
            // Together with the next check this asks for a shared stretch of x, not for centring.
            // A marker from 100 to 108 accepts a box from 90 to 130, as 90 <= 108 and 130 >= 100,
            // but not one starting at 110.
            EXPECT_LE(l.box.left(), l.marker.right());
            EXPECT_GE(l.box.right(), l.marker.left());
            EXPECT_TRUE(plot.contains(l.box));
            EXPECT_EQ(l.text, velentor::store::textformat::number(l.point.y()));
            // Starting at i + 1 compares each pair once: three labels give 0-1, 0-2 and 1-2.
            for (qsizetype j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(l.box.intersects(labels.at(j).box)) << labels.at(j).text.toStdString();
        }
    }

    // Collects every visible text item in the scene, not just the axis labels, so callers look for
    // a text in the list rather than compare all of it. An item under a hidden parent counts as
    // hidden.
    static QStringList axisTexts(QChartView* view)
    {
        QStringList out;
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                out << text->toPlainText();
        return out;
    }
};

TEST_F(Charts, AnEmptyChartSaysHowToDrawItShowsNoAxisLabelsAndIsNotSaved)
{
    createDatabase();
    const QString indicator = indicators(QStringLiteral("Таб_БАК")).first();
    // The row has a person and a date but no value, so the picks later in this test find the
    // person and still have nothing to draw.
    addRows(QStringLiteral("Таб_БАК"), {{QStringLiteral("Мария"), day(2024, 3, 1), QStringLiteral("ж"), {}}});
    auto& w = connectWindow();
    window->resize(1280, 720);
    w.ГрафикБАК->show();
    showTab(w.ГрафБАК);
    QChartView* chart = w.ГрафикБАК;
    EXPECT_EQ(chart->chart()->title(), QStringLiteral("Выберите человека и показатель и нажмите «Обновить»"));
    EXPECT_FALSE(velentor::app::chartDateAxis(chart)->isVisible());
    EXPECT_FALSE(chart->chart()->axes(Qt::Vertical).first()->isVisible());
    // Zero milliseconds since the epoch falls in 1970, so that year in a label would betray a date
    // axis drawn without data.
    for (const QString& t : axisTexts(chart))
        EXPECT_FALSE(t.contains(QStringLiteral("1970"))) << t.toStdString();
    EXPECT_TRUE(chart->accessibleDescription().startsWith(chart->chart()->title()));
    dialogs.clear();
    const QString refusal = QStringLiteral("График пуст, сохранять нечего.\rВыберите человека и показатель и нажмите "
                                           "«Обновить», затем сохраните картинку.");
    w.СохрКартинБАК->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{refusal});
    EXPECT_EQ(dialogs.boxes.last().kind, "warning");

    // An indicator with no value in the period: the title names what was asked, the plot says nothing was found.
    dialogs.clear();
    w.DateTimePickerБАК_с->setDate(QDate(2000, 1, 1));
    pickIndicator(w.ComboBoxАнализ_БАК, indicator);
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Мария"));
    QCoreApplication::processEvents();
    // The title has moved on from the hint to the request, so emptiness can no longer be told from
    // the title; the note in the plot and the description carry it.
    EXPECT_TRUE(chart->chart()->title().contains(indicator));
    EXPECT_TRUE(velentor::app::showsEmptyNote(chart));
    EXPECT_TRUE(velentor::app::drawnLabels(chart).isEmpty());
    EXPECT_TRUE(chart->accessibleDescription().contains(QStringLiteral("Точек нет.")));
    // Saving must be refused here too, with the same words, although a person and an indicator are
    // now chosen.
    w.СохрКартинБАК->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{refusal});

    // The densitometry and volume charts say how they are drawn too.
    EXPECT_EQ(w.ГрафДен->chart()->title(), QStringLiteral("Выберите человека и показатель и нажмите «Обновить»"));
    EXPECT_FALSE(velentor::app::chartDateAxis(w.ГрафДен)->isVisible());
    EXPECT_TRUE(w.ГрафикНО->chart()->title().endsWith(QStringLiteral("и нажмите «Найти»")));
}

TEST_F(Charts, ValueLabelsSitAboveTheirMarkersAndNeverOverlapOnSeventyPoints)
{
    QList<std::pair<QDate, double>> values;
    QDate at(2020, 1, 6);
    // The points run from 06.01.2020 to 26.09.2024. Values climb from 5 to 5.69, except number 40,
    // which is 5.4 + 2 = 7.4; it alone passes the 6.5 limit used below to find the highest point's
    // label.
    for (int i = 0; i < 70; ++i, at = at.addDays(25))
        values.append({at, 5.0 + i * 0.01 + (i == 40 ? 2 : 0)}); // a slow rise: neighbouring labels collide
    QChartView* chart = labChart(values);
    // All seventy points are in the series; what gets left out is labels, not points.
    ASSERT_EQ(view->SeriesГрафБАК->count(), 70);
    const QList<velentor::app::DrawnLabel> labels = velentor::app::drawnLabels(chart);
    // The two bounds rule out both easy answers: dropping nearly every label, or drawing all
    // seventy.
    EXPECT_GE(labels.size(), 5);
    EXPECT_LT(labels.size(), 70);
    expectLabelsAboveAndApart(chart);
    // The highest point's label is drawn; every value is in the description, drawn or not.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const auto& l) { return l.point.y() > 6.5; }));
    for (const auto& [date, value] : values)
        EXPECT_TRUE(chart->accessibleDescription().contains(date.toString(QStringLiteral("dd.MM.yyyy")) +
                                                            QStringLiteral(" — ") +
                                                            velentor::store::textformat::number(value)))
            << date.toString().toStdString();

    // A few points: every one is labelled, above its marker.
    chart = labChart({{QDate(2026, 12, 14), 5.4}, {QDate(2026, 12, 15), 9.0}, {QDate(2026, 12, 16), 7.8}});
    EXPECT_EQ(velentor::app::drawnLabels(chart).size(), 3);
    expectLabelsAboveAndApart(chart);
    // The picture shows the labels: a label's box is painted white over the plot.
    const QImage picture = chart->grab().toImage();
    const velentor::app::DrawnLabel first = velentor::app::drawnLabels(chart).first();
    // The box is in chart coordinates, so it goes through the scene to the view's pixels. One
    // pixel in from the corner lands inside the box, off its edge.
    const QPoint inBox = chart->mapFromScene(chart->chart()->mapToScene(first.box.topLeft() + QPointF(1, 1)));
    // A grabbed image is in device pixels: at a ratio of 2, the view's point (10, 20) is pixel
    // (20, 40).
    EXPECT_EQ(picture.pixelColor(inBox * picture.devicePixelRatio()), QColor(Qt::white));
}

TEST_F(Charts, DateTicksFallOnRoundDatesChosenBySpan)
{
    struct Case
    {
        const char* what;
        QList<std::pair<QDate, double>> values;
        QString format; // of every tick's label
    };
    // The spans are 0 days, 6 days, 152 days and about 42 years, one or more for each of the three
    // label formats: day, month and year.
    const Case cases[] = {
        {"one point", {{QDate(2026, 12, 16), 5.4}}, QStringLiteral("dd.MM.yyyy")},
        {"a few days", {{QDate(2026, 12, 10), 5.4}, {QDate(2026, 12, 16), 7.8}}, QStringLiteral("dd.MM.yyyy")},
        {"half a year", {{QDate(2024, 1, 10), 5.4}, {QDate(2024, 6, 10), 7.8}}, QStringLiteral("MM.yyyy")},
        {"forty years",
         {{QDate(1984, 7, 11), 5.4}, {QDate(1992, 11, 5), 6.1}, {QDate(2026, 12, 16), 7.8}},
         QStringLiteral("yyyy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QChartView* chart = labChart(c.values);
        const auto at = ticks(chart);
        // Holds for a single point too, so even a chart with no span of its own gets a readable
        // scale.
        ASSERT_GE(at.size(), 2);
        QCategoryAxis* axis = velentor::app::chartDateAxis(chart);
        EXPECT_TRUE(axis->isVisible());
        EXPECT_TRUE(axis->labelsVisible());
        // The axis spans the points with a margin; its ticks, each on the midnight of a round date that its label
        // names, lie within it.
        const QList<QPointF> points = view->SeriesГрафБАК->points();
        // The comparisons are strict, so the end points stay off the plot's edges. With one point,
        // first and last are the same, and the axis still needs some width around it.
        EXPECT_LT(axis->min(), points.first().x());
        EXPECT_GT(axis->max(), points.last().x());
        for (const auto& [label, moment] : at) {
            EXPECT_EQ(moment.time(), QTime(0, 0)) << label.toStdString();
            EXPECT_EQ(label, moment.date().toString(c.format));
            // A month or year label hides the day: a tick on 15 March 2024 would still read
            // 03.2024 and pass the label check. The day is therefore checked separately for these
            // two formats.
            if (c.format != QStringLiteral("dd.MM.yyyy")) {
                EXPECT_EQ(moment.date().day(), 1) << label.toStdString();
            }
            EXPECT_GE(moment.toMSecsSinceEpoch(), axis->min());
            EXPECT_LE(moment.toMSecsSinceEpoch(), axis->max());
            // Being in the axis's list is not enough; the label must also be a visible text in the
            // scene.
            EXPECT_TRUE(axisTexts(chart).contains(label)) << label.toStdString();
        }
        expectLabelsAboveAndApart(chart);
    }
}

TEST_F(Charts, TheBandStaysForItsIndicatorAcrossRefreshesUntilAnotherIsChosen)
{
    createDatabase();
    const QStringList names = indicators(QStringLiteral("Таб_БАК"));
    const QString first = names.at(0), second = names.at(1);
    // Мария has values for both indicators and Ольга for the first, so each switch below lands on
    // a chart with data and the band cannot vanish merely for want of points.
    addRows(QStringLiteral("Таб_БАК"),
            {{QStringLiteral("Мария"), day(2024, 1, 10), QStringLiteral("ж"), {{first, 5.0}, {second, 5.1}}},
             {QStringLiteral("Мария"), day(2024, 6, 10), QStringLiteral("ж"), {{first, 6.0}, {second, 5.2}}},
             {QStringLiteral("Ольга"), day(2024, 3, 10), QStringLiteral("ж"), {{first, 5.5}}}});
    auto& w = connectWindow();
    window->resize(1280, 720);
    showTab(w.ГрафБАК);
    w.DateTimePickerБАК_с->setDate(QDate(2000, 1, 1));
    pickIndicator(w.ComboBoxАнализ_БАК, first);
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Мария"));
    // Counts the points of both lines together. A line is drawn from two points, so a full band is
    // 2 + 2 = 4 and a dropped one is 0.
    const auto band = [&] { return points(w.SeriesГрафБАКmax).size() + points(w.SeriesГрафБАКmin).size(); };
    ASSERT_EQ(band(), 0);
    w.ButtonВвестиДопЗначБАК->click();
    ASSERT_EQ(band(), 4) << dialogs.texts().join('|').toStdString();
    // Kept to show that a refresh leaves the upper line where it was, which a count of 4 alone
    // would not prove.
    const QList<QPointF> shown = points(w.SeriesГрафБАКmax);

    w.БАКобновить->click();
    EXPECT_EQ(band(), 4);
    EXPECT_EQ(points(w.SeriesГрафБАКmax), shown);
    EXPECT_TRUE(w.ГрафикБАК->accessibleDescription().contains(QStringLiteral("Линии:")));

    // Another indicator drops it, and coming back does not bring it back.
    pickIndicator(w.ComboBoxАнализ_БАК, second);
    w.БАКобновить->click();
    EXPECT_EQ(band(), 0);
    // The band belongs to one continuous choice of indicator and is not remembered per indicator,
    // so returning to the first one starts without it.
    pickIndicator(w.ComboBoxАнализ_БАК, first);
    w.БАКобновить->click();
    EXPECT_EQ(band(), 0);

    // So does another person.
    w.ButtonВвестиДопЗначБАК->click();
    ASSERT_EQ(band(), 4);
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Ольга"));
    // The indicator is unchanged and no refresh was clicked, so the change of person alone has to
    // remove the band.
    EXPECT_EQ(band(), 0);
    EXPECT_TRUE(dialogs.texts("error").isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_F(Charts, TheValueAxisNamesTheUnitWhereTheReferenceTableHasOne)
{
    createDatabase();
    const QStringList names = indicators(QStringLiteral("Таб_БАК"));
    // The unit sits in a row of the reference table marked 'Ед.изм.' in the Пол column. The
    // indicator is a column name there, hence quoteIdentifier(). The second indicator gets no
    // unit.
    db().exec(QStringLiteral("INSERT INTO Таб_рефЗначБАК (Пол, %1) VALUES ('Ед.изм.', 'ммоль/л')")
                  .arg(velentor::store::quoteIdentifier(names.at(0))));
    addRows(
        QStringLiteral("Таб_БАК"),
        {{QStringLiteral("Мария"), day(2024, 1, 10), QStringLiteral("ж"), {{names.at(0), 5.0}, {names.at(1), 4.0}}}});
    auto& w = connectWindow();
    window->resize(1280, 720);
    showTab(w.ГрафБАК);
    w.DateTimePickerБАК_с->setDate(QDate(2000, 1, 1));
    pickIndicator(w.ComboBoxАнализ_БАК, names.at(0));
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Мария"));
    EXPECT_EQ(velentor::app::valueAxisTitle(w.ГрафикБАК), QStringLiteral("Показатель, ммоль/л"));
    pickIndicator(w.ComboBoxАнализ_БАК, names.at(1));
    w.БАКобновить->click();
    // Without a unit the comma goes as well, and the unit of the indicator shown before must not
    // linger.
    EXPECT_EQ(velentor::app::valueAxisTitle(w.ГрафикБАК), QStringLiteral("Показатель"));
}

TEST_F(Charts, TheDensitometryAndVolumeChartsFollowTheSameRules)
{
    createDatabase();
    const QString tscore = QStringLiteral("Позв_L1_YA_Тпоказатель");
    // These dates lie five years and a day apart, which calls for year labels; the two findings
    // below are on neighbouring days and call for full dates. One test thus covers both ends of
    // the tick rule.
    addRows(QStringLiteral("Таб_Ден"), {{QStringLiteral("Вера"), day(2021, 12, 15), QString(), {{tscore, -1.3}}},
                                        {QStringLiteral("Вера"), day(2026, 12, 16), QString(), {{tscore, -2.7}}}});
    db().exec(QStringLiteral("INSERT INTO Таб_Новообразования (Где, Размеры, Объём, Дата) VALUES "
                             "('шея', '1x1', 2.5, %1), ('шея', '2x2', 10.25, %2)")
                  .arg(serial(2026, 12, 15))
                  .arg(serial(2026, 12, 16)));
    auto& w = connectWindow();
    window->resize(1280, 720);
    w.DateTimePickerДен_с->setDate(QDate(2000, 1, 1));
    pickIndicator(w.ComboBoxПокзатель_Ден, tscore);
    pickPerson(w.ComboBoxИмя_Ден, QStringLiteral("Вера"));
    showTab(w.ГрафДен);
    {
        SCOPED_TRACE("densitometry");
        // The count comes first because expectLabelsAboveAndApart() accepts a chart with no
        // labels.
        EXPECT_EQ(velentor::app::drawnLabels(w.ГрафДен).size(), 2);
        expectLabelsAboveAndApart(w.ГрафДен);
        for (const auto& [label, moment] : ticks(w.ГрафДен))
            EXPECT_EQ(label, moment.date().toString(QStringLiteral("yyyy")));
    }
    w.EditНайтиНО->setText(QStringLiteral("шея"));
    w.НайтиНО->click();
    showTab(w.ГрафикНО);
    {
        SCOPED_TRACE("volume");
        EXPECT_EQ(velentor::app::drawnLabels(w.ГрафикНО).size(), 2);
        expectLabelsAboveAndApart(w.ГрафикНО);
        for (const auto& [label, moment] : ticks(w.ГрафикНО))
            EXPECT_EQ(label, moment.date().toString(QStringLiteral("dd.MM.yyyy")));
    }
}

} // namespace

namespace {

TEST_F(Charts, TheVolumeChartShowsEveryFindingWhenItsTabIsFirstOpened)
{
    createDatabase();
    // The second finding has an empty size and a volume of 0. It stays in the journal but is not
    // charted, so three rows give two points below.
    db().exec(QStringLiteral("INSERT INTO Таб_Новообразования (Где, Размеры, Объём, Дата) VALUES "
                             "('шея', '1x1', 2.5, %1), ('печень', '', 0, %2), ('печень', '2x2', 10.25, %3)")
                  .arg(serial(2024, 1, 10))
                  .arg(serial(2024, 3, 10))
                  .arg(serial(2024, 6, 10)));
    auto& w = connectWindow();
    // Remembered before the tab is opened: filling the chart must not move the journal's current
    // row.
    const int current = w.QueryНО->recNo();
    EXPECT_TRUE(w.ГрафикНО->isHidden());

    showTab(w.ГрафикНОиУ);
    EXPECT_TRUE(w.ГрафикНО->isVisible());
    EXPECT_EQ(w.ГрафикНО->chart()->title(), QStringLiteral("График: все новообразования и увеличения (объём)"));
    EXPECT_EQ(w.SeriesНО->points(), (QList<QPointF>{{x(day(2024, 1, 10)), 2.5}, {x(day(2024, 6, 10)), 10.25}}));
    // The journal's grid keeps its rows and its current row.
    EXPECT_EQ(w.QueryНО->recordCount(), 3);
    EXPECT_EQ(w.QueryНО->recNo(), current);
    // The connection message is still the last one, so opening the tab draws the chart without
    // announcing it, unlike a search.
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
    // One point, the finding of 'шея', shows that reopening the tab did not put the chart of all
    // findings back over the search.
    EXPECT_EQ(w.SeriesНО->points().size(), 1);
}

} // namespace
