// Out-of-range flags of the laboratory and densitometry grids and charts, on databases written by hand (as another
// tool or a user with a database browser leaves them), seen through the real window's grid models and charts.
#include "windowfixture.h"

#include "analysis/referencerange.h"
#include "app/rangeflags.h"
#include "app/valuelabels.h"
#include "store/schema.h"

#include <QAccessible>
#include <QScatterSeries>

using velentor::testing::WindowFixture;
namespace store = velentor::store;
namespace analysis = velentor::analysis;
namespace app = velentor::app;

namespace {

class RangeFlagsWindow : public WindowFixture
{
protected:
    static qreal x(int y, int m, int d)
    {
        return static_cast<qreal>(QDateTime(QDate(y, m, d), QTime(0, 0)).toMSecsSinceEpoch());
    }

    // The БАК reference table replaced by one written by hand: a text column, a label with a Latin "M", a repeated
    // label, empty and 0 bounds. It keeps the standard width, which the window's layout of its grid needs.
    void handMadeReferenceTable()
    {
        auto& c = db();
        QStringList columns{QStringLiteral("Код INTEGER PRIMARY KEY"), QStringLiteral("Пол TEXT")};
        for (const QString& name : store::standardschema::indicators(QStringLiteral("Таб_БАК")))
            columns << store::quoteIdentifier(name) + (name == QStringLiteral("Холестерин_общий")
                                                           ? QStringLiteral(" TEXT")
                                                           : QStringLiteral(" REAL"));
        c.exec(QStringLiteral("DROP TABLE Таб_рефЗначБАК"));
        c.exec(QStringLiteral("CREATE TABLE Таб_рефЗначБАК (%1)").arg(columns.join(QStringLiteral(", "))));
        c.exec(QStringLiteral("INSERT INTO Таб_рефЗначБАК (Пол, Глюкоза, Холестерин_общий, Калий) VALUES "
                              "('Mmax', 1, '1', 1), " // Latin M: no one's row
                              "('Мmin', 3.9, '3,0', NULL), "
                              "('Мmax', 6.1, '5,2', 0), " // 0 is no bound
                              "('Мmax', 60, '50', 50), "  // a second Мmax: the first one counts
                              "('Жmin', NULL, '', NULL), "
                              "('Жmax', 5.5, ' ', NULL)"));
    }
    // Brings a chart's tab to the front, so its legend is laid out as the user sees it.
    void showChart(QWidget* top, QTabWidget* tabs, QWidget* page)
    {
        window->Закладки_Главные->setCurrentWidget(top);
        if (tabs)
            tabs->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }

    QVariant cell(app::DataGrid* grid, int row, const QString& column, int role) const
    {
        const int c = grid->query().fieldIndex(column);
        EXPECT_GE(c, 0) << column.toStdString();
        return grid->model()->data(grid->model()->index(row, c), role);
    }
    // The tooltip and the colour of a cell; the colour is checked against the flag the tooltip names.
    void expectFlag(app::DataGrid* grid, int row, const QString& column, const QString& toolTip,
                    analysis::RangeFlag flag) const
    {
        SCOPED_TRACE(QStringLiteral("row %1, %2").arg(row).arg(column).toStdString());
        EXPECT_EQ(cell(grid, row, column, Qt::ToolTipRole).toString(), toolTip);
        // A screen reader hears the same words as the cell's description. Offscreen no screen reader runs, so the
        // grid does not tell its accessible table that the rows changed: a fresh one is asked each time.
        if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(grid))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        ASSERT_TRUE(table && table->tableInterface());
        QAccessibleInterface* at = table->tableInterface()->cellAt(row, grid->query().fieldIndex(column));
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->text(QAccessible::Description), toolTip);
        const QVariant brush = cell(grid, row, column, Qt::ForegroundRole);
        if (flag == analysis::RangeFlag::None) {
            EXPECT_FALSE(brush.isValid());
        } else {
            ASSERT_TRUE(brush.canConvert<QBrush>());
            EXPECT_EQ(brush.value<QBrush>().color(), app::flagTextColour(flag));
        }
    }
    static QList<QPointF> markers(QChartView* chart, const QString& name)
    {
        auto* s = chart->chart()->findChild<QScatterSeries*>(name);
        EXPECT_NE(s, nullptr) << name.toStdString();
        return s ? s->points() : QList<QPointF>{};
    }
    // The colour drawn on screen next to where the chart puts a value: dx pixels to its right, inside a marker.
    static QColor drawnNear(QChartView* view, const QPointF& value, int dx)
    {
        QChart* chart = view->chart();
        const QImage picture = view->grab().toImage();
        const QPointF inChart = chart->mapToPosition(value, chart->series().first());
        const QPoint at = view->mapFromScene(chart->mapToScene(inChart)) + QPoint(dx, 0);
        return picture.pixelColor(QPointF(at * picture.devicePixelRatio()).toPoint());
    }
    static void pickPerson(QComboBox* picker, const QString& name)
    {
        const int i = picker->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        picker->setCurrentIndex(i);
        emit picker->activated(i);
    }
};

