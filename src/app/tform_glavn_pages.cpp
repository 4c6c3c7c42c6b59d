// The open window, built while connecting: the reminders memo, the overlays and the page tree.
#include "tform_glavn.h"

#include "pages/aboutpage.h"
#include "pages/densitometrypage.h"
#include "pages/journalpages.h"
#include "pages/labkindpages.h"
#include "pages/reminderspage.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>

namespace velentor::app {

namespace {
// Builds the open window's widgets once, all hidden at first, and writes the status line that
// tells the user what was saved. buildPages() works in two passes: it constructs every page and
// places it in the tab tree, then calls each page's build(), because some pages need others to
// exist by then. The queries, the menu actions and the central widget with its layout must be
// there before it runs. Each widget belongs to its Qt parent, so the window's member pointers only
// refer to them.
QString statusName()
{
    return QStringLiteral("Строка состояния");
}
} // namespace

PageContext TForm_Glavn::pageContext()
{
    // The values follow the order of PageContext's members. Both callbacks capture this window, so
    // a page may call them only while the window exists.
    return {m_dialogs,   Connection, [this] { УпорядочиваниеТаблиц(); }, [this] { return now(); },
            startMoment, foundBefore};
}

void TForm_Glavn::announceSaved(const QString& what, const QString& path)
{
    // For example, on Windows the text "Копия" with the path C:/a/b.bmp is shown as "Копия:
    // C:\a\b.bmp".
    showStatus(what + QStringLiteral(": ") + QDir::toNativeSeparators(path));
}

void TForm_Glavn::showStatus(const QString& text)
{
    // The label is made in buildPages(); a message that comes earlier is dropped, not kept for
    // later.
    if (!СообщениеСтроки)
        return;
    СообщениеСтроки->setText(text);
    // A painted text is not heard: the label's name carries it, and a screen reader is told that it changed.
    СообщениеСтроки->setAccessibleName(statusName() + QStringLiteral(": ") + text);
    // The description holds the bare message, while the name puts "Строка состояния: " before it.
    СообщениеСтроки->setAccessibleDescription(text);
    QAccessibleEvent changed(СообщениеСтроки, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    // Both events are sent after the text, name and description are set, so a screen reader that
    // queries the label on either one gets the new message.
    QAccessibleEvent alert(СообщениеСтроки, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void TForm_Glavn::buildPages()
{
    // pagesBuilt() tests Закладки_Главные, which is set near the start of this method, so a call
    // that arrives while the pages are still being built also returns here.
    if (pagesBuilt())
        return;
    setMenuIcons();
    QWidget* central = centralWidget();
    // The cast is unchecked: the central widget's layout has to be a QBoxLayout, because the
    // stretch argument below relies on it.
    auto* layout = static_cast<QBoxLayout*>(central->layout());

    // Built hidden: the window shows them once connected.
    Закладки_Главные = makeTabs(QStringLiteral("Закладки_Главные"), 24, central);
    Закладки_Главные->hide();
    // The stretch of 1 lets the tabs take the spare height, while the memo added below them keeps
    // its fixed 77 pixels.
    layout->addWidget(Закладки_Главные, 1);

    // RemindersPass() writes into this memo and dereferences it, so the pages must be built before
    // the first pass.
    MemoНапоминания = new QPlainTextEdit(central);
    MemoНапоминания->setObjectName(QStringLiteral("MemoНапоминания"));
    MemoНапоминания->setAccessibleName(QStringLiteral("Напоминания: сколько дней осталось"));
    MemoНапоминания->setReadOnly(true);
    MemoНапоминания->setFont(sized(font(), 18));
    MemoНапоминания->setFixedHeight(77);
    MemoНапоминания->hide();
    layout->addWidget(MemoНапоминания);

    // Overlays centred over the window.
    ProgressBar1 = new QProgressBar(central);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Ход копирования файла базы данных"));
    // The bar is in no layout, so nothing sizes or moves it by itself: the size is fixed here and
    // placeOverlays() sees to the position.
    ProgressBar1->setFixedSize(755, 20);
    ProgressBar1->setOrientation(Qt::Horizontal);
    ProgressBar1->hide();

    waitText(); // made already when connecting had to wait

    // The status bar of the open window, which names the file each save writes.
    СообщениеСтроки = makeLabel(QString(), statusBar(), QStringLiteral("СообщениеСтроки"));
    // Until the first message the name is only the title; showStatus() then adds the text to it.
    СообщениеСтроки->setAccessibleName(statusName());
    // Lets the user select the path of a saved file with the mouse and copy it.
    СообщениеСтроки->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(СообщениеСтроки, 1);
    statusBar()->setSizeGripEnabled(true);
    statusBar()->hide();

    // The page tree first, then each page's controls, in the order the tab chain follows.
    const PageContext context = pageContext();
    Кровь = addPage(Закладки_Главные, QStringLiteral("Кровь"), QStringLiteral("Кровь"));
    // Tab sets nest inside pages: the БАК table, for instance, is reached through
    // Закладки_Главные, Кровь, Закладки, Таблицы and ЗакладкиТаблиц.
    Закладки = makeTabs(QStringLiteral("Закладки"), 20, Кровь);
    (new QVBoxLayout(Кровь))->addWidget(Закладки);
    Таблицы = addPage(Закладки, QStringLiteral("Таблицы"), QStringLiteral("Таблицы"));
    ЗакладкиТаблиц = makeTabs(QStringLiteral("ЗакладкиТаблиц"), 18, Таблицы);
    (new QVBoxLayout(Таблицы))->addWidget(ЗакладкиТаблиц);
    // One kind object is passed to the table, chart and reference pages of the same test, so all
    // three are set up from the same description.
    const analysis::LabKind bak = analysis::LabKind::БАК(), oak = analysis::LabKind::ОАК(),
                            oam = analysis::LabKind::ОАМ();
    // QueryВыбРефЗнач is a single object shared by the three table pages, whereas the first query
    // is the kind's own.
    БАК = addPage(ЗакладкиТаблиц, new LabTablePageБАК(bak, *Query_БАК, *QueryВыбРефЗнач, context, ЗакладкиТаблиц),
                  QStringLiteral("БАК"), QStringLiteral("БАК"));
    ОАК = addPage(ЗакладкиТаблиц, new LabTablePageОАК(oak, *Query_ОАК, *QueryВыбРефЗнач, context, ЗакладкиТаблиц),
                  QStringLiteral("ОАК"), QStringLiteral("ОАК"));
    ОАМ = addPage(ЗакладкиТаблиц, new LabTablePageОАМ(oam, *Query_ОАМ, *QueryВыбРефЗнач, context, ЗакладкиТаблиц),
                  QStringLiteral("ОАМ"), QStringLiteral("ОАМ"));
    Графики = addPage(Закладки, QStringLiteral("Графики"), QStringLiteral("Графики"));
    ЗакладкиГрафиков = makeTabs(QStringLiteral("ЗакладкиГрафиков"), 18, Графики);
    (new QVBoxLayout(Графики))->addWidget(ЗакладкиГрафиков);
    // Gets the same Query_БАК object as the БАК table page, so a filter run on that query changes
    // the rows both pages see.
    ГрафБАК = addPage(ЗакладкиГрафиков, new LabChartPageБАК(bak, *Query_БАК, context, ЗакладкиГрафиков),
                      QStringLiteral("ГрафБАК"), QStringLiteral("БАК"));
    ГрафОАК = addPage(ЗакладкиГрафиков, new LabChartPageОАК(oak, *Query_ОАК, context, ЗакладкиГрафиков),
                      QStringLiteral("ГрафОАК"), QStringLiteral("ОАК"));
    ГафОАМ = addPage(ЗакладкиГрафиков, new LabChartPageОАМ(oam, *Query_ОАМ, context, ЗакладкиГрафиков),
                     QStringLiteral("ГафОАМ"), QStringLiteral("ОАМ"));
    // Has to be constructed before NeoplasmsPage, which takes it by reference further down. The
    // chart sits among the blood charts, while the page with its data is a main tab.
    ГрафикНОиУ = addPage(ЗакладкиГрафиков, new NeoplasmChartPage(context, ЗакладкиГрафиков),
                         QStringLiteral("ГрафикНОиУ"), QStringLiteral("Новообразования и увеличения"));
    Напоминания = addPage(Закладки, new RemindersPage(*Query_Напоминаний, context, Закладки),
                          QStringLiteral("Напоминания"), QStringLiteral("Напоминания"));
    // The reference pages have queries of their own, one per kind, separate from QueryВыбРефЗнач.
    РефЗначенияБАК = addPage(Закладки, new ReferencePageБАК(bak, *QueryРефЗначБАК, context, Закладки),
                             QStringLiteral("РефЗначенияБАК"), QStringLiteral("РефЗначенияБАК"));
    РефЗначенияОАК = addPage(Закладки, new ReferencePageОАК(oak, *QueryРефЗначОАК, context, Закладки),
                             QStringLiteral("РефЗначенияОАК"), QStringLiteral("РефЗначенияОАК"));
    РефЗначенияОАМ = addPage(Закладки, new ReferencePageОАМ(oam, *QueryРефЗначОАМ, context, Закладки),
                             QStringLiteral("РефЗначенияОАМ"), QStringLiteral("РефЗначенияОАМ"));
    // From here on the pages go straight onto the main tabs, beside Кровь and not inside it.
    Денситометрия = addPage(Закладки_Главные, new DensitometryPage(*QueryДен, context, Закладки_Главные),
                            QStringLiteral("Денситометрия"), QStringLiteral("Денситометрия"));
    ПиёмЛек = addPage(Закладки_Главные, new MedicationsPage(*QueryЛек, context, Закладки_Главные),
                      QStringLiteral("ПиёмЛек"), QStringLiteral("Приём лекарств"));
    ПохВрач = addPage(Закладки_Главные, new VisitsPage(*QueryПохВрач, context, Закладки_Главные),
                      QStringLiteral("ПохВрач"), QStringLiteral("Походы к врачам"));
    Новообразования = addPage(Закладки_Главные, new NeoplasmsPage(*QueryНО, context, *ГрафикНОиУ, Закладки_Главные),
                              QStringLiteral("Новообразования"), QStringLiteral("Новообразования или увеличения"));
    ОПрилож = addPage(Закладки_Главные, new AboutPage(Закладки_Главные), QStringLiteral("ОПрилож"),
                      QStringLiteral("О приложении"));

    // The second pass starts here. A table page is given its chart page and its two menu actions,
    // so the chart pages must be constructed and the menu built by now; with a null action the
    // page would have nothing to work on.
    БАК->build(1, ГрафБАК, СохрКартинБАК, БАКЭксель);
    ОАК->build(2, ГрафОАК, СохрКартинОАК, ОАКЭксель);
    ОАМ->build(3, ГафОАМ, СохрКартинОАМ, ОАМЭксель);
    ГрафБАК->build(4, QStringLiteral("ButtonВвестиДопЗначБАК"));
    // Button1 and Button2 are the ОАК and ОАМ counterparts of ButtonВвестиДопЗначБАК: their click
    // handlers show the reference band for those kinds.
    ГрафОАК->build(5, QStringLiteral("Button1"));
    ГафОАМ->build(6, QStringLiteral("Button2"));
    РефЗначенияБАК->build();
    РефЗначенияОАК->build();
    РефЗначенияОАМ->build();
    Напоминания->build();
    Денситометрия->build();
    ПиёмЛек->build();
    ПохВрач->build();
    // This order differs from construction: the chart page is constructed first because it is
    // passed by reference, but its controls are built after those of the journal page.
    Новообразования->build();
    ГрафикНОиУ->build();
    // dataFolder is read at this moment, so it must be set before the pages are built.
    ОПрилож->build(dataFolder);
    // Comes last, when the progress bar and the wait text both exist and can be positioned.
    placeOverlays();
}

} // namespace velentor::app
