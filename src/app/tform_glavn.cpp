#include "tform_glavn.h"

#include "accessconversion.h"
#include "datagrid.h"
#include "firstrun.h"
#include "guard.h"
#include "icons.h"
#include "journals/reminders.h"
#include "labsheet/panels.h"
#include "pages/densitometrypage.h"
#include "pages/journalpages.h"
#include "pages/labkindpages.h"
#include "pages/reminderspage.h"
#include "passwordsetting.h"
#include "rangeflags.h"
#include "splash.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "waittext.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace velentor::app {

TForm_Glavn::TForm_Glavn(DialogService& dialogs, PasswordSetting& password, Clock clock, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_password(password), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
    openDocument = [](const QUrl& url) {
        return qEnvironmentVariableIsSet("VELENTOR_NO_OPEN") || QDesktopServices::openUrl(url);
    };
    setObjectName(QStringLiteral("Form_Glavn"));
    setWindowTitle(QStringLiteral("Главное окно приложения \"Velentor\""));
    setCursor(Qt::PointingHandCursor);
    // The designed restored size, within a smaller screen (a desktop without a window manager does not maximize).
    QSize restored(1345, 696);
    if (const QScreen* shown = screen())
        restored = restored.boundedTo(shown->availableSize());
    resize(restored);
    FormCreate();
    createQueries();
    buildClosedWindow();
    buildMenu();
    connectHandlers();
    setClosedState();
}

TForm_Glavn::~TForm_Glavn()
{
    // The grids and queries are Qt children; the connection closes after them.
    delete centralWidget();
    const auto queries = findChildren<store::Query*>(QString(), Qt::FindDirectChildrenOnly);
    for (store::Query* q : queries)
        delete q;
}

void TForm_Glavn::FormCreate()
{
    dataFolder = QDir::currentPath();
    // Temporary files of runs killed part-way (this program's or velentor-db's) go before anything else is done.
    removeLeftovers(dataFolder);
    startMoment = now();
    foundBefore = false;
}

void TForm_Glavn::guarded(const std::function<void()>& handler)
{
    runGuarded(m_dialogs, handler);
}

void TForm_Glavn::createQueries()
{
    const auto make = [this](const QString& name) { return new store::Query(Connection, name, this); };
    Query_БАК = make(QStringLiteral("Query_БАК"));
    Query_ОАК = make(QStringLiteral("Query_ОАК"));
    Query_ОАМ = make(QStringLiteral("Query_ОАМ"));
    QueryДен = make(QStringLiteral("QueryДен"));
    Query_Напоминаний = make(QStringLiteral("Query_Напоминаний"));
    QueryРефЗначБАК = make(QStringLiteral("QueryРефЗначБАК"));
    QueryРефЗначОАК = make(QStringLiteral("QueryРефЗначОАК"));
    QueryРефЗначОАМ = make(QStringLiteral("QueryРефЗначОАМ"));
    QueryЛек = make(QStringLiteral("QueryЛек"));
    QueryПохВрач = make(QStringLiteral("QueryПохВрач"));
    QueryНО = make(QStringLiteral("QueryНО"));
    QueryПовторения = make(QStringLiteral("QueryПовторения"));
    QueryВыбРефЗнач = make(QStringLiteral("QueryВыбРефЗнач"));
    watchNewPersons();
}

void TForm_Glavn::watchNewPersons()
{
    // A family enters a new person's first analysis and wants to chart it now, not after connecting again.
    const auto watch = [this](store::Query* query, auto page) {
        connect(query, &store::Query::rowPosted, this, [this, query, page](int row, bool inserted) {
            if (!pagesBuilt())
                return;
            try {
                const auto* kindPage = this->*page;
                listNewPerson(*query, kindPage->kind().table, kindPage->personPicker(), row, inserted);
            } catch (const store::StoreError&) {
                // The row is saved whatever the list does; connecting again lists the name.
            }
        });
    };
    watch(Query_БАК, &TForm_Glavn::БАК);
    watch(Query_ОАК, &TForm_Glavn::ОАК);
    watch(Query_ОАМ, &TForm_Glavn::ОАМ);
    watch(QueryДен, &TForm_Glavn::Денситометрия);
}