TEST_F(RangeFlagsWindow, ColoursDifferAndStayReadableOnTheGrid)
{
    using F = analysis::RangeFlag;
    const QColor above = app::flagTextColour(F::Above), below = app::flagTextColour(F::Below);
    EXPECT_NE(above, below);
    EXPECT_NE(app::flagTextColour(F::Osteopenia), app::flagTextColour(F::Osteoporosis));
    // Dark enough for text on white and on the light alternate rows.
    for (F f : {F::Above, F::Below, F::Osteopenia, F::Osteoporosis})
        EXPECT_LT(app::flagTextColour(f).lightnessF(), 0.45);
}

TEST_F(RangeFlagsWindow, LaboratoryGridsAndChartFlagByTheRowsSexAndFollowAnEditedReferenceTable)
{
    using F = analysis::RangeFlag;
    createDatabase();
    handMadeReferenceTable();
    db().exec(QStringLiteral("INSERT INTO Таб_БАК (Имя, Дата, Пол, Глюкоза, Холестерин_общий, Калий) VALUES "
                             "('Иван', %1, 'м', 6.5, 2.5, 9), "
                             "('Анна', %2, 'Ж', 5.8, 1.0, NULL), "
                             "('Анна', %3, ' ж ', '3,0', 0, NULL), "
                             "('Пётр', %4, 'x', 100, 100, 100), "
                             "('Иван', %5, 'м', 0, '2,9', NULL), "
                             "('Иван', %6, 'м', 6.1, 5.2, NULL), "
                             "('Анна', %7, 'ж', 5.8, 1.0, NULL), "
                             "('Олег', %8, 'М', 6.5, 2.5, 9)")
                  .arg(serial(2024, 1, 1))
                  .arg(serial(2024, 2, 1))
                  .arg(serial(2024, 3, 1))
                  .arg(serial(2024, 4, 1))
                  .arg(serial(2024, 5, 1))
                  .arg(serial(2024, 6, 1))
                  .arg(serial(2024, 7, 1))
                  .arg(serial(2024, 8, 1)));
    auto& w = connectWindow();
    app::DataGrid* grid = w.DBGТаблицаБАК;
    const QString g = QStringLiteral("Глюкоза"), h = QStringLiteral("Холестерин_общий"), k = QStringLiteral("Калий");
    const QString above61 = QStringLiteral("выше нормы (макс. 6,1)"), below3 = QStringLiteral("ниже нормы (мин. 3)");

    // The whole table, right after connecting.
    struct Case
    {
        int row;
        QString column;
        QString toolTip;
        F flag;
    };
    const QList<Case> whole = {
        {0, g, above61, F::Above},
        {0, h, below3, F::Below}, // a bound written as text with a comma
        {0, k, {}, F::None},      // empty min, 0 max, and the repeated Мmax's 50 not used
        {1, g, {}, F::None},      // upper-case Ж is no sex, as in the reference lookup
        {6, g, QStringLiteral("выше нормы (макс. 5,5)"), F::Above},
        {6, h, {}, F::None}, // the women's bounds of this column are empty or blank
        {7, g, {}, F::None}, // upper-case М is no sex either
        {7, h, {}, F::None},
        {2, g, {}, F::None},                     // sex with blanks around it is no sex
        {2, h, {}, F::None},                     // 0 is not measured
        {3, g, {}, F::None},                     // a sex that is neither
        {4, g, {}, F::None},                     // 0 is not measured
        {4, h, below3, F::Below},                // a value stored as text
        {5, g, {}, F::None},                     // on the bound itself
        {0, QStringLiteral("Код"), {}, F::None}, // the reference table's key column is no bound
        {0, QStringLiteral("Имя"), {}, F::None},
    };
    for (const Case& c : whole)
        expectFlag(grid, c.row, c.column, c.toolTip, c.flag);

    // The indicator view of one person, and its chart: the flagged point drawn again in the second colour.
    w.ComboBoxАнализ_БАК->setCurrentIndex(w.ComboBoxАнализ_БАК->findText(g));
    pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Иван"));
    ASSERT_EQ(w.Query_БАК->fieldNames(), (QStringList{QStringLiteral("Дата"), QStringLiteral("Пол"), g}))
        << dialogs.texts().join('|').toStdString();
    expectFlag(grid, 0, g, above61, F::Above);
    expectFlag(grid, 1, g, {}, F::None);
    expectFlag(grid, 2, g, {}, F::None);
    QChartView* chart = w.ГрафикБАК;
    EXPECT_EQ(w.SeriesГрафБАК->points(), (QList<QPointF>{{x(2024, 1, 1), 6.5}, {x(2024, 6, 1), 6.1}}));
    EXPECT_EQ(markers(chart, QStringLiteral("SeriesГрафБАКВнеНормы")), (QList<QPointF>{{x(2024, 1, 1), 6.5}}));
    // The marks are no legend entry and carry no labels of their own; the line keeps its labels.
    window->Закладки->setCurrentWidget(window->Графики);
    showChart(window->Кровь, w.ЗакладкиГрафиков, w.ГрафБАК);
    auto* marks = chart->chart()->findChild<QScatterSeries*>(QStringLiteral("SeriesГрафБАКВнеНормы"));
    ASSERT_NE(marks, nullptr);
    for (QLegendMarker* m : chart->chart()->legend()->markers(marks))
        EXPECT_FALSE(m->isVisible());
    EXPECT_FALSE(marks->pointLabelsVisible());
    EXPECT_FALSE(velentor::app::drawnLabels(chart).isEmpty());
    EXPECT_NE(marks->color(), w.SeriesГрафБАК->pen().color());
    // Drawn on screen: the flagged first point wears the marker, the last one (in range) does not. The points sit on
    // the plot area's left and right edges, so the pixel looked at is a few to the inside.
    EXPECT_EQ(drawnNear(chart, {x(2024, 1, 1), 6.5}, 3), marks->color());
    EXPECT_NE(drawnNear(chart, {x(2024, 6, 1), 6.1}, -3), marks->color());

    // The person view holds every column.
    w.ComboBoxАнализ_БАК->setCurrentIndex(-1);
    w.БАКобновить->click();
    ASSERT_EQ(w.Query_БАК->recordCount(), 3);
    expectFlag(grid, 1, h, below3, F::Below);

    // An edit of the reference table shows at the next run of the filter, not before.
    w.Connection.exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Глюкоза = 7, Холестерин_общий = NULL WHERE Код = 3"));
    w.ComboBoxАнализ_БАК->setCurrentIndex(w.ComboBoxАнализ_БАК->findText(g));
    expectFlag(grid, 1, h, below3, F::Below);
    w.БАКобновить->click();
    expectFlag(grid, 0, g, {}, F::None);
    EXPECT_TRUE(markers(chart, QStringLiteral("SeriesГрафБАКВнеНормы")).isEmpty());
    EXPECT_EQ(w.SeriesГрафБАК->points().size(), 2);
    EXPECT_NE(drawnNear(chart, {x(2024, 1, 1), 6.5}, 3), marks->color());

    // Resetting the filter reads the ranges again too; an edited cell is judged as it now reads.
    w.Connection.exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Глюкоза = 6.1 WHERE Код = 3"));
    w.СброситьФильтрБАК->click();
    ASSERT_EQ(w.Query_БАК->recordCount(), 8);
    expectFlag(grid, 0, g, above61, F::Above);
    expectFlag(grid, 5, g, {}, F::None);
    w.Query_БАК->setRecNo(6);
    w.Query_БАК->fieldByName(g).setAsFloat(6.2);
    w.Query_БАК->post();
    expectFlag(grid, 5, g, above61, F::Above);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty()) << dialogs.texts().join('\n').toStdString();
}

