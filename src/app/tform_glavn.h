#pragma once

#include "analysis/labkind.h"
#include "dialogservice.h"
#include "store/connection.h"

#include <QDateTime>
#include <QMainWindow>

#include <functional>

class QAction;
class QChartView;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace velentor::store {
class Query;
}

namespace velentor::app {

class DataGrid;
class NavigatorBar;
class PasswordSetting;

using Clock = std::function<QDateTime()>;

// The program's one window. Controls and handlers carry the names the users' manual and the support staff use;
// every control is also findable by its object name.
class TForm_Glavn : public QMainWindow
{
    Q_OBJECT
public:
    TForm_Glavn(DialogService& dialogs, PasswordSetting& password, Clock clock = {}, QWidget* parent = nullptr);
    ~TForm_Glavn() override;

    // ---- values kept for as long as the program runs
    QString dataFolder;
    QDateTime startMoment;
    bool foundBefore = false;
    QDateTime now() const { return m_clock(); }
    DialogService& dialogs() const { return m_dialogs; }
    store::Connection Connection;

    // ---- window states
    bool isOpenState() const;

    // ---- handlers (start-up, connecting, grids)
    void FormCreate();
    void ПодключитсяClick();
    void УпорядочиваниеТаблиц();
    void РасширПолеТаблБАКClick();
    void РасширПолеТаблОАКClick();
    void РасширПолеТаблОАМClick();
    void РасширПолеТаблРефБАКDblClick();
    void РасширПолеТаблРефОАКDblClick();
    void РасширПолеТаблРефОАМClick();
    void DBGТаблицаБАКEditingDone();
    void DBGТаблицаОАКEditingDone();
    void DBGТаблицаОАМEditingDone();
    void ТаблицаДенEditingDone();
    void Табл_НапоминанийEditingDone();
    void ТаблРефЗначБАКEditingDone();
    void ТаблРефЗначОАКEditingDone();
    void ТаблРефЗначОАМEditingDone();
    void ВыбДатВТаблБАКClick();
    void ВыбДатВТаблОАКClick();
    void ВыбДатВТаблОАМClick();
    void ВыбДатВТаблДенClick();

    // ---- analysis (tform_glavn_analysis.cpp)
    void ComboBoxИмя_БАКChange();
    void ComboBoxИмя_ОАКChange();
    void ComboBoxИмя_ОАМChange();
    void БАКобновитьClick();
    void ОАКобновитьClick();
    void ОАМобновитьClick();
    void СброситьФильтрБАКClick();
    void СброситьФильтрОАКClick();
    void СброситьФильтрОАМClick();
    void ButtonВвестиДопЗначБАКClick();
    void Button1Click();
    void Button2Click();
    void ButtonНайтиБАКClick();
    void ButtonНайтиОАКClick();
    void ButtonНайтиОАМClick();
    void ДозапБАКClick();
    void ДозапОАКClick();
    void ДозапОАМClick();
    void ComboBoxИмя_ДенChange();
    void ДЕНобновитьClick();
    void СброситьФильтрДенClick();

    // ---- journals (tform_glavn_journals.cpp)
    void RemindersPass();
    void ButtonВвестиClick();
    void Button3Click();
    void ButtonВвестиПохВрачClick();
    void ButtonНайтиПохВрачClick();
    void ВвестиНОClick();
    void НайтиНОClick();

    // ---- export and backup (tform_glavn_export.cpp)
    void БАКЭксельClick();
    void ОАКЭксельClick();
    void ОАМЭксельClick();
    void СохрКартинБАКClick();
    void СохрКартинОАКClick();
    void СохрКартинОАМClick();
    void СохранитькопиюфайлаБДClick();
    void CopyFileWithProgressBar1(const QString& Source, const QString& Destination);

