/*
 * Gives tests one object through which they reach the main window, its members and the controls on
 * its pages. Three ways of access sit side by side: references bound to the window's own members,
 * which follow later changes; handles that keep an object name and search the window at each use;
 * and bundles that gather both for one laboratory kind. Nothing here owns a control, so the window
 * must outlive the view. The bundles copy some raw pointers while the view is being built, so the
 * queries and menu items they carry have to exist by then.
 */
#pragma once

#include "app/datagrid.h"
#include "app/navigatorbar.h"
#include "app/tform_glavn.h"
#include "store/query.h"

#include <QtCharts>
#include <QtWidgets>

#include <gtest/gtest.h>

namespace velentor::testing {

// A control of the window found by its object name each time a test uses it: the pages that own the controls are
// built while connecting, so a test holds the name, not a pointer.
template <typename T> class Named
{
public:
    // Building a handle does no search, so it may be made before the control exists. The name is
    // decoded as UTF-8 because most object names here are Cyrillic.
    Named(app::TForm_Glavn& window, const char* name) : m_window(window), m_name(QString::fromUtf8(name)) {}
    // Searches afresh at each call and keeps no result, so a control that is built or replaced
    // between two uses is picked up. Gives null when nothing of type T has that name.
    T* get() const
    {
        // The branch is chosen at compile time by the exact type. A series looked up through the
        // window's own children would come back null, so this case goes through each chart view to
        // its chart. Another series class would take the other branch and would need to be added
        // here.
        if constexpr (std::is_same_v<T, QLineSeries>) {
            // Series belong to their chart, not to the window's widget tree.
            for (QChartView* view : m_window.findChildren<QChartView*>())
                if (auto* s = view->chart()->findChild<QLineSeries*>(m_name))
                    return s;
            // Reached when no chart has the series, which includes the time before the chart views
            // are built.
            return nullptr;
        } else {
            // The search is recursive and filters by type as well as by name, so a control that
            // exists under this name but has another class also gives null.
            return m_window.findChild<T*>(m_name);
        }
    }
    // Lets a handle stand where a plain pointer is expected, as an argument or in a condition.
    // Unlike the arrow operator it records no test failure on null, so a test can use it to ask
    // whether a control is there.
    operator T*() const { return get(); }
    T* operator->() const
    {
        // One search serves both the check and the result, so the pointer that was checked is the
        // one returned.
        T* p = get();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer. The failure is recorded with the missing name and the
        // function goes on to return the pointer, null included.
        EXPECT_NE(p, nullptr) << "no control named " << m_name.toStdString();
        return p;
    }
    // Goes through the arrow operator so that a missing control is reported by name here too.
    T& operator*() const { return *operator->(); }

private:
    // A reference, so copies of a handle look in the same window, and a handle cannot be assigned
    // to another one afterwards.
    app::TForm_Glavn& m_window;
    QString m_name;
};

// What the tests check of one laboratory kind's controls.
struct KindView
{
    // The database table of the kind, given as text; the other members are the controls, query and
    // menu items that belong to it.
    QString table;
    // Held as a handle, so it is still looked up at each use after being copied into this struct.
    Named<QComboBox> indicatorPicker;
    Named<QComboBox> personPicker;
    // A plain pointer, copied when the struct is filled. If the window later puts another query in
    // its member, this one keeps the old address, while the matching reference in WindowView shows
    // the new one.
    store::Query* query;
    Named<QLabel> countLabel;
    Named<app::DataGrid> grid;
    // Copied at filling time like the query, since menu items are taken from the window's members
    // and not searched by name.
    QAction* pictureItem;
    QAction* exportItem;
};

// The window as the tests see it: its own members, and every control of its pages under the object name the
// program gives it.
class WindowView
{
public:
    // Only the window is set here. The other members have initialisers in the class body, which
    // run in the order of declaration after this one.
    explicit WindowView(app::TForm_Glavn& w) : window(w) {}
    // Must stay the first data member: the references and handles below are initialised from it,
    // and members are built in the order they are declared, whatever order a constructor lists
    // them in.
    app::TForm_Glavn& window;

