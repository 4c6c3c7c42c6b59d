// The window on a laptop screen: every control of every page within reach.
#include "../analysis/analysistestsupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>

namespace {

using velentor::testing::AnalysisFixture;

class WindowFit : public AnalysisFixture
{
};

// Brings every tab on the way from the window to w to the front.
void bringToFront(QWidget* w)
{
    QList<std::pair<QTabWidget*, QWidget*>> path;
    for (QWidget* c = w; c && c->parentWidget(); c = c->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(c->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                path.prepend({tabs, c});
    for (const auto& [tabs, page] : path)
        tabs->setCurrentWidget(page);
}

bool isControl(QWidget* w)
{
    if (qobject_cast<QTabBar*>(w->parentWidget()))
        return false; // the tab bar's own scroll buttons
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p))
            return false; // parts of a compound control
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QChartView*>(w);
}

TEST_F(WindowFit, EveryControlOfEveryPageIsReachableOnA1280By720Screen)
{
    createDatabase();
    connectWindow();
    ASSERT_TRUE(window->isOpenState());
    const QSize screen(1280, 720);
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width(), screen.width());
    EXPECT_LE(least.height(), screen.height());
    window->resize(screen);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->size(), screen);

    int checked = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isControl(w) || w->isHidden())
            continue;
        bringToFront(w);
        QCoreApplication::processEvents();
        if (!w->isVisible())
            continue; // hidden with its parent (a chart before its first run, the wait text)
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->ensureWidgetVisible(w, 0, 0);
                break;
            }
        QCoreApplication::processEvents();
        // Whole inside every parent, up to the window, when it can be; a control larger than its page at least
        // shows its top left part.
        const QString what = w->objectName() + QLatin1Char(' ') + w->accessibleName();
        QRect shown = w->rect();
        for (QWidget* c = w; c != window.get(); c = c->parentWidget()) {
            shown = shown.translated(c->pos()) & c->parentWidget()->rect();
        }
        const QRect full(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        const QSize need = full.size().boundedTo(QSize(400, 200));
        EXPECT_TRUE(shown.topLeft() == full.topLeft() && shown.width() >= need.width() &&
                    shown.height() >= need.height())
            << what.toStdString() << " at " << full.x() << "," << full.y() << " " << full.width() << "x"
            << full.height() << ", shown " << shown.width() << "x" << shown.height();
        ++checked;
    }
    EXPECT_GT(checked, 100);
    // Every tab's caption is in sight, none behind the tab bar's arrows.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        bringToFront(tabs);
        QCoreApplication::processEvents();
        EXPECT_LE(tabs->tabBar()->sizeHint().width(), tabs->width()) << tabs->objectName().toStdString();
        EXPECT_GE(tabs->tabBar()->font().pixelSize(), 12);
    }
    // On this screen no page needs scrolling at all.
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        bringToFront(area);
        QCoreApplication::processEvents();
        ASSERT_TRUE(area->isVisible()) << area->objectName().toStdString();
        EXPECT_FALSE(area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible())
            << area->objectName().toStdString();
    }
    // The window still opens at its designed size where the screen has room.
    window->resize(1345, 696);
    EXPECT_EQ(window->size(), QSize(1345, 696));
}

TEST_F(WindowFit, WideFieldsKeepTheirDesignedWidthWhereThereIsRoom)
{
    createDatabase();
    connectWindow();
    window->resize(1600, 900);
    bringToFront(window->findChild<QWidget*>(QStringLiteral("EditГде")));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("EditГде"))->width(), 1248);
    // The captions keep their designed size where they have room.
    EXPECT_EQ(window->Закладки_Главные->tabBar()->font().pixelSize(), 24);
    window->resize(1280, 720);
    QCoreApplication::processEvents();
    auto* add = window->findChild<QWidget*>(QStringLiteral("ВвестиНО"));
    // On the narrow screen the add button is in sight without scrolling sideways.
    EXPECT_LE(add->mapTo(window.get(), QPoint(add->width(), 0)).x(), 1280);
}

} // namespace

namespace {

TEST_F(WindowFit, TheAboutPageNamesThePlatformItRunsOn)
{
    createDatabase();
    connectWindow();
    auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("MemoОприложении"));
    ASSERT_NE(memo, nullptr);
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Velentor — приложение для Linux (Qt 6), которое хранит")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("картинки графиков в файлы BMP")));
    EXPECT_FALSE(memo->toPlainText().contains(QStringLiteral("Windows")));
    EXPECT_EQ(lines[1], QStringLiteral("Распространяется бесплатно."));
    EXPECT_EQ(lines[3], QStringLiteral("Версии:"));
    EXPECT_EQ(lines[16], QStringLiteral("13. Новые поля в анализах."));
}

} // namespace