    // ---- queries
    store::Query* Query_БАК = nullptr;
    store::Query* Query_ОАК = nullptr;
    store::Query* Query_ОАМ = nullptr;
    store::Query* QueryДен = nullptr;
    store::Query* Query_Напоминаний = nullptr;
    store::Query* QueryРефЗначБАК = nullptr;
    store::Query* QueryРефЗначОАК = nullptr;
    store::Query* QueryРефЗначОАМ = nullptr;
    store::Query* QueryЛек = nullptr;
    store::Query* QueryПохВрач = nullptr;
    store::Query* QueryНО = nullptr;
    store::Query* QueryПовторения = nullptr;
    store::Query* QueryВыбРефЗнач = nullptr;

    // ---- the kinds, for the shared analysis code
    analysis::LabKind kindБАК;
    analysis::LabKind kindОАК;
    analysis::LabKind kindОАМ;
    analysis::DensitometryKind kindДен;

    // ---- window children
    QLabel* ImageЗаставка = nullptr;
    QPushButton* Подключится = nullptr;
    QLabel* Название = nullptr;
    QPlainTextEdit* MemoНапоминания = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Подождите = nullptr;
    QTabWidget* Закладки_Главные = nullptr;

    // ---- menu
    QMenu* Сохранения = nullptr;
    QAction* СохранитькопиюфайлаБД = nullptr;
    QMenu* ФильтрВExelБАК = nullptr;
    QAction* БАКЭксель = nullptr;
    QAction* ОАКЭксель = nullptr;
    QAction* ОАМЭксель = nullptr;
    QMenu* СохранитьКартинкуГрафика = nullptr;
    QAction* СохрКартинБАК = nullptr;
    QAction* СохрКартинОАК = nullptr;
    QAction* СохрКартинОАМ = nullptr;
    QMenu* ДозапНулями = nullptr;
    QAction* ДозапБАК = nullptr;
    QAction* ДозапОАМ = nullptr;
    QAction* ДозапОАК = nullptr;

    // ---- dialogs
    SaveFileRequest SaveDialog_Image;
    SaveFileRequest SaveDialogExel;

    // ---- pages and tab controls
    QWidget* Кровь = nullptr;
    QTabWidget* Закладки = nullptr;
    QWidget* Таблицы = nullptr;
    QTabWidget* ЗакладкиТаблиц = nullptr;
    QWidget* БАК = nullptr;
    QWidget* ОАК = nullptr;
    QWidget* ОАМ = nullptr;
    QWidget* Графики = nullptr;
    QTabWidget* ЗакладкиГрафиков = nullptr;
    QWidget* ГрафБАК = nullptr;
    QWidget* ГрафОАК = nullptr;
    QWidget* ГафОАМ = nullptr;
    QWidget* ГрафикНОиУ = nullptr;
    QWidget* Напоминания = nullptr;
    QWidget* РефЗначенияБАК = nullptr;
    QWidget* РефЗначенияОАК = nullptr;
    QWidget* РефЗначенияОАМ = nullptr;
    QWidget* Денситометрия = nullptr;
    QTabWidget* Закладки_денситометрия = nullptr;
    QWidget* Таблицы_ден = nullptr;
    QWidget* Графики_ден = nullptr;
    QWidget* ПиёмЛек = nullptr;
    QWidget* ПохВрач = nullptr;
    QWidget* Новообразования = nullptr;
    QWidget* ОПрилож = nullptr;