    // ---- the window's own state and handlers
    bool isOpenState() const { return window.isOpenState(); }
    QMenuBar* menuBar() const { return window.menuBar(); }
    void resize(int w, int h) { window.resize(w, h); }
    void RemindersPass() { window.RemindersPass(); }
    void УпорядочиваниеТаблиц() { window.УпорядочиваниеТаблиц(); }
    // Bound to the window's own field, so a test that assigns through it changes what the window
    // itself sees.
    QDateTime& startMoment = window.startMoment;
    bool& foundBefore = window.foundBefore;
    store::Connection& Connection = window.Connection;

    // ---- the window's own controls and queries
    store::Query*& Query_БАК = window.Query_БАК;
    // A reference to the pointer and not a copy of it: if the window creates the query after the
    // view is built, or replaces it, the test reads the new address. Before that it reads whatever
    // the window's member holds.
    store::Query*& Query_ОАК = window.Query_ОАК;
    store::Query*& Query_ОАМ = window.Query_ОАМ;
    store::Query*& QueryДен = window.QueryДен;
    store::Query*& Query_Напоминаний = window.Query_Напоминаний;
    store::Query*& QueryРефЗначБАК = window.QueryРефЗначБАК;
    store::Query*& QueryРефЗначОАК = window.QueryРефЗначОАК;
    store::Query*& QueryРефЗначОАМ = window.QueryРефЗначОАМ;
    store::Query*& QueryЛек = window.QueryЛек;
    store::Query*& QueryПохВрач = window.QueryПохВрач;
    store::Query*& QueryНО = window.QueryНО;
    store::Query*& QueryПовторения = window.QueryПовторения;
    store::Query*& QueryВыбРефЗнач = window.QueryВыбРефЗнач;
    QLabel*& ImageЗаставка = window.ImageЗаставка;
    QPushButton*& Подключится = window.Подключится;
    QLabel*& Название = window.Название;
    QPlainTextEdit*& MemoНапоминания = window.MemoНапоминания;
    QProgressBar*& ProgressBar1 = window.ProgressBar1;
    QLabel*& Подождите = window.Подождите;
    QTabWidget*& Закладки_Главные = window.Закладки_Главные;
    QMenu*& Сохранения = window.Сохранения;
    // Menu items are reached through the window's members like the queries, so a null item shows
    // as null and records no failure by name.
    QAction*& СохранитькопиюфайлаБД = window.СохранитькопиюфайлаБД;
    QMenu*& ФильтрВExelБАК = window.ФильтрВExelБАК;
    QAction*& БАКЭксель = window.БАКЭксель;
    QAction*& ОАКЭксель = window.ОАКЭксель;
    QAction*& ОАМЭксель = window.ОАМЭксель;
    QMenu*& СохранитьКартинкуГрафика = window.СохранитьКартинкуГрафика;
    QAction*& СохрКартинБАК = window.СохрКартинБАК;
    QAction*& СохрКартинОАК = window.СохрКартинОАК;
    QAction*& СохрКартинОАМ = window.СохрКартинОАМ;
    QAction*& СменитьПароль = window.СменитьПароль;
    QMenu*& ДозапНулями = window.ДозапНулями;
    QAction*& ДозапБАК = window.ДозапБАК;
    QAction*& ДозапОАМ = window.ДозапОАМ;
    QAction*& ДозапОАК = window.ДозапОАК;
    QWidget*& Кровь = window.Кровь;
    QTabWidget*& Закладки = window.Закладки;
    QWidget*& Таблицы = window.Таблицы;
    QTabWidget*& ЗакладкиТаблиц = window.ЗакладкиТаблиц;
    QWidget*& Графики = window.Графики;
    QTabWidget*& ЗакладкиГрафиков = window.ЗакладкиГрафиков;

