#pragma once

#include "dialogservice.h"
#include "pages/pagekit.h"
#include "store/connection.h"

#include <QDateTime>
#include <QMainWindow>

#include <chrono>
#include <functional>
#include <optional>

class QAction;
class QChartView;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QUrl;

namespace velentor::store {
class Query;
}

namespace velentor::app {

class AboutPage;
class DataGrid;
class DensitometryPage;
class LabChartPageБАК;
class LabChartPageОАК;
class LabChartPageОАМ;
class LabTablePage;
class LabTablePageБАК;
class LabTablePageОАК;
class LabTablePageОАМ;
class MedicationsPage;
class NeoplasmChartPage;
class NeoplasmsPage;
class PasswordSetting;
class ReferencePageБАК;
class ReferencePageОАК;
class ReferencePageОАМ;
class RemindersPage;
class VisitsPage;

using Clock = std::function<QDateTime()>;

// The program's one window: the closed state (splash, connect button, title), the menu, connecting, and the open
// state's page tree, whose pages (src/app/pages) own their controls and handlers. The pages are built while
// connecting. Controls and handlers carry the names the users' manual and the support staff use; every control is
// also findable by its object name.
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
    // Hands a saved file to the desktop's program for its kind; false when no program took it. By default
    // QDesktopServices, switched off (taken as handed over) when VELENTOR_NO_OPEN is set.
    std::function<bool(const QUrl&)> openDocument;
    store::Connection Connection;

    // ---- window states
    bool isOpenState() const;
    bool pagesBuilt() const { return Закладки_Главные != nullptr; }

    // ---- start-up, connecting, grid layout
    void FormCreate();
    void ПодключитсяClick();
    void УпорядочиваниеТаблиц();
    void RemindersPass();
    // Saves what the user has typed and not yet saved, in every grid: an open cell editor's text, then every row
    // being edited or added (a new row nothing was entered into is dropped). When the file refuses a row, the user
    // hears why and is asked whether to go on without it (goOnQuestion); false when they stay, with the grid shown.
    bool saveEditsInProgress(const QString& goOnQuestion);

    // ---- menu (tform_glavn_menu.cpp)
    void ДозапБАКClick();
    void ДозапОАКClick();
    void ДозапОАМClick();
    void БАКЭксельClick();
    void ОАКЭксельClick();
    void ОАМЭксельClick();
    void СохрКартинБАКClick();
    void СохрКартинОАКClick();
    void СохрКартинОАМClick();
    void СохранитькопиюфайлаБДClick();
    void ОтчётДляВрачаClick(); // tform_glavn_report.cpp
    void CopyFileWithProgressBar1(const QString& Source, const QString& Destination);
    // Says in the status bar which file a save has just written: what was saved and the file's full path.
    void announceSaved(const QString& what, const QString& path);
    // Shows a message in the status bar and says it to a screen reader: the status label's accessible name and
    // description carry the text, and its change is announced.
    void showStatus(const QString& text);
    // passwordchange.cpp
    void СменитьПарольClick();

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

    // ---- the closed window
    QLabel* ImageЗаставка = nullptr;
    QPushButton* Подключится = nullptr;
    QLabel* Название = nullptr;

    // ---- built while connecting: the open window and its overlays
    QPlainTextEdit* MemoНапоминания = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Подождите = nullptr;
    QTabWidget* Закладки_Главные = nullptr;
    // The status bar's text: the file the last save wrote.
    QLabel* СообщениеСтроки = nullptr;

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
    QAction* ОтчётДляВрача = nullptr;
    QAction* СменитьПароль = nullptr;
    QMenu* ДозапНулями = nullptr;
    QAction* ДозапБАК = nullptr;
    QAction* ДозапОАМ = nullptr;
    QAction* ДозапОАК = nullptr;

    // ---- dialogs
    SaveFileRequest SaveDialog_Image;
    SaveFileRequest SaveDialogExel;

    // ---- the page tree (built while connecting)
    QWidget* Кровь = nullptr;
    QTabWidget* Закладки = nullptr;
    QWidget* Таблицы = nullptr;
    QTabWidget* ЗакладкиТаблиц = nullptr;
    LabTablePageБАК* БАК = nullptr;
    LabTablePageОАК* ОАК = nullptr;
    LabTablePageОАМ* ОАМ = nullptr;
    QWidget* Графики = nullptr;
    QTabWidget* ЗакладкиГрафиков = nullptr;
    LabChartPageБАК* ГрафБАК = nullptr;
    LabChartPageОАК* ГрафОАК = nullptr;
    LabChartPageОАМ* ГафОАМ = nullptr;
    NeoplasmChartPage* ГрафикНОиУ = nullptr;
    RemindersPage* Напоминания = nullptr;
    ReferencePageБАК* РефЗначенияБАК = nullptr;
    ReferencePageОАК* РефЗначенияОАК = nullptr;
    ReferencePageОАМ* РефЗначенияОАМ = nullptr;
    DensitometryPage* Денситометрия = nullptr;
    MedicationsPage* ПиёмЛек = nullptr;
    VisitsPage* ПохВрач = nullptr;
    NeoplasmsPage* Новообразования = nullptr;
    AboutPage* ОПрилож = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a user-triggered handler inside the guard.
    void guarded(const std::function<void()>& handler);
    void buildClosedWindow();
    void buildMenu();
    // The menu's icons, set while connecting.
    void setMenuIcons();
    // The open window: the page tree, the reminders memo and the overlays; once, just after the closed window is
    // first on screen, or while connecting when that comes first.
    void buildPages();
    void connectHandlers();
    void createQueries();
    void setClosedState();
    void reveal();
    void loadTable(store::Query* query, const QString& sql, QLabel* countLabel);
    void fillPersonPicker(const QString& table, QComboBox* picker);
    // After a posted row of table: a name its picker does not list yet is added where connecting would list it.
    void listNewPerson(store::Query& query, const QString& table, QComboBox* picker, int row, bool inserted);
    void watchNewPersons();
    void fillIndicatorPicker(store::Query* query, QComboBox* picker);
    void layoutGrid(DataGrid* grid, const QString& table);
    void placeOverlays();
    // The wait text over the window, made the first time it is needed (connecting may wait for a locked file).
    QLabel& waitText();
    PageContext pageContext();

    DialogService& m_dialogs;
    PasswordSetting& m_password;
    Clock m_clock;
    bool m_connecting = false;
    bool m_pagesQueued = false;
    // Long enough for the first paint to reach the screen, well short of the time a user takes to press.
    static constexpr std::chrono::milliseconds kPagesAfterFirstShow{150};
};

} // namespace velentor::app