    // ---- laboratory table tabs
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* ВсегоЗапБАК = nullptr;
    QLabel* ВсегоЗапОАК = nullptr;
    QLabel* ВсегоЗапОАМ = nullptr;
    QComboBox* ComboBoxПолБАК = nullptr;
    QComboBox* ComboBoxПолОАК = nullptr;
    QComboBox* ComboBoxПолОАМ = nullptr;
    QComboBox* ComboBoxАнализ_БАК = nullptr;
    QComboBox* ComboBoxАнализ_ОАК = nullptr;
    QComboBox* ComboBoxАнализ_ОАМ = nullptr;
    QLineEdit* EditАнализ_БАК = nullptr;
    QLineEdit* EditАнализ_ОАК = nullptr;
    QLineEdit* EditАнализ_ОАМ = nullptr;
    QToolButton* ButtonНайтиБАК = nullptr;
    QToolButton* ButtonНайтиОАК = nullptr;
    QToolButton* ButtonНайтиОАМ = nullptr;
    QComboBox* ComboBoxИмя_БАК = nullptr;
    QComboBox* ComboBoxИмя_ОАК = nullptr;
    QComboBox* ComboBoxИмя_ОАМ = nullptr;
    QDateEdit* DateTimePickerБАК_с = nullptr;
    QDateEdit* DateTimePickerОАК_с = nullptr;
    QDateEdit* DateTimePickerОАМ_с = nullptr;
    QDateEdit* DateTimePickerБАК_по = nullptr;
    QDateEdit* DateTimePickerОАК_по = nullptr;
    QDateEdit* DateTimePickerОАМ_по = nullptr;
    QToolButton* БАКобновить = nullptr;
    QToolButton* ОАКобновить = nullptr;
    QToolButton* ОАМобновить = nullptr;
    QPushButton* СброситьФильтрБАК = nullptr;
    QPushButton* СброситьФильтрОАК = nullptr;
    QPushButton* СброситьФильтрОАМ = nullptr;
    QPushButton* ВыбДатВТаблБАК = nullptr;
    QPushButton* ВыбДатВТаблОАК = nullptr;
    QPushButton* ВыбДатВТаблОАМ = nullptr;
    QToolButton* РасширПолеТаблБАК = nullptr;
    QToolButton* РасширПолеТаблОАК = nullptr;
    QToolButton* РасширПолеТаблОАМ = nullptr;
    NavigatorBar* NavigatorБАК = nullptr;
    NavigatorBar* NavigatorОАК = nullptr;
    NavigatorBar* NavigatorОАМ = nullptr;
    DataGrid* DBGТаблицаБАК = nullptr;
    DataGrid* DBGТаблицаОАК = nullptr;
    DataGrid* DBGТаблицаОАМ = nullptr;

    // ---- laboratory charts
    QChartView* ГрафикБАК = nullptr;
    QChartView* ГрафикОАК = nullptr;
    QChartView* ГрафикОАМ = nullptr;
    QLineSeries* SeriesГрафБАК = nullptr;
    QLineSeries* SeriesГрафОАК = nullptr;
    QLineSeries* SeriesГрафОАМ = nullptr;
    QLineSeries* SeriesГрафБАКmax = nullptr;
    QLineSeries* SeriesГрафОАКmax = nullptr;
    QLineSeries* SeriesГрафОАМmax = nullptr;
    QLineSeries* SeriesГрафБАКmin = nullptr;
    QLineSeries* SeriesГрафОАКmin = nullptr;
    QLineSeries* SeriesГрафОАМmin = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QLineEdit* БАКmax = nullptr;
    QLineEdit* БАКmin = nullptr;
    QLineEdit* ОАКmax = nullptr;
    QLineEdit* ОАКmin = nullptr;
    QLineEdit* ОАМmax = nullptr;
    QLineEdit* ОАМmin = nullptr;
    QPushButton* ButtonВвестиДопЗначБАК = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // ---- reference tabs
    QToolButton* РасширПолеТаблРефБАК = nullptr;
    QToolButton* РасширПолеТаблРефОАК = nullptr;
    QToolButton* РасширПолеТаблРефОАМ = nullptr;
    DataGrid* ТаблРефЗначБАК = nullptr;
    DataGrid* ТаблРефЗначОАК = nullptr;
    DataGrid* ТаблРефЗначОАМ = nullptr;