TEST_F(RangeFlagsWindow, OtherKindsUseTheirOwnReferenceTable)
{
    createDatabase();
    // The standard ОАК table.
    const QString ind = store::standardschema::indicators(QStringLiteral("Таб_ОАК")).constFirst();
    db().exec(QStringLiteral("UPDATE Таб_рефЗначОАК SET %1 = 10 WHERE Пол = 'Жmin'").arg(store::quoteIdentifier(ind)));
    db().exec(QStringLiteral("INSERT INTO Таб_ОАК (Имя, Дата, Пол, %1) VALUES ('Анна', %2, 'ж', 9.5), "
                             "('Анна', %3, 'Ж', 9.5)")
                  .arg(store::quoteIdentifier(ind))
                  .arg(serial(2024, 1, 1))
                  .arg(serial(2024, 2, 1)));
    auto& w = connectWindow();
    expectFlag(w.DBGТаблицаОАК, 0, ind, QStringLiteral("ниже нормы (мин. 10)"), analysis::RangeFlag::Below);
    expectFlag(w.DBGТаблицаОАК, 1, ind, {}, analysis::RangeFlag::None); // upper-case Ж: no sex, no range
    // A grid that is not an analysis table has no flags.
    EXPECT_FALSE(w.ТаблРефЗначОАК->model()->data(w.ТаблРефЗначОАК->model()->index(0, 2), Qt::ForegroundRole).isValid());
}