    // ---- the pages' controls
    Named<QWidget> БАК{window, "БАК"};
    // The string is what is searched for; the member name only serves the test code. With QWidget
    // as the type, a widget of a derived class under this name matches as well.
    Named<QWidget> ОАК{window, "ОАК"};
    Named<QWidget> ОАМ{window, "ОАМ"};
    Named<QWidget> ГрафБАК{window, "ГрафБАК"};
    Named<QWidget> ГрафОАК{window, "ГрафОАК"};
    // The match is exact, letter by letter and by case, so the string has to repeat the object
    // name as the program sets it, spelling included.
    Named<QWidget> ГафОАМ{window, "ГафОАМ"};
    Named<QWidget> ГрафикНОиУ{window, "ГрафикНОиУ"};
    Named<QWidget> Напоминания{window, "Напоминания"};
    Named<QWidget> РефЗначенияБАК{window, "РефЗначенияБАК"};
    Named<QWidget> РефЗначенияОАК{window, "РефЗначенияОАК"};
    Named<QWidget> РефЗначенияОАМ{window, "РефЗначенияОАМ"};
    Named<QWidget> Денситометрия{window, "Денситометрия"};
    Named<QTabWidget> Закладки_денситометрия{window, "Закладки_денситометрия"};
    Named<QWidget> Таблицы_ден{window, "Таблицы_ден"};
    Named<QWidget> Графики_ден{window, "Графики_ден"};
    Named<QWidget> ПиёмЛек{window, "ПиёмЛек"};
    Named<QWidget> ПохВрач{window, "ПохВрач"};
    Named<QWidget> Новообразования{window, "Новообразования"};
    Named<QWidget> ОПрилож{window, "ОПрилож"};
    Named<QGroupBox> GroupBox1{window, "GroupBox1"};
    Named<QGroupBox> GroupBox2{window, "GroupBox2"};
    Named<QGroupBox> GroupBox3{window, "GroupBox3"};
    Named<QLabel> ВсегоЗапБАК{window, "ВсегоЗапБАК"};
    Named<QLabel> ВсегоЗапОАК{window, "ВсегоЗапОАК"};
    Named<QLabel> ВсегоЗапОАМ{window, "ВсегоЗапОАМ"};
    Named<QComboBox> ComboBoxПолБАК{window, "ComboBoxПолБАК"};
    Named<QComboBox> ComboBoxПолОАК{window, "ComboBoxПолОАК"};
    Named<QComboBox> ComboBoxПолОАМ{window, "ComboBoxПолОАМ"};
    Named<QComboBox> ComboBoxАнализ_БАК{window, "ComboBoxАнализ_БАК"};
    Named<QComboBox> ComboBoxАнализ_ОАК{window, "ComboBoxАнализ_ОАК"};
    Named<QComboBox> ComboBoxАнализ_ОАМ{window, "ComboBoxАнализ_ОАМ"};
    Named<QLineEdit> EditАнализ_БАК{window, "EditАнализ_БАК"};
    Named<QLineEdit> EditАнализ_ОАК{window, "EditАнализ_ОАК"};
    Named<QLineEdit> EditАнализ_ОАМ{window, "EditАнализ_ОАМ"};
    Named<QToolButton> ButtonНайтиБАК{window, "ButtonНайтиБАК"};
    Named<QToolButton> ButtonНайтиОАК{window, "ButtonНайтиОАК"};
    Named<QToolButton> ButtonНайтиОАМ{window, "ButtonНайтиОАМ"};
    Named<QComboBox> ComboBoxИмя_БАК{window, "ComboBoxИмя_БАК"};
    Named<QComboBox> ComboBoxИмя_ОАК{window, "ComboBoxИмя_ОАК"};
    Named<QComboBox> ComboBoxИмя_ОАМ{window, "ComboBoxИмя_ОАМ"};
    // The type asked for must be the control's class or a base of it: a plain QDateTimeEdit under
    // this name would not be found as a QDateEdit.
    Named<QDateEdit> DateTimePickerБАК_с{window, "DateTimePickerБАК_с"};
    Named<QDateEdit> DateTimePickerОАК_с{window, "DateTimePickerОАК_с"};
    Named<QDateEdit> DateTimePickerОАМ_с{window, "DateTimePickerОАМ_с"};
    Named<QDateEdit> DateTimePickerБАК_по{window, "DateTimePickerБАК_по"};
    Named<QDateEdit> DateTimePickerОАК_по{window, "DateTimePickerОАК_по"};
    Named<QDateEdit> DateTimePickerОАМ_по{window, "DateTimePickerОАМ_по"};
    Named<QToolButton> БАКобновить{window, "БАКобновить"};
    Named<QToolButton> ОАКобновить{window, "ОАКобновить"};
    Named<QToolButton> ОАМобновить{window, "ОАМобновить"};
    Named<QPushButton> СброситьФильтрБАК{window, "СброситьФильтрБАК"};
    Named<QPushButton> СброситьФильтрОАК{window, "СброситьФильтрОАК"};
    Named<QPushButton> СброситьФильтрОАМ{window, "СброситьФильтрОАМ"};
    Named<QPushButton> ВыбДатВТаблБАК{window, "ВыбДатВТаблБАК"};
    Named<QPushButton> ВыбДатВТаблОАК{window, "ВыбДатВТаблОАК"};
    Named<QPushButton> ВыбДатВТаблОАМ{window, "ВыбДатВТаблОАМ"};
    Named<QToolButton> РасширПолеТаблБАК{window, "РасширПолеТаблБАК"};
    Named<QToolButton> РасширПолеТаблОАК{window, "РасширПолеТаблОАК"};
    Named<QToolButton> РасширПолеТаблОАМ{window, "РасширПолеТаблОАМ"};
    // The search tells classes apart by their meta-object, so the program's own widget classes
    // need Q_OBJECT for this type filter to work.
    Named<app::NavigatorBar> NavigatorБАК{window, "NavigatorБАК"};
    Named<app::NavigatorBar> NavigatorОАК{window, "NavigatorОАК"};
    Named<app::NavigatorBar> NavigatorОАМ{window, "NavigatorОАМ"};
    Named<app::DataGrid> DBGТаблицаБАК{window, "DBGТаблицаБАК"};
    Named<app::DataGrid> DBGТаблицаОАК{window, "DBGТаблицаОАК"};
    Named<app::DataGrid> DBGТаблицаОАМ{window, "DBGТаблицаОАМ"};
    Named<QChartView> ГрафикБАК{window, "ГрафикБАК"};
    Named<QChartView> ГрафикОАК{window, "ГрафикОАК"};
    Named<QChartView> ГрафикОАМ{window, "ГрафикОАМ"};
    // Series handles take the chart branch of the lookup. All chart views are searched, so the
    // series names must differ between charts and not just within one.
    Named<QLineSeries> SeriesГрафБАК{window, "SeriesГрафБАК"};
    Named<QLineSeries> SeriesГрафОАК{window, "SeriesГрафОАК"};
    Named<QLineSeries> SeriesГрафОАМ{window, "SeriesГрафОАМ"};
    Named<QLineSeries> SeriesГрафБАКmax{window, "SeriesГрафБАКmax"};
    Named<QLineSeries> SeriesГрафОАКmax{window, "SeriesГрафОАКmax"};
    Named<QLineSeries> SeriesГрафОАМmax{window, "SeriesГрафОАМmax"};
    Named<QLineSeries> SeriesГрафБАКmin{window, "SeriesГрафБАКmin"};
    Named<QLineSeries> SeriesГрафОАКmin{window, "SeriesГрафОАКmin"};
    Named<QLineSeries> SeriesГрафОАМmin{window, "SeriesГрафОАМmin"};
    Named<QGroupBox> GroupBox4{window, "GroupBox4"};
    Named<QGroupBox> GroupBox5{window, "GroupBox5"};
    Named<QGroupBox> GroupBox6{window, "GroupBox6"};
    Named<QLineEdit> БАКmax{window, "БАКmax"};
    Named<QLineEdit> БАКmin{window, "БАКmin"};
    Named<QLineEdit> ОАКmax{window, "ОАКmax"};
    Named<QLineEdit> ОАКmin{window, "ОАКmin"};
    Named<QLineEdit> ОАМmax{window, "ОАМmax"};
    Named<QLineEdit> ОАМmin{window, "ОАМmin"};
    Named<QPushButton> ButtonВвестиДопЗначБАК{window, "ButtonВвестиДопЗначБАК"};
    // A general name such as this one must be unique among the window's push buttons, since the
    // search returns a single match and does not report others.
    Named<QPushButton> Button1{window, "Button1"};
    Named<QPushButton> Button2{window, "Button2"};
    Named<QToolButton> РасширПолеТаблРефБАК{window, "РасширПолеТаблРефБАК"};
    Named<QToolButton> РасширПолеТаблРефОАК{window, "РасширПолеТаблРефОАК"};
    Named<QToolButton> РасширПолеТаблРефОАМ{window, "РасширПолеТаблРефОАМ"};
    Named<app::DataGrid> ТаблРефЗначБАК{window, "ТаблРефЗначБАК"};
    Named<app::DataGrid> ТаблРефЗначОАК{window, "ТаблРефЗначОАК"};
    Named<app::DataGrid> ТаблРефЗначОАМ{window, "ТаблРефЗначОАМ"};
    Named<QGroupBox> GroupBox7{window, "GroupBox7"};
    Named<QLabel> ВсегоЗапДен{window, "ВсегоЗапДен"};
    Named<QLabel> Label14{window, "Label14"};
    Named<QComboBox> ComboBoxПокзатель_Ден{window, "ComboBoxПокзатель_Ден"};
    Named<QLabel> Label15{window, "Label15"};
    Named<QComboBox> ComboBoxИмя_Ден{window, "ComboBoxИмя_Ден"};
    Named<QDateEdit> DateTimePickerДен_с{window, "DateTimePickerДен_с"};
    Named<QDateEdit> DateTimePickerДен_по{window, "DateTimePickerДен_по"};
    Named<QToolButton> ДЕНобновить{window, "ДЕНобновить"};
    Named<QPushButton> СброситьФильтрДен{window, "СброситьФильтрДен"};
    Named<QPushButton> ВыбДатВТаблДен{window, "ВыбДатВТаблДен"};
    Named<app::NavigatorBar> NavigatorДен{window, "NavigatorДен"};
    Named<app::DataGrid> ТаблицаДен{window, "ТаблицаДен"};
    Named<QChartView> ГрафДен{window, "ГрафДен"};
    Named<QLineSeries> SeriesГрафДен{window, "SeriesГрафДен"};
    Named<QLineSeries> SeriesНорма{window, "SeriesНорма"};
    Named<QLineSeries> SeriesОстеопения{window, "SeriesОстеопения"};
    Named<QLineSeries> SeriesОстеопороз{window, "SeriesОстеопороз"};
    Named<QDateEdit> ДатаНапоминания{window, "ДатаНапоминания"};
    Named<app::DataGrid> Табл_Напоминаний{window, "Табл_Напоминаний"};
    Named<app::NavigatorBar> DBNavigatorНапоминаний{window, "DBNavigatorНапоминаний"};
    Named<QGroupBox> GroupBoxЛек{window, "GroupBoxЛек"};
    Named<QLineEdit> EditНазвание{window, "EditНазвание"};
    Named<QPlainTextEdit> MemoОписание{window, "MemoОписание"};
    Named<QWidget> PanelДек{window, "PanelДек"};
    Named<QLineEdit> Поиск{window, "Поиск"};
    // A QToolButton, while Button1 and Button2 are QPushButton; with the wrong type here the
    // lookup would return null although the name is right.
    Named<QToolButton> Button3{window, "Button3"};
    Named<QToolButton> ButtonВвести{window, "ButtonВвести"};
    Named<app::NavigatorBar> NavigatorЛек{window, "NavigatorЛек"};
    Named<app::DataGrid> ТабЛек{window, "ТабЛек"};
    Named<QGroupBox> GroupBox8{window, "GroupBox8"};
    Named<QPlainTextEdit> MemoПохВрач{window, "MemoПохВрач"};
    Named<QWidget> PanelПохВрач{window, "PanelПохВрач"};
    Named<QLineEdit> EditНайтиПохВрач{window, "EditНайтиПохВрач"};
    Named<QToolButton> ButtonНайтиПохВрач{window, "ButtonНайтиПохВрач"};
    Named<QToolButton> ButtonВвестиПохВрач{window, "ButtonВвестиПохВрач"};
    Named<app::NavigatorBar> NavigatorПохВрач{window, "NavigatorПохВрач"};
    Named<app::DataGrid> ТабПохВрач{window, "ТабПохВрач"};
    Named<QGroupBox> GroupBoxНО{window, "GroupBoxНО"};
    Named<QListWidget> ListBoxНО{window, "ListBoxНО"};
    Named<QLineEdit> EditГде{window, "EditГде"};
    Named<QLineEdit> EditРазмеры{window, "EditРазмеры"};
    Named<QDoubleSpinBox> NBoxОбём{window, "NBoxОбём"};
    Named<QWidget> Panel1{window, "Panel1"};
    Named<QLineEdit> EditНайтиНО{window, "EditНайтиНО"};
    Named<QToolButton> НайтиНО{window, "НайтиНО"};
    Named<QToolButton> ВвестиНО{window, "ВвестиНО"};
    Named<app::NavigatorBar> NavigatorНовообразования{window, "NavigatorНовообразования"};
    Named<app::DataGrid> ТабНовообразования{window, "ТабНовообразования"};
    Named<QChartView> ГрафикНО{window, "ГрафикНО"};
    Named<QLineSeries> SeriesНО{window, "SeriesНО"};
    Named<QLabel> Image1{window, "Image1"};
    Named<QPlainTextEdit> MemoОприложении{window, "MemoОприложении"};