    // ---- densitometry
    QGroupBox* GroupBox7 = nullptr;
    QLabel* ВсегоЗапДен = nullptr;
    QLabel* Label14 = nullptr;
    QComboBox* ComboBoxПокзатель_Ден = nullptr;
    QLabel* Label15 = nullptr;
    QComboBox* ComboBoxИмя_Ден = nullptr;
    QDateEdit* DateTimePickerДен_с = nullptr;
    QDateEdit* DateTimePickerДен_по = nullptr;
    QToolButton* ДЕНобновить = nullptr;
    QPushButton* СброситьФильтрДен = nullptr;
    QPushButton* ВыбДатВТаблДен = nullptr;
    NavigatorBar* NavigatorДен = nullptr;
    DataGrid* ТаблицаДен = nullptr;
    QChartView* ГрафДен = nullptr;
    QLineSeries* SeriesГрафДен = nullptr;
    QLineSeries* SeriesНорма = nullptr;
    QLineSeries* SeriesОстеопения = nullptr;
    QLineSeries* SeriesОстеопороз = nullptr;

    // ---- reminders
    QDateEdit* ДатаНапоминания = nullptr;
    DataGrid* Табл_Напоминаний = nullptr;
    NavigatorBar* DBNavigatorНапоминаний = nullptr;

    // ---- medications
    QGroupBox* GroupBoxЛек = nullptr;
    QLineEdit* EditНазвание = nullptr;
    QPlainTextEdit* MemoОписание = nullptr;
    QWidget* PanelДек = nullptr;
    QLineEdit* Поиск = nullptr;
    QToolButton* Button3 = nullptr;
    QToolButton* ButtonВвести = nullptr;
    NavigatorBar* NavigatorЛек = nullptr;
    DataGrid* ТабЛек = nullptr;

    // ---- doctor visits
    QGroupBox* GroupBox8 = nullptr;
    QPlainTextEdit* MemoПохВрач = nullptr;
    QWidget* PanelПохВрач = nullptr;
    QLineEdit* EditНайтиПохВрач = nullptr;
    QToolButton* ButtonНайтиПохВрач = nullptr;
    QToolButton* ButtonВвестиПохВрач = nullptr;
    NavigatorBar* NavigatorПохВрач = nullptr;
    DataGrid* ТабПохВрач = nullptr;

    // ---- neoplasms
    QGroupBox* GroupBoxНО = nullptr;
    QListWidget* ListBoxНО = nullptr;
    QLineEdit* EditГде = nullptr;
    QLineEdit* EditРазмеры = nullptr;
    QDoubleSpinBox* NBoxОбём = nullptr;
    QWidget* Panel1 = nullptr;
    QLineEdit* EditНайтиНО = nullptr;
    QToolButton* НайтиНО = nullptr;
    QToolButton* ВвестиНО = nullptr;
    NavigatorBar* NavigatorНовообразования = nullptr;
    DataGrid* ТабНовообразования = nullptr;
    QChartView* ГрафикНО = nullptr;
    QLineSeries* SeriesНО = nullptr;

    // ---- about
    QLabel* Image1 = nullptr;
    QPlainTextEdit* MemoОприложении = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs a user-triggered handler inside the guard.
    void guarded(const std::function<void()>& handler);
    void buildWindow();
    void buildMenu();
    void buildLabTablePage(analysis::LabKind& kind, QWidget* page, int groupNumber);
    void buildLabChartPage(analysis::LabKind& kind, QWidget* page, int groupNumber, const QString& buttonName);
    void buildReferencePage(analysis::LabKind& kind, QWidget* page);
    void buildDensitometryPages();
    void buildRemindersPage();
    void buildMedicationPage();
    void buildVisitsPage();
    void buildNeoplasmPages();
    void buildAboutPage();
    void connectHandlers();
    void createQueries();
    void setClosedState();
    void reveal();
    void loadTable(store::Query* query, const QString& sql, QLabel* countLabel);
    void fillPersonPicker(const QString& table, QComboBox* picker);
    void fillIndicatorPicker(store::Query* query, QComboBox* picker);
    void layoutGrid(DataGrid* grid, const QString& table);
    void postOnEdit(store::Query* query);
    void dateIntoRow(store::Query* query, QDateEdit* toDate);
    void placeOverlays();

    DialogService& m_dialogs;
    PasswordSetting& m_password;
    Clock m_clock;
};

} // namespace velentor::app