void TForm_Glavn::buildClosedWindow()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Название = makeLabel(QStringLiteral("Velentor v.14"), central, QStringLiteral("Название"));
    Название->setFont(sized(font(), 24, true));
    Название->setFixedHeight(41);
    Название->setAlignment(Qt::AlignCenter);
    layout->addWidget(Название);

    ImageЗаставка = new SplashPicture(central);
    ImageЗаставка->setObjectName(QStringLiteral("ImageЗаставка"));
    ImageЗаставка->setMinimumSize(1, 1);
    ImageЗаставка->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ImageЗаставка->setAccessibleName(QStringLiteral("Заставка"));
    layout->addWidget(ImageЗаставка, 1);

    // Centred over the window.
    Подключится = makeButton(QStringLiteral("Подключится"), QStringLiteral("Подключится к БД"),
                             QStringLiteral("Подключиться к базе данных"), central);
    Подключится->setFixedSize(530, 115);
    Подключится->setFont(sized(font(), 28, true));
    Подключится->setCheckable(true);
    Подключится->setStyleSheet(QStringLiteral(
        "QPushButton { color: tomato; background: rgba(255,255,255,210); border: 2px solid #9ab; border-radius: 12px; }"
        "QPushButton:focus { color: tomato; }"
        "QPushButton:hover { color: slateblue; }"
        "QPushButton:pressed, QPushButton:checked { color: teal; }"));
}