TEST_F(RangeFlagsWindow, DensitometryMarksOsteopeniaAndOsteoporosisInTheGridAndTheChart)
{
    using F = analysis::RangeFlag;
    createDatabase();
    const QString t = store::schema::tScoreColumns().constFirst();
    // A densitometry column that is not a T-score: never flagged, however low.
    QString other;
    for (const QString& c : store::standardschema::indicators(QStringLiteral("Таб_Ден")))
        if (!store::schema::isTScoreColumn(c)) {
            other = c;
            break;
        }
    ASSERT_FALSE(other.isEmpty());
    db().exec(QStringLiteral("INSERT INTO Таб_Ден (Имя, Дата, Пол, %1, %2) VALUES "
                             "('Галина', %3, 'Ж', -0.5, -5), ('Галина', %4, NULL, -1.5, NULL), "
                             "('Галина', %5, 'ж', -2.5, NULL), ('Галина', %6, 'ж', '-3,1', NULL), "
                             "('Галина', %7, 'ж', 0, NULL), ('Галина', %8, 'ж', -1, NULL)")
                  .arg(store::quoteIdentifier(t), store::quoteIdentifier(other))
                  .arg(serial(2021, 1, 1))
                  .arg(serial(2022, 1, 1))
                  .arg(serial(2023, 1, 1))
                  .arg(serial(2024, 1, 1))
                  .arg(serial(2025, 1, 1))
                  .arg(serial(2026, 1, 1)));
    auto& w = connectWindow();
    app::DataGrid* grid = w.ТаблицаДен;
    const QString penia = analysis::judgeTScore(-1.5).toolTip, porosis = analysis::judgeTScore(-2.5).toolTip;
    ASSERT_FALSE(penia.isEmpty());
    ASSERT_NE(penia, porosis);
    expectFlag(grid, 0, t, {}, F::None);
    expectFlag(grid, 0, other, {}, F::None);
    expectFlag(grid, 1, t, penia, F::Osteopenia); // no sex needed for a T-score
    expectFlag(grid, 2, t, porosis, F::Osteoporosis);
    expectFlag(grid, 3, t, porosis, F::Osteoporosis);
    expectFlag(grid, 4, t, {}, F::None); // 0 is not measured
    expectFlag(grid, 5, t, {}, F::None); // -1 itself is normal

    w.DateTimePickerДен_с->setDate(QDate(2020, 1, 1));
    w.ComboBoxПокзатель_Ден->setCurrentIndex(w.ComboBoxПокзатель_Ден->findText(t));
    pickPerson(w.ComboBoxИмя_Ден, QStringLiteral("Галина"));
    ASSERT_EQ(w.QueryДен->fieldNames(), (QStringList{QStringLiteral("Дата"), t}));
    expectFlag(grid, 1, t, penia, F::Osteopenia);
    QChartView* chart = w.ГрафДен;
    EXPECT_EQ(markers(chart, QStringLiteral("ТочкиОстеопении")), (QList<QPointF>{{x(2022, 1, 1), -1.5}}));
    EXPECT_EQ(markers(chart, QStringLiteral("ТочкиОстеопороза")),
              (QList<QPointF>{{x(2023, 1, 1), -2.5}, {x(2024, 1, 1), -3.1}}));
    // The legend still shows the three classification lines, and only them.
    showChart(w.Денситометрия, w.Закладки_денситометрия, w.Графики_ден);
    int shown = 0;
    for (QLegendMarker* m : chart->chart()->legend()->markers())
        shown += m->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 3);
}

} // namespace