    // ---- the laboratory kinds
    KindView kindБАК{QStringLiteral("Таб_БАК"),
                     ComboBoxАнализ_БАК,
                     ComboBoxИмя_БАК,
                     Query_БАК,
                     ВсегоЗапБАК,
                     DBGТаблицаБАК,
                     СохрКартинБАК,
                     БАКЭксель};
    // The values are matched to KindView's members by position, so both orders must change
    // together. The handles are copied, while the query and the two menu items are read from the
    // window at this moment.
    KindView kindОАК{QStringLiteral("Таб_ОАК"),
                     ComboBoxАнализ_ОАК,
                     ComboBoxИмя_ОАК,
                     Query_ОАК,
                     ВсегоЗапОАК,
                     DBGТаблицаОАК,
                     СохрКартинОАК,
                     ОАКЭксель};
    // The bundles stand last because they are built from members declared above; moved higher,
    // they would copy handles and follow references that are not yet initialised.
    KindView kindОАМ{QStringLiteral("Таб_ОАМ"),
                     ComboBoxАнализ_ОАМ,
                     ComboBoxИмя_ОАМ,
                     Query_ОАМ,
                     ВсегоЗапОАМ,
                     DBGТаблицаОАМ,
                     СохрКартинОАМ,
                     ОАМЭксель};
};

} // namespace velentor::testing