void TForm_Glavn::buildMenu()
{
    QMenuBar* bar = menuBar();
    Сохранения = bar->addMenu(QStringLiteral("Сохранения"));
    Сохранения->setObjectName(QStringLiteral("Сохранения"));
    СохранитькопиюфайлаБД = Сохранения->addAction(QStringLiteral("Копию файла БД"));
    СохранитькопиюфайлаБД->setObjectName(QStringLiteral("СохранитькопиюфайлаБД"));
    ФильтрВExelБАК = Сохранения->addMenu(QStringLiteral("Отфильтрованные данные в Exel:"));
    ФильтрВExelБАК->setObjectName(QStringLiteral("ФильтрВExelБАК"));
    const auto item = [](QMenu* menu, const QString& name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    БАКЭксель = item(ФильтрВExelБАК, QStringLiteral("БАКЭксель"), QStringLiteral("БАК"));
    ОАКЭксель = item(ФильтрВExelБАК, QStringLiteral("ОАКЭксель"), QStringLiteral("ОАК"));
    ОАМЭксель = item(ФильтрВExelБАК, QStringLiteral("ОАМЭксель"), QStringLiteral("ОАМ"));
    СохранитьКартинкуГрафика = Сохранения->addMenu(QStringLiteral("Картинки графиков:"));
    СохранитьКартинкуГрафика->setObjectName(QStringLiteral("СохранитьКартинкуГрафика"));
    СохрКартинБАК = item(СохранитьКартинкуГрафика, QStringLiteral("СохрКартинБАК"), QStringLiteral("БАК"));
    СохрКартинОАК = item(СохранитьКартинкуГрафика, QStringLiteral("СохрКартинОАК"), QStringLiteral("ОАК"));
    СохрКартинОАМ = item(СохранитьКартинкуГрафика, QStringLiteral("СохрКартинОАМ"), QStringLiteral("ОАМ"));
    ОтчётДляВрача = item(Сохранения, QStringLiteral("ОтчётДляВрача"), QStringLiteral("Отчёт для врача (PDF)…"));
    ОтчётДляВрача->setStatusTip(QStringLiteral("Сохранить отчёт для врача в файл PDF"));
    СменитьПароль = item(Сохранения, QStringLiteral("СменитьПароль"), QStringLiteral("Сменить пароль базы…"));
    СменитьПароль->setStatusTip(QStringLiteral("Сменить пароль, которым зашифрован файл базы данных"));
    ДозапНулями = bar->addMenu(QStringLiteral("  Дозаполнить нулями ячейки таблиц"));
    ДозапНулями->setObjectName(QStringLiteral("ДозапНулями"));
    ДозапБАК = item(ДозапНулями, QStringLiteral("ДозапБАК"), QStringLiteral("БАК"));
    ДозапОАМ = item(ДозапНулями, QStringLiteral("ДозапОАМ"), QStringLiteral("ОАМ"));
    ДозапОАК = item(ДозапНулями, QStringLiteral("ДозапОАК"), QStringLiteral("ОАК"));
    for (QAction* a : {БАКЭксель, ОАКЭксель, ОАМЭксель, СохрКартинБАК, СохрКартинОАК, СохрКартинОАМ})
        a->setVisible(false);
    const QString home = QDir::homePath();
    SaveDialog_Image = {QStringLiteral("Сохранение файла графика."), QStringLiteral("График анализа..."),
                        QStringLiteral("*.bmp"), home};
    SaveDialogExel = {QStringLiteral("Сохранение таблицы анализов."), QStringLiteral("Таблица..."),
                      QStringLiteral("*.xlsx"), home};
}

void TForm_Glavn::setMenuIcons()
{
    // Decoding the style's icons costs the start noticeable time, and the menu that shows them is hidden until the
    // database is connected.
    СохранитькопиюфайлаБД->setIcon(standardIcon(QStyle::SP_DriveHDIcon));
    ФильтрВExelБАК->setIcon(standardIcon(QStyle::SP_FileDialogDetailedView));
    СохранитьКартинкуГрафика->setIcon(standardIcon(QStyle::SP_FileDialogInfoView));
}

void TForm_Glavn::connectHandlers()
{
    const auto trigger = [this](QAction* action, void (TForm_Glavn::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    // A click, the keyboard and a screen reader's "Press" all check the button, and a screen reader's "Toggle"
    // checks it without a click: connecting follows the checking, so each of them connects, once.
    connect(Подключится, &QPushButton::toggled, this, [this](bool checked) {
        if (!checked || m_connecting)
            return;
        {
            // The wait text lets events through; a second press meanwhile must not start a second connect.
            const QScopedValueRollback<bool> busy(m_connecting, true);
            guarded([this] { ПодключитсяClick(); });
        }
        if (!isOpenState())
            Подключится->setChecked(false);
    });
    trigger(ДозапБАК, &TForm_Glavn::ДозапБАКClick);
    trigger(ДозапОАК, &TForm_Glavn::ДозапОАКClick);
    trigger(ДозапОАМ, &TForm_Glavn::ДозапОАМClick);
    trigger(БАКЭксель, &TForm_Glavn::БАКЭксельClick);
    trigger(ОАКЭксель, &TForm_Glavn::ОАКЭксельClick);
    trigger(ОАМЭксель, &TForm_Glavn::ОАМЭксельClick);
    trigger(СохрКартинБАК, &TForm_Glavn::СохрКартинБАКClick);
    trigger(СохрКартинОАК, &TForm_Glavn::СохрКартинОАКClick);
    trigger(СохрКартинОАМ, &TForm_Glavn::СохрКартинОАМClick);
    trigger(СохранитькопиюфайлаБД, &TForm_Glavn::СохранитькопиюфайлаБДClick);
    trigger(ОтчётДляВрача, &TForm_Glavn::ОтчётДляВрачаClick);
    trigger(СменитьПароль, &TForm_Glavn::СменитьПарольClick);
}

bool TForm_Glavn::isOpenState() const
{
    return Закладки_Главные && !Закладки_Главные->isHidden() && Подключится->isHidden();
}

void TForm_Glavn::setClosedState()
{
    // The open window's parts do not exist yet; they are built hidden while connecting.
    ImageЗаставка->show();
    Подключится->show();
    Название->show();
    Сохранения->menuAction()->setVisible(false);
    СохранитькопиюфайлаБД->setVisible(false);
    ОтчётДляВрача->setVisible(false);
    ДозапНулями->menuAction()->setVisible(false);
    placeOverlays();
}

void TForm_Glavn::reveal()
{
    Сохранения->menuAction()->setVisible(true);
    СохранитькопиюфайлаБД->setVisible(true);
    ОтчётДляВрача->setVisible(true);
    ДозапНулями->menuAction()->setVisible(true);
    Подключится->hide();
    ImageЗаставка->hide();
    Название->hide();
    MemoНапоминания->show();
    Закладки_Главные->show();
    statusBar()->show();
}

void TForm_Glavn::placeOverlays()
{
    QWidget* c = centralWidget();
    if (!c)
        return;
    const auto centre = [c](QWidget* w) {
        if (!w)
            return;
        w->move((c->width() - w->width()) / 2, (c->height() - w->height()) / 2);
        w->raise();
    };
    centre(Подключится);
    centre(ProgressBar1);
    centre(Подождите);
}

QLabel& TForm_Glavn::waitText()
{
    if (!Подождите) {
        Подождите = makeLabel(QStringLiteral("Подождите......"), centralWidget(), QStringLiteral("Подождите"));
        Подождите->setFixedSize(345, 121);
        Подождите->setFont(sized(font(), 36, true));
        Подождите->setStyleSheet(QStringLiteral("color: crimson;"));
        Подождите->setAlignment(Qt::AlignCenter);
        // Opaque, so that it reads clearly over the connect button or a grid.
        Подождите->setAutoFillBackground(true);
        Подождите->hide();
    }
    return *Подождите;
}

void TForm_Glavn::closeEvent(QCloseEvent* event)
{
    // Grids without a post-on-edit handler hold a corrected cell until the navigator's Post: closing must not drop it.
    if (!saveEditsInProgress(QStringLiteral("Закрыть программу без этого изменения?"))) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TForm_Glavn::saveEditsInProgress(const QString& goOnQuestion)
{
    const auto grids = findChildren<DataGrid*>();
    for (DataGrid* grid : grids)
        if (!grid->commitOpenEditor())
            return false; // a text that was not kept is back in its cell, said
    const auto queries = findChildren<store::Query*>(QString(), Qt::FindDirectChildrenOnly);
    for (store::Query* q : queries) {
        if (!q->isOpen() || (q->state() != store::Query::State::Edit && q->state() != store::Query::State::Insert))
            continue;
        try {
            if (q->state() == store::Query::State::Insert && !q->isModified())
                q->cancel();
            else
                q->post();
            continue;
        } catch (const store::StoreError& e) {
            DataGrid* grid = nullptr;
            for (DataGrid* g : grids)
                if (&g->query() == q)
                    grid = g;
            const QString table = grid && !grid->accessibleName().isEmpty() ? grid->accessibleName() : q->tableName();
            if (m_dialogs.confirm(
                    QStringLiteral("Изменение не сохранено: «%1».\r%2\r%3").arg(table, e.message(), goOnQuestion))) {
                q->cancel();
                continue;
            }
            // The user stays to mend or cancel the row: show it.
            if (grid) {
                for (QWidget* w = grid; w; w = w->parentWidget())
                    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
                        if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
                            if (tabs->indexOf(w) >= 0)
                                tabs->setCurrentWidget(w);
                            break;
                        }
                grid->setFocus();
            }
            return false;
        }
    }
    return true;
}

void TForm_Glavn::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeOverlays();
}

void TForm_Glavn::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (QWindow* handle = windowHandle(); handle && !m_pagesQueued && !pagesBuilt())
        handle->installEventFilter(this);
}

bool TForm_Glavn::eventFilter(QObject* watched, QEvent* event)
{
    // The pages are built a moment after the closed window is first on screen, while the user reads it: the
    // start is not held up by them and connecting no longer pays for them. A press that comes sooner builds
    // them itself.
    if (event->type() == QEvent::Expose && watched == windowHandle() && !m_pagesQueued) {
        m_pagesQueued = true;
        watched->removeEventFilter(this);
        QTimer::singleShot(kPagesAfterFirstShow, this, [this] { guarded([this] { buildPages(); }); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- connecting and loading ----

void TForm_Glavn::loadTable(store::Query* query, const QString& sql, QLabel* countLabel)
{
    query->close();
    query->clearSql();
    query->addSql(sql);
    query->open();
    if (countLabel)
        countLabel->setText(QStringLiteral("Всего записей: ") + QString::number(query->recordCount()));
}

void TForm_Glavn::fillPersonPicker(const QString& table, QComboBox* picker)
{
    loadTable(QueryПовторения, QStringLiteral("SELECT DISTINCT Имя FROM ") + table, nullptr);
    const int n = QueryПовторения->recordCount();
    for (int r = 1; r <= n; ++r) {
        QueryПовторения->setRecNo(r);
        picker->addItem(QueryПовторения->fieldByName(QStringLiteral("Имя")).asString());
    }
    picker->setCurrentIndex(-1);
}

void TForm_Glavn::listNewPerson(store::Query& query, const QString& table, QComboBox* picker, int row, bool inserted)
{
    const int nameField = query.fieldIndex(QStringLiteral("Имя"));
    if (nameField < 0 && !inserted)
        return; // a view without the name changes no name; a row added there has none
    const QString name = nameField >= 0 ? query.cellText(row, nameField) : QString();
    constexpr Qt::MatchFlags exact = Qt::MatchExactly | Qt::MatchCaseSensitive;
    if (picker->findText(name, exact) >= 0)
        return;
    // The names in the order connecting lists them; each one not listed yet goes right after its listed forerunner.
    store::Query names(Connection, QStringLiteral("QueryНовыеИмена"));
    names.addSql(QStringLiteral("SELECT DISTINCT Имя FROM ") + store::quoteIdentifier(table));
    names.open();
    int at = 0;
    for (int r = 0; r < names.recordCount(); ++r) {
        const QString listedName = names.cellText(r, 0);
        if (const int listed = picker->findText(listedName, exact); listed >= 0) {
            at = listed + 1;
            continue;
        }
        picker->insertItem(at, listedName);
        // The page knows the last pick by its place in the list: it moves down with it.
        if (const int last = picker->property("lastPicked").toInt(); last > at)
            picker->setProperty("lastPicked", last + 1);
        ++at;
    }
}

void TForm_Glavn::fillIndicatorPicker(store::Query* query, QComboBox* picker)
{
    // First the way back from one indicator to all of the person's columns.
    addAllIndicatorsEntry(picker);
    const int c = query->fieldCount();
    for (int i = store::schema::kFirstIndicatorColumn; i < c; ++i)
        picker->addItem(query->fieldName(i));
    picker->setCurrentIndex(-1);
}

void TForm_Glavn::ПодключитсяClick()
{
    // Connecting anew reloads every query: what was typed and not yet saved is saved first.
    if (!saveEditsInProgress(QStringLiteral("Подключиться заново без этого изменения?")))
        abortSilently();
    const QString path = dataFolder + QLatin1Char('/') + store::schema::kDatabaseFileName;
    // What a conversion killed part-way left goes first, whatever the file is now.
    removeConversionLeftovers(dataFolder);
    if (!QFileInfo(path).isFile()) {
        // A first start: the missing file said with the ways in (a new database, an Access one converted, the
        // backup copy restored) in one box; then connect.
        if (!offerFirstRun(dataFolder, m_dialogs, m_password, this))
            abortSilently();
    } else if (isAccessFile(path)) {
        // A family's Access database put in place: it becomes a Velentor database, or nothing is opened.
        if (!offerAccessConversion(dataFolder, this, m_dialogs, m_password))
            abortSilently();
    }

    try {
        // Opening waits up to the busy timeout for a file another program holds, and loading takes its time: the
        // wait text is up meanwhile.
        std::optional<WaitText> wait;
        Connection.close();
        std::optional<QString> password = m_password.read();
        if (!password) {
            const std::optional<PasswordAnswer> answer =
                m_dialogs.askPassword(QStringLiteral("Пароль базы данных %1:").arg(store::schema::kDatabaseFileName),
                                      m_password.canRemember());
            if (!answer)
                abortSilently();
            password = answer->password;
            wait.emplace(waitText());
            Connection.open(path, *password);
            if (answer->remember)
                rememberOrSay(m_password, m_dialogs, *password);
        } else {
            wait.emplace(waitText());
            try {
                Connection.open(path, *password);
            } catch (const store::StoreError&) {
                // A remembered password that no longer fits is dropped, so the next press asks again.
                if (m_password.cameFromKeyring())
                    m_password.forget();
                throw;
            }
        }
        // The panels' table is made beside the program's tables once, with a standard panel per kind; a file that
        // refuses the write still connects, its forms offering the standard panels unstored.
        try {
            labsheet::ensurePanels(Connection);
        } catch (const store::StoreError&) {
        }
        // Built already unless the press came within a moment of the window first showing.
        buildPages();
        // The flags of the grids follow the reference tables of the file just opened.
        for (LabTablePage* page : std::initializer_list<LabTablePage*>{БАК, ОАК, ОАМ})
            page->rangeFlags()->reloadRanges();
        loadTable(Query_БАК, БАК->kind().fullSql, БАК->countLabel());
        loadTable(Query_ОАК, ОАК->kind().fullSql, ОАК->countLabel());
        loadTable(Query_ОАМ, ОАМ->kind().fullSql, ОАМ->countLabel());
        loadTable(QueryДен, Денситометрия->kind().fullSql, Денситометрия->countLabel());
        loadTable(Query_Напоминаний, QStringLiteral("SELECT * FROM Таб_Напоминания ORDER BY Дата"), nullptr);
        loadTable(QueryРефЗначБАК, QStringLiteral("SELECT * FROM Таб_рефЗначБАК"), nullptr);
        loadTable(QueryРефЗначОАК, QStringLiteral("SELECT * FROM Таб_рефЗначОАК"), nullptr);
        loadTable(QueryРефЗначОАМ, QStringLiteral("SELECT * FROM Таб_рефЗначОАМ"), nullptr);
        loadTable(QueryЛек, QStringLiteral("SELECT * FROM Tab_Lek ORDER BY Дата"), nullptr);
        loadTable(QueryПохВрач, QStringLiteral("SELECT * FROM Таб_ПоходыВрач ORDER BY Дата"), nullptr);
        loadTable(QueryНО, QStringLiteral("SELECT * FROM Таб_Новообразования ORDER BY Дата"), nullptr);
        fillPersonPicker(QStringLiteral("Таб_БАК"), БАК->personPicker());
        fillPersonPicker(QStringLiteral("Таб_ОАК"), ОАК->personPicker());
        fillPersonPicker(QStringLiteral("Таб_ОАМ"), ОАМ->personPicker());
        fillPersonPicker(QStringLiteral("Таб_Ден"), Денситометрия->personPicker());
        УпорядочиваниеТаблиц();
        fillIndicatorPicker(Query_БАК, БАК->indicatorPicker());
        fillIndicatorPicker(Query_ОАК, ОАК->indicatorPicker());
        fillIndicatorPicker(Query_ОАМ, ОАМ->indicatorPicker());
        fillIndicatorPicker(QueryДен, Денситометрия->indicatorPicker());
        wait.reset();
        m_dialogs.information(QStringLiteral("Соединение установлено."));
        // Said once here rather than at the first entry the file refuses.
        if (Connection.isReadOnly())
            m_dialogs.information(QStringLiteral("Базу данных можно только читать: записи видны, но новые и "
                                                 "изменённые записи не сохранятся.\r") +
                                  Connection.readOnlyReason());
    } catch (const store::StoreError& e) {
        m_dialogs.warning(QStringLiteral("Не удалось подключится."), e.detail().isEmpty() ? e.message() : e.detail());
        // Without the reminders the window cannot open: stay closed so the user can try again.
        if (!Query_Напоминаний->isOpen())
            abortSilently();
    }

    RemindersPass();
    reveal();
}

// ---- grid layout ----

void TForm_Glavn::layoutGrid(DataGrid* grid, const QString& table)
{
    struct Layout
    {
        QList<std::pair<int, int>> fixed;
        int wideFrom = -1, wideTo = -1, wideWidth = 0;
        // The long text of a journal, which narrows so that the date beside it stays on screen; -1 for none.
        int shrinking = -1;
    };
    // Дата is not locked: a date typed into it is kept, in every view, as the date button's is.
    static const QHash<QString, Layout> layouts = {
        {QStringLiteral("DBGТаблицаБАК"), {{{1, 100}, {2, 110}, {3, 50}}, 4, 87, 260}},
        {QStringLiteral("DBGТаблицаОАК"), {{{1, 100}, {2, 110}, {3, 50}}, 4, 39, 260}},
        {QStringLiteral("DBGТаблицаОАМ"), {{{1, 100}, {2, 110}, {3, 50}}, 4, 39, 260}},
        {QStringLiteral("ТабЛек"), {{{1, 400}, {2, 800}, {3, 170}}, -1, -1, 0, 2}},
        {QStringLiteral("ТабПохВрач"), {{{1, 1000}, {2, 170}}, -1, -1, 0, 1}},
        {QStringLiteral("ТабНовообразования"), {{{1, 1000}, {2, 170}}, -1, -1, 0, 1}},
        {QStringLiteral("Табл_Напоминаний"), {{{1, 170}, {2, 150}, {3, 150}, {4, 960}}, -1, -1, 0}},
        {QStringLiteral("ТаблРефЗначБАК"), {{}, 0, 55, 100}},
        {QStringLiteral("ТаблРефЗначОАК"), {{}, 0, 35, 100}},
        {QStringLiteral("ТаблРефЗначОАМ"), {{}, 0, 34, 100}},
        {QStringLiteral("ТаблицаДен"), {{{1, 70}, {2, 110}, {3, 50}, {4, 100}, {5, 70}}, 6, 51, 310}},
    };
    store::Query& q = grid->query();
    if (!q.isOpen())
        return;
    // A grid narrowed to one indicator keeps the widths its filter gave it: the layout is for whole tables.
    const QList<store::ColumnInfo> columns = Connection.columns(table);
    if (q.fieldCount() == 0 || q.fieldName(0) != columns.constFirst().name)
        return;
    const Layout& l = layouts[grid->objectName()];
    grid->setColumnHiddenChecked(0, true);
    // The hidden key is never typed into.
    grid->setColumnReadOnlyChecked(0);
    for (const auto& [position, width] : l.fixed)
        grid->setColumnWidthChecked(position, width);
    for (int position = l.wideFrom; l.wideFrom >= 0 && position <= l.wideTo; ++position)
        grid->setColumnWidthChecked(position, l.wideWidth);
    // Where a designed width cuts names or dates, the text wins.
    if (l.shrinking >= 0)
        grid->setShrinkingColumn(l.shrinking, grid->columnWidth(l.shrinking));
    grid->fitColumnsToContent();
}

void TForm_Glavn::УпорядочиваниеТаблиц()
{
    if (!pagesBuilt())
        return;
    layoutGrid(БАК->grid(), БАК->kind().table);
    layoutGrid(ОАК->grid(), ОАК->kind().table);
    layoutGrid(ОАМ->grid(), ОАМ->kind().table);
    layoutGrid(ПиёмЛек->grid(), QStringLiteral("Tab_Lek"));
    layoutGrid(ПохВрач->grid(), QStringLiteral("Таб_ПоходыВрач"));
    layoutGrid(Новообразования->grid(), QStringLiteral("Таб_Новообразования"));
    layoutGrid(Напоминания->grid(), QStringLiteral("Таб_Напоминания"));
    layoutGrid(РефЗначенияБАК->grid(), БАК->kind().referenceTable);
    layoutGrid(РефЗначенияОАК->grid(), ОАК->kind().referenceTable);
    layoutGrid(РефЗначенияОАМ->grid(), ОАМ->kind().referenceTable);
    layoutGrid(Денситометрия->grid(), Денситометрия->kind().table);
}

void TForm_Glavn::RemindersPass()
{
    const QList<journals::Reminder> all = journals::readReminders(*Query_Напоминаний);
    for (const QString& box : journals::startAnnouncements(all, startMoment))
        m_dialogs.plain(box);
    // What is due now, the oldest overdue first; done ones and those further ahead than the setting stay in the grid.
    MemoНапоминания->setPlainText(
        journals::paneText(journals::dueReminders(all, now().date(), journals::daysAheadSetting())));
    MemoНапоминания->moveCursor(QTextCursor::Start);
}

} // namespace velentor::app
