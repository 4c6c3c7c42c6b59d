#include "tform_glavn.h"

#include "analysis/charts.h"
#include "datagrid.h"
#include "doubleclickbutton.h"
#include "guard.h"
#include "icons.h"
#include "navigatorbar.h"
#include "passwordsetting.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/storeerror.h"

#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velentor::app {

namespace {

// Font sizes are given in device-independent pixels, as the window was designed.
QFont sized(QFont f, qreal pixels, bool bold = false)
{
    f.setPixelSize(qRound(pixels));
    f.setBold(bold);
    return f;
}

QDateEdit* makeDateEdit(const QString& name, const QString& accessible, const QDate& date, QWidget* parent)
{
    auto* e = new QDateEdit(date, parent);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setMinimumDate(QDate(1900, 1, 1));
    return e;
}

QComboBox* makeCombo(const QString& name, const QString& accessible, const QString& hint, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setAccessibleName(accessible);
    if (!hint.isEmpty())
        c->setToolTip(hint);
    return c;
}

QToolButton* makeToolButton(const QString& name, const QString& accessible, const QString& hint,
                            QStyle::StandardPixmap icon, QWidget* parent, const QString& text = {})
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    b->setToolTip(hint);
    b->setIcon(standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    if (!text.isEmpty()) {
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton* makeButton(const QString& name, const QString& text, const QString& accessible, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* makeLabel(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QWidget* addPage(QTabWidget* tabs, const QString& name, const QString& caption)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(name);
    tabs->addTab(page, caption);
    return page;
}

QTabWidget* makeTabs(const QString& name, qreal captionSize, QWidget* parent)
{
    auto* tabs = new QTabWidget(parent);
    tabs->setObjectName(name);
    tabs->tabBar()->setFont(sized(tabs->font(), captionSize));
    tabs->setDocumentMode(true);
    return tabs;
}

QPixmap splashPicture()
{
    // Drawn small and scaled by the label: a full-size gradient costs noticeable start-up time.
    QPixmap pixmap(448, 232);
    QLinearGradient gradient(0, 0, 0, 232);
    gradient.setColorAt(0, QColor(0xE8, 0xF4, 0xF8));
    gradient.setColorAt(1, QColor(0xB8, 0xD8, 0xE8));
    QPainter p(&pixmap);
    p.fillRect(pixmap.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xDC, 0x14, 0x3C, 90), 3.5));
    QPainterPath pulse;
    pulse.moveTo(0, 187);
    const QList<QPointF> points = {{140, 187}, {157, 157}, {173, 213}, {190, 140}, {207, 187}, {448, 187}};
    for (const QPointF& pt : points)
        pulse.lineTo(pt);
    p.drawPath(pulse);
    return pixmap;
}

} // namespace

TForm_Glavn::TForm_Glavn(DialogService& dialogs, PasswordSetting& password, Clock clock, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_password(password), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
    setObjectName(QStringLiteral("Form_Glavn"));
    setWindowTitle(QStringLiteral("Главное окно приложения \"Velentor\""));
    setCursor(Qt::PointingHandCursor);
    resize(1345, 696);
    FormCreate();
    createQueries();
    buildWindow();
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

    const auto setup = [](analysis::LabKind& k, const QString& name, store::Query* q, store::Query* ref, int wide,
                          int title, int heading, bool dataFont) {
        k.name = name;
        k.table = QStringLiteral("Таб_") + name;
        k.referenceTable = QStringLiteral("Таб_рефЗнач") + name;
        k.fullSql = QStringLiteral("SELECT * FROM Таб_%1 ORDER BY Дата").arg(name);
        k.query = q;
        k.referenceQuery = ref;
        k.wideLeadingColumns = wide;
        k.titleFontSize = title;
        k.headingFontSize = heading;
        k.dataRowsFont = dataFont;
    };
    setup(kindБАК, QStringLiteral("БАК"), Query_БАК, QueryРефЗначБАК, 3, 18, 16, true);
    setup(kindОАК, QStringLiteral("ОАК"), Query_ОАК, QueryРефЗначОАК, 2, 16, 14, false);
    setup(kindОАМ, QStringLiteral("ОАМ"), Query_ОАМ, QueryРефЗначОАМ, 2, 16, 14, false);
    kindДен.query = QueryДен;
}

void TForm_Glavn::buildWindow()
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

    ImageЗаставка = makeLabel(QString(), central, QStringLiteral("ImageЗаставка"));
    ImageЗаставка->setPixmap(splashPicture());
    ImageЗаставка->setScaledContents(true);
    ImageЗаставка->setMinimumSize(1, 1);
    ImageЗаставка->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ImageЗаставка->setAccessibleName(QStringLiteral("Заставка"));
    layout->addWidget(ImageЗаставка, 1);

    Закладки_Главные = makeTabs(QStringLiteral("Закладки_Главные"), 24, central);
    layout->addWidget(Закладки_Главные, 1);

    MemoНапоминания = new QPlainTextEdit(central);
    MemoНапоминания->setObjectName(QStringLiteral("MemoНапоминания"));
    MemoНапоминания->setAccessibleName(QStringLiteral("Напоминания: сколько дней осталось"));
    MemoНапоминания->setReadOnly(true);
    MemoНапоминания->setFont(sized(font(), 18));
    MemoНапоминания->setFixedHeight(77);
    layout->addWidget(MemoНапоминания);

    // Overlays centred over the window.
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

    ProgressBar1 = new QProgressBar(central);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Ход копирования файла базы данных"));
    ProgressBar1->setFixedSize(755, 20);
    ProgressBar1->setOrientation(Qt::Horizontal);

    Подождите = makeLabel(QStringLiteral("Подождите......"), central, QStringLiteral("Подождите"));
    Подождите->setFixedSize(345, 121);
    Подождите->setFont(sized(font(), 36, true));
    Подождите->setStyleSheet(QStringLiteral("color: crimson;"));
    Подождите->setAlignment(Qt::AlignCenter);

    // Page tree
    Кровь = addPage(Закладки_Главные, QStringLiteral("Кровь"), QStringLiteral("Кровь"));
    Закладки = makeTabs(QStringLiteral("Закладки"), 20, Кровь);
    (new QVBoxLayout(Кровь))->addWidget(Закладки);
    Таблицы = addPage(Закладки, QStringLiteral("Таблицы"), QStringLiteral("Таблицы"));
    ЗакладкиТаблиц = makeTabs(QStringLiteral("ЗакладкиТаблиц"), 18, Таблицы);
    (new QVBoxLayout(Таблицы))->addWidget(ЗакладкиТаблиц);
    БАК = addPage(ЗакладкиТаблиц, QStringLiteral("БАК"), QStringLiteral("БАК"));
    ОАК = addPage(ЗакладкиТаблиц, QStringLiteral("ОАК"), QStringLiteral("ОАК"));
    ОАМ = addPage(ЗакладкиТаблиц, QStringLiteral("ОАМ"), QStringLiteral("ОАМ"));
    Графики = addPage(Закладки, QStringLiteral("Графики"), QStringLiteral("Графики"));
    ЗакладкиГрафиков = makeTabs(QStringLiteral("ЗакладкиГрафиков"), 18, Графики);
    (new QVBoxLayout(Графики))->addWidget(ЗакладкиГрафиков);
    ГрафБАК = addPage(ЗакладкиГрафиков, QStringLiteral("ГрафБАК"), QStringLiteral("БАК"));
    ГрафОАК = addPage(ЗакладкиГрафиков, QStringLiteral("ГрафОАК"), QStringLiteral("ОАК"));
    ГафОАМ = addPage(ЗакладкиГрафиков, QStringLiteral("ГафОАМ"), QStringLiteral("ОАМ"));
    ГрафикНОиУ = addPage(ЗакладкиГрафиков, QStringLiteral("ГрафикНОиУ"), QStringLiteral("Новообразования и увеличения"));
    Напоминания = addPage(Закладки, QStringLiteral("Напоминания"), QStringLiteral("Напоминания"));
    РефЗначенияБАК = addPage(Закладки, QStringLiteral("РефЗначенияБАК"), QStringLiteral("РефЗначенияБАК"));
    РефЗначенияОАК = addPage(Закладки, QStringLiteral("РефЗначенияОАК"), QStringLiteral("РефЗначенияОАК"));
    РефЗначенияОАМ = addPage(Закладки, QStringLiteral("РефЗначенияОАМ"), QStringLiteral("РефЗначенияОАМ"));
    Денситометрия = addPage(Закладки_Главные, QStringLiteral("Денситометрия"), QStringLiteral("Денситометрия"));
    ПиёмЛек = addPage(Закладки_Главные, QStringLiteral("ПиёмЛек"), QStringLiteral("Приём лекарств"));
    ПохВрач = addPage(Закладки_Главные, QStringLiteral("ПохВрач"), QStringLiteral("Походы к врачам"));
    Новообразования = addPage(Закладки_Главные, QStringLiteral("Новообразования"),
                              QStringLiteral("Новообразования или увеличения"));
    ОПрилож = addPage(Закладки_Главные, QStringLiteral("ОПрилож"), QStringLiteral("О приложении"));

    buildLabTablePage(kindБАК, БАК, 1);
    buildLabTablePage(kindОАК, ОАК, 2);
    buildLabTablePage(kindОАМ, ОАМ, 3);
    buildLabChartPage(kindБАК, ГрафБАК, 4, QStringLiteral("ButtonВвестиДопЗначБАК"));
    buildLabChartPage(kindОАК, ГрафОАК, 5, QStringLiteral("Button1"));
    buildLabChartPage(kindОАМ, ГафОАМ, 6, QStringLiteral("Button2"));
    buildReferencePage(kindБАК, РефЗначенияБАК);
    buildReferencePage(kindОАК, РефЗначенияОАК);
    buildReferencePage(kindОАМ, РефЗначенияОАМ);
    buildRemindersPage();
    buildDensitometryPages();
    buildMedicationPage();
    buildVisitsPage();
    buildNeoplasmPages();
    buildAboutPage();

    // The named members of the laboratory kinds.
    GroupBox1 = БАК->findChild<QGroupBox*>(QStringLiteral("GroupBox1"));
    GroupBox2 = ОАК->findChild<QGroupBox*>(QStringLiteral("GroupBox2"));
    GroupBox3 = ОАМ->findChild<QGroupBox*>(QStringLiteral("GroupBox3"));
    const auto pick = [this]<typename T>(T*& member, const QString& name) { member = findChild<T*>(name); };
    pick(ВсегоЗапБАК, QStringLiteral("ВсегоЗапБАК"));
    pick(ВсегоЗапОАК, QStringLiteral("ВсегоЗапОАК"));
    pick(ВсегоЗапОАМ, QStringLiteral("ВсегоЗапОАМ"));
    pick(ComboBoxПолБАК, QStringLiteral("ComboBoxПолБАК"));
    pick(ComboBoxПолОАК, QStringLiteral("ComboBoxПолОАК"));
    pick(ComboBoxПолОАМ, QStringLiteral("ComboBoxПолОАМ"));
    ComboBoxАнализ_БАК = kindБАК.indicatorPicker;
    ComboBoxАнализ_ОАК = kindОАК.indicatorPicker;
    ComboBoxАнализ_ОАМ = kindОАМ.indicatorPicker;
    EditАнализ_БАК = kindБАК.searchBox;
    EditАнализ_ОАК = kindОАК.searchBox;
    EditАнализ_ОАМ = kindОАМ.searchBox;
    ButtonНайтиБАК = kindБАК.findButton;
    ButtonНайтиОАК = kindОАК.findButton;
    ButtonНайтиОАМ = kindОАМ.findButton;
    ComboBoxИмя_БАК = kindБАК.personPicker;
    ComboBoxИмя_ОАК = kindОАК.personPicker;
    ComboBoxИмя_ОАМ = kindОАМ.personPicker;
    DateTimePickerБАК_с = kindБАК.fromDate;
    DateTimePickerОАК_с = kindОАК.fromDate;
    DateTimePickerОАМ_с = kindОАМ.fromDate;
    DateTimePickerБАК_по = kindБАК.toDate;
    DateTimePickerОАК_по = kindОАК.toDate;
    DateTimePickerОАМ_по = kindОАМ.toDate;
    pick(БАКобновить, QStringLiteral("БАКобновить"));
    pick(ОАКобновить, QStringLiteral("ОАКобновить"));
    pick(ОАМобновить, QStringLiteral("ОАМобновить"));
    pick(СброситьФильтрБАК, QStringLiteral("СброситьФильтрБАК"));
    pick(СброситьФильтрОАК, QStringLiteral("СброситьФильтрОАК"));
    pick(СброситьФильтрОАМ, QStringLiteral("СброситьФильтрОАМ"));
    pick(ВыбДатВТаблБАК, QStringLiteral("ВыбДатВТаблБАК"));
    pick(ВыбДатВТаблОАК, QStringLiteral("ВыбДатВТаблОАК"));
    pick(ВыбДатВТаблОАМ, QStringLiteral("ВыбДатВТаблОАМ"));
    pick(РасширПолеТаблБАК, QStringLiteral("РасширПолеТаблБАК"));
    pick(РасширПолеТаблОАК, QStringLiteral("РасширПолеТаблОАК"));
    pick(РасширПолеТаблОАМ, QStringLiteral("РасширПолеТаблОАМ"));
    pick(NavigatorБАК, QStringLiteral("NavigatorБАК"));
    pick(NavigatorОАК, QStringLiteral("NavigatorОАК"));
    pick(NavigatorОАМ, QStringLiteral("NavigatorОАМ"));
    DBGТаблицаБАК = kindБАК.grid;
    DBGТаблицаОАК = kindОАК.grid;
    DBGТаблицаОАМ = kindОАМ.grid;
    ГрафикБАК = kindБАК.chart;
    ГрафикОАК = kindОАК.chart;
    ГрафикОАМ = kindОАМ.chart;
    SeriesГрафБАК = kindБАК.series;
    SeriesГрафОАК = kindОАК.series;
    SeriesГрафОАМ = kindОАМ.series;
    SeriesГрафБАКmax = kindБАК.seriesMax;
    SeriesГрафОАКmax = kindОАК.seriesMax;
    SeriesГрафОАМmax = kindОАМ.seriesMax;
    SeriesГрафБАКmin = kindБАК.seriesMin;
    SeriesГрафОАКmin = kindОАК.seriesMin;
    SeriesГрафОАМmin = kindОАМ.seriesMin;
    pick(GroupBox4, QStringLiteral("GroupBox4"));
    pick(GroupBox5, QStringLiteral("GroupBox5"));
    pick(GroupBox6, QStringLiteral("GroupBox6"));
    БАКmax = kindБАК.maxBox;
    БАКmin = kindБАК.minBox;
    ОАКmax = kindОАК.maxBox;
    ОАКmin = kindОАК.minBox;
    ОАМmax = kindОАМ.maxBox;
    ОАМmin = kindОАМ.minBox;
    pick(ButtonВвестиДопЗначБАК, QStringLiteral("ButtonВвестиДопЗначБАК"));
    pick(Button1, QStringLiteral("Button1"));
    pick(Button2, QStringLiteral("Button2"));
    pick(РасширПолеТаблРефБАК, QStringLiteral("РасширПолеТаблРефБАК"));
    pick(РасширПолеТаблРефОАК, QStringLiteral("РасширПолеТаблРефОАК"));
    pick(РасширПолеТаблРефОАМ, QStringLiteral("РасширПолеТаблРефОАМ"));
    ТаблРефЗначБАК = kindБАК.referenceGrid;
    ТаблРефЗначОАК = kindОАК.referenceGrid;
    ТаблРефЗначОАМ = kindОАМ.referenceGrid;
}

void TForm_Glavn::buildLabTablePage(analysis::LabKind& kind, QWidget* page, int groupNumber)
{
    const QString k = kind.name;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    auto* group = new QGroupBox(QStringLiteral("Данные пола и фильтры:"), page);
    group->setObjectName(QStringLiteral("GroupBox%1").arg(groupNumber));
    group->setFont(sized(font(), 18));
    group->setFixedHeight(121);
    const QFont small = sized(font(), 15);

    auto* count = makeLabel(QStringLiteral("Всего:"), group, QStringLiteral("ВсегоЗап") + k);
    auto* sex = makeCombo(QStringLiteral("ComboBoxПол") + k, k + QStringLiteral(": пол"), QStringLiteral("Выбор пола"),
                          group);
    sex->addItems({QStringLiteral("м"), QStringLiteral("ж")});
    sex->setCurrentIndex(0);
    auto* search = new QLineEdit(QStringLiteral("наберите для поиска  и нажмите найти->"), group);
    search->setObjectName(QStringLiteral("EditАнализ_") + k);
    search->setAccessibleName(k + QStringLiteral(": поиск показателя"));
    search->setFixedWidth(511);
    auto* find = makeToolButton(QStringLiteral("ButtonНайти") + k, k + QStringLiteral(": найти показатель"),
                                QStringLiteral("Найти(нажимайте пока не найдёте)"), QStyle::SP_FileDialogContentsView,
                                group);
    auto* indicator = makeCombo(QStringLiteral("ComboBoxАнализ_") + k, k + QStringLiteral(": показатель"),
                                k == QStringLiteral("БАК") ? QString() : QStringLiteral("Выбор пола"), group);
    indicator->setFixedWidth(511);
    auto* person = makeCombo(QStringLiteral("ComboBoxИмя_") + k, k + QStringLiteral(": имя"),
                             QStringLiteral("Выбор пола"), group);
    person->setFixedWidth(154);
    auto* from = makeDateEdit(QStringLiteral("DateTimePicker%1_с").arg(k), k + QStringLiteral(": дата с"),
                              QDate(2022, 9, 11), group);
    const QDate toStart = k == QStringLiteral("ОАМ") ? QDate(2025, 9, 15) : startMoment.date();
    auto* to = makeDateEdit(QStringLiteral("DateTimePicker%1_по").arg(k), k + QStringLiteral(": дата по"), toStart,
                            group);
    from->setFixedWidth(121);
    to->setFixedWidth(121);
    auto* refresh = makeToolButton(k + QStringLiteral("обновить"), k + QStringLiteral(": обновить фильтр"),
                                   QStringLiteral("Обновить  при замене анализа"), QStyle::SP_BrowserReload, group);
    auto* reset = makeButton(QStringLiteral("СброситьФильтр") + k, QStringLiteral("Сбросить фильтр"),
                             k + QStringLiteral(": сбросить фильтр"), group);
    auto* dateInto = makeButton(QStringLiteral("ВыбДатВТабл") + k, QStringLiteral("<-выбор даты в таблицу"),
                                k + QStringLiteral(": записать дату «по» в текущую строку"), group);
    auto* widen = makeToolButton(QStringLiteral("РасширПолеТабл") + k, k + QStringLiteral(": расширить колонки таблицы"),
                                 QStringLiteral("Расширить колонку таблицы"), QStyle::SP_ArrowForward, group);
    for (QWidget* w : std::initializer_list<QWidget*>{count, sex, search, indicator, person, from, to, reset, dateInto})
        w->setFont(small);

    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    grid->addWidget(count, 0, 0);
    grid->addWidget(search, 0, 2);
    grid->addWidget(find, 0, 3);
    grid->addWidget(sex, 1, 0);
    auto* byIndicator = makeLabel(QStringLiteral("По анализу:"), group);
    byIndicator->setFont(small);
    grid->addWidget(byIndicator, 1, 1, Qt::AlignRight);
    grid->addWidget(indicator, 1, 2);
    auto* row2 = new QHBoxLayout();
    const auto label = [&](const QString& text) {
        auto* l = makeLabel(text, group);
        l->setFont(small);
        row2->addWidget(l);
    };
    label(QStringLiteral("По имени:"));
    row2->addWidget(person);
    label(QStringLiteral("и датам: с"));
    row2->addWidget(from);
    label(QStringLiteral("по"));
    row2->addWidget(to);
    row2->addWidget(refresh);
    row2->addWidget(reset);
    row2->addWidget(dateInto);
    row2->addWidget(widen);
    row2->addStretch(1);
    grid->addLayout(row2, 2, 0, 1, 5);
    grid->setColumnStretch(4, 1);
    pageLayout->addWidget(group);

    kind.query->setParent(this);
    auto* navigator = new NavigatorBar(*kind.query, m_dialogs, QStringLiteral("Navigator") + k,
                                       QStringLiteral("таблица ") + k, true, page);
    pageLayout->addWidget(navigator);
    kind.grid = new DataGrid(*kind.query, m_dialogs, QStringLiteral("DBGТаблица") + k, page);
    kind.grid->setAccessibleName(QStringLiteral("Таблица ") + k);
    pageLayout->addWidget(kind.grid, 1);

    kind.countLabel = count;
    kind.sexPicker = sex;
    kind.searchBox = search;
    kind.findButton = find;
    kind.indicatorPicker = indicator;
    kind.personPicker = person;
    kind.fromDate = from;
    kind.toDate = to;
}

void TForm_Glavn::buildLabChartPage(analysis::LabKind& kind, QWidget* page, int groupNumber,
                                    const QString& buttonName)
{
    const QString k = kind.name;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    kind.chart = analysis::makeDateChart(QStringLiteral("График") + k, QStringLiteral("График ") + k, page);
    kind.seriesMax = analysis::addLineSeries(kind.chart, QStringLiteral("SeriesГраф%1max").arg(k),
                                             QStringLiteral("max"), QColor(0xA3, 0x44, 0x44), false);
    kind.seriesMin = analysis::addLineSeries(kind.chart, QStringLiteral("SeriesГраф%1min").arg(k),
                                             QStringLiteral("min"), QColor(0xA3, 0x44, 0x44), false);
    kind.series = analysis::addLineSeries(kind.chart, QStringLiteral("SeriesГраф") + k, k, Qt::blue, false);
    kind.chart->chart()->legend()->setVisible(false);
    layout->addWidget(kind.chart, 1);

    auto* group = new QGroupBox(QStringLiteral("Реф. знач.:"), page);
    group->setObjectName(QStringLiteral("GroupBox%1").arg(groupNumber));
    group->setFont(sized(font(), 16));
    group->setFixedWidth(139);
    auto* v = new QVBoxLayout(group);
    const auto box = [&](const QString& name, const QString& accessible) {
        auto* e = new QLineEdit(QStringLiteral("0"), group);
        e->setObjectName(name);
        e->setAccessibleName(accessible);
        e->setReadOnly(true);
        e->setFixedWidth(107);
        return e;
    };
    v->addWidget(makeLabel(QStringLiteral("max:"), group));
    kind.maxBox = box(k + QStringLiteral("max"), k + QStringLiteral(": референсный максимум"));
    v->addWidget(kind.maxBox);
    v->addWidget(makeLabel(QStringLiteral("min:"), group));
    kind.minBox = box(k + QStringLiteral("min"), k + QStringLiteral(": референсный минимум"));
    v->addWidget(kind.minBox);
    auto* show = makeButton(buttonName, QStringLiteral("Показать"), k + QStringLiteral(": показать референсные линии"),
                            group);
    show->setFixedSize(103, 49);
    show->setFont(sized(font(), 18));
    v->addWidget(show);
    v->addStretch(1);
    layout->addWidget(group);
}

void TForm_Glavn::buildReferencePage(analysis::LabKind& kind, QWidget* page)
{
    const QString k = kind.name;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* widen = k == QStringLiteral("ОАМ") ? new QToolButton(page) : new DoubleClickButton(page);
    widen->setObjectName(QStringLiteral("РасширПолеТаблРеф") + k);
    widen->setAccessibleName(k + QStringLiteral(": расширить колонки референсных значений"));
    widen->setToolTip(QStringLiteral("Расширить колонку таблицы"));
    widen->setIcon(standardIcon(QStyle::SP_ArrowForward));
    widen->setFixedSize(40, 40);
    widen->setCursor(Qt::PointingHandCursor);
    layout->addWidget(widen);
    kind.referenceGrid = new DataGrid(*kind.referenceQuery, m_dialogs, QStringLiteral("ТаблРефЗнач") + k, page);
    kind.referenceGrid->setAccessibleName(QStringLiteral("Референсные значения ") + k);
    layout->addWidget(kind.referenceGrid, 1);
}

void TForm_Glavn::buildRemindersPage()
{
    auto* layout = new QVBoxLayout(Напоминания);
    layout->setContentsMargins(2, 2, 2, 2);
    ДатаНапоминания = makeDateEdit(QStringLiteral("ДатаНапоминания"), QStringLiteral("Календарь напоминаний"),
                                   startMoment.date(), Напоминания);
    ДатаНапоминания->setFont(sized(font(), 18));
    ДатаНапоминания->setFixedHeight(32);
    layout->addWidget(ДатаНапоминания, 0, Qt::AlignLeft);
    Табл_Напоминаний = new DataGrid(*Query_Напоминаний, m_dialogs, QStringLiteral("Табл_Напоминаний"), Напоминания);
    Табл_Напоминаний->setAccessibleName(QStringLiteral("Таблица напоминаний"));
    layout->addWidget(Табл_Напоминаний, 1);
    DBNavigatorНапоминаний = new NavigatorBar(*Query_Напоминаний, m_dialogs, QStringLiteral("DBNavigatorНапоминаний"),
                                              QStringLiteral("напоминания"), true, Напоминания);
    layout->addWidget(DBNavigatorНапоминаний);
}

void TForm_Glavn::buildDensitometryPages()
{
    auto* outer = new QVBoxLayout(Денситометрия);
    outer->setContentsMargins(2, 2, 2, 2);
    Закладки_денситометрия = makeTabs(QStringLiteral("Закладки_денситометрия"), 20, Денситометрия);
    outer->addWidget(Закладки_денситометрия);
    Таблицы_ден = addPage(Закладки_денситометрия, QStringLiteral("Таблицы_ден"), QStringLiteral("Таблицы"));
    Графики_ден = addPage(Закладки_денситометрия, QStringLiteral("Графики_ден"), QStringLiteral("Графики"));

    auto* layout = new QVBoxLayout(Таблицы_ден);
    layout->setContentsMargins(2, 2, 2, 2);
    GroupBox7 = new QGroupBox(QStringLiteral("Данные пола и фильтры:"), Таблицы_ден);
    GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
    GroupBox7->setFont(sized(font(), 18));
    GroupBox7->setFixedHeight(121);
    const QFont small = sized(font(), 15);
    ВсегоЗапДен = makeLabel(QStringLiteral("Всего:"), GroupBox7, QStringLiteral("ВсегоЗапДен"));
    Label14 = makeLabel(QStringLiteral("По показателю:"), GroupBox7, QStringLiteral("Label14"));
    ComboBoxПокзатель_Ден = makeCombo(QStringLiteral("ComboBoxПокзатель_Ден"), QStringLiteral("Денситометрия: показатель"),
                                      QStringLiteral("Выбор пола"), GroupBox7);
    ComboBoxПокзатель_Ден->setFixedWidth(465);
    Label15 = makeLabel(QStringLiteral("По имени:"), GroupBox7, QStringLiteral("Label15"));
    ComboBoxИмя_Ден = makeCombo(QStringLiteral("ComboBoxИмя_Ден"), QStringLiteral("Денситометрия: имя"),
                                QStringLiteral("Выбор пола"), GroupBox7);
    ComboBoxИмя_Ден->setFixedWidth(154);
    DateTimePickerДен_с = makeDateEdit(QStringLiteral("DateTimePickerДен_с"), QStringLiteral("Денситометрия: дата с"),
                                       QDate(2022, 9, 11), GroupBox7);
    DateTimePickerДен_по = makeDateEdit(QStringLiteral("DateTimePickerДен_по"),
                                        QStringLiteral("Денситометрия: дата по"), startMoment.date(), GroupBox7);
    DateTimePickerДен_с->setFixedWidth(121);
    DateTimePickerДен_по->setFixedWidth(121);
    ДЕНобновить = makeToolButton(QStringLiteral("ДЕНобновить"), QStringLiteral("Денситометрия: обновить фильтр"),
                                 QStringLiteral("Обновить  при замене анализа"), QStyle::SP_BrowserReload, GroupBox7);
    СброситьФильтрДен = makeButton(QStringLiteral("СброситьФильтрДен"), QStringLiteral("Сбросить фильтр"),
                                   QStringLiteral("Денситометрия: сбросить фильтр"), GroupBox7);
    ВыбДатВТаблДен = makeButton(QStringLiteral("ВыбДатВТаблДен"), QStringLiteral("<-выбор даты в таблицу"),
                                QStringLiteral("Денситометрия: записать дату «по» в текущую строку"), GroupBox7);
    for (QWidget* w : std::initializer_list<QWidget*>{ВсегоЗапДен, Label14, ComboBoxПокзатель_Ден, Label15,
                                                      ComboBoxИмя_Ден, DateTimePickerДен_с, DateTimePickerДен_по,
                                                      СброситьФильтрДен, ВыбДатВТаблДен})
        w->setFont(small);
    auto* grid = new QGridLayout(GroupBox7);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->addWidget(ВсегоЗапДен, 0, 0);
    grid->addWidget(Label14, 1, 0, Qt::AlignRight);
    grid->addWidget(ComboBoxПокзатель_Ден, 1, 1);
    auto* row = new QHBoxLayout();
    row->addWidget(Label15);
    row->addWidget(ComboBoxИмя_Ден);
    auto* l1 = makeLabel(QStringLiteral("и датам: с"), GroupBox7);
    auto* l2 = makeLabel(QStringLiteral("по"), GroupBox7);
    l1->setFont(small);
    l2->setFont(small);
    row->addWidget(l1);
    row->addWidget(DateTimePickerДен_с);
    row->addWidget(l2);
    row->addWidget(DateTimePickerДен_по);
    row->addWidget(ДЕНобновить);
    row->addWidget(СброситьФильтрДен);
    row->addWidget(ВыбДатВТаблДен);
    row->addStretch(1);
    grid->addLayout(row, 2, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    layout->addWidget(GroupBox7);
    NavigatorДен = new NavigatorBar(*QueryДен, m_dialogs, QStringLiteral("NavigatorДен"),
                                    QStringLiteral("таблица денситометрии"), true, Таблицы_ден);
    layout->addWidget(NavigatorДен);
    ТаблицаДен = new DataGrid(*QueryДен, m_dialogs, QStringLiteral("ТаблицаДен"), Таблицы_ден);
    ТаблицаДен->setAccessibleName(QStringLiteral("Таблица денситометрии"));
    layout->addWidget(ТаблицаДен, 1);

    auto* chartLayout = new QVBoxLayout(Графики_ден);
    chartLayout->setContentsMargins(2, 2, 2, 2);
    ГрафДен = analysis::makeDateChart(QStringLiteral("ГрафДен"), QStringLiteral("График денситометрии"), Графики_ден);
    SeriesГрафДен = analysis::addLineSeries(ГрафДен, QStringLiteral("SeriesГрафДен"), QStringLiteral("Показатель"),
                                            Qt::blue, false);
    SeriesНорма = analysis::addLineSeries(ГрафДен, QStringLiteral("SeriesНорма"), QStringLiteral("Норма"),
                                          QColor(0x7F, 0xFF, 0x00), true);
    SeriesОстеопения = analysis::addLineSeries(ГрафДен, QStringLiteral("SeriesОстеопения"),
                                               QStringLiteral("Остеопения"), QColor(0x00, 0xFF, 0xFF), true);
    SeriesОстеопороз = analysis::addLineSeries(ГрафДен, QStringLiteral("SeriesОстеопороз"),
                                               QStringLiteral("Остеопороз"), QColor(0xDC, 0x14, 0x3C), true);
    chartLayout->addWidget(ГрафДен);

    kindДен.grid = ТаблицаДен;
    kindДен.countLabel = ВсегоЗапДен;
    kindДен.personPicker = ComboBoxИмя_Ден;
    kindДен.indicatorPicker = ComboBoxПокзатель_Ден;
    kindДен.fromDate = DateTimePickerДен_с;
    kindДен.toDate = DateTimePickerДен_по;
    kindДен.chart = ГрафДен;
    kindДен.series = SeriesГрафДен;
    kindДен.norm = SeriesНорма;
    kindДен.osteopenia = SeriesОстеопения;
    kindДен.osteoporosis = SeriesОстеопороз;
}

namespace {
// The strip with "Найти:", the find box and button at the left and the add button at the right.
struct EntryRow
{
    QWidget* panel;
    QLineEdit* findBox;
    QToolButton* findButton;
    QToolButton* addButton;
};

EntryRow makeEntryRow(const QString& panelName, const QString& findBoxName, const QString& findButtonName,
                      const QString& addButtonName, const QString& what, QWidget* parent)
{
    EntryRow r{};
    r.panel = new QWidget(parent);
    r.panel->setObjectName(panelName);
    r.panel->setFixedHeight(44);
    auto* h = new QHBoxLayout(r.panel);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Найти:"), r.panel);
    label->setFixedWidth(100);
    h->addWidget(label);
    r.findBox = new QLineEdit(r.panel);
    r.findBox->setObjectName(findBoxName);
    r.findBox->setAccessibleName(what + QStringLiteral(": текст для поиска"));
    r.findBox->setFixedWidth(709);
    label->setBuddy(r.findBox);
    h->addWidget(r.findBox);
    r.findButton = makeToolButton(findButtonName, what + QStringLiteral(": найти"), QStringLiteral("Ввести"),
                                  QStyle::SP_FileDialogContentsView, r.panel, QStringLiteral("Найти"));
    h->addWidget(r.findButton);
    h->addStretch(1);
    r.addButton = makeToolButton(addButtonName, what + QStringLiteral(": ввести запись"), QStringLiteral("Ввести"),
                                 QStyle::SP_DialogSaveButton, r.panel, QStringLiteral("Ввести"));
    h->addWidget(r.addButton);
    return r;
}

QGroupBox* makeControlPanel(const QString& name, QWidget* parent)
{
    auto* g = new QGroupBox(QStringLiteral("Панель управления:"), parent);
    g->setObjectName(name);
    g->setFixedHeight(281);
    QFont f = g->font();
    f.setPixelSize(22);
    g->setFont(f);
    return g;
}

QHBoxLayout* captioned(const QString& caption, QWidget* field, QWidget* parent)
{
    auto* h = new QHBoxLayout();
    auto* label = new QLabel(caption, parent);
    label->setFixedWidth(100);
    label->setBuddy(field);
    QFont f = label->font();
    f.setPixelSize(16);
    label->setFont(f);
    h->addWidget(label);
    h->addWidget(field);
    h->addStretch(1);
    return h;
}
} // namespace

void TForm_Glavn::buildMedicationPage()
{
    auto* layout = new QVBoxLayout(ПиёмЛек);
    layout->setContentsMargins(2, 2, 2, 2);
    GroupBoxЛек = makeControlPanel(QStringLiteral("GroupBoxЛек"), ПиёмЛек);
    auto* v = new QVBoxLayout(GroupBoxЛек);
    const QFont normal = sized(font(), 16);
    EditНазвание = new QLineEdit(GroupBoxЛек);
    EditНазвание->setObjectName(QStringLiteral("EditНазвание"));
    EditНазвание->setAccessibleName(QStringLiteral("Лекарство: название"));
    EditНазвание->setFixedWidth(1085);
    EditНазвание->setFont(normal);
    MemoОписание = new QPlainTextEdit(GroupBoxЛек);
    MemoОписание->setObjectName(QStringLiteral("MemoОписание"));
    MemoОписание->setAccessibleName(QStringLiteral("Лекарство: описание"));
    MemoОписание->setFixedSize(1084, 112);
    MemoОписание->setFont(normal);
    v->addLayout(captioned(QStringLiteral("Название:"), EditНазвание, GroupBoxЛек));
    v->addLayout(captioned(QStringLiteral("Описание:"), MemoОписание, GroupBoxЛек));
    const EntryRow row = makeEntryRow(QStringLiteral("PanelДек"), QStringLiteral("Поиск"), QStringLiteral("Button3"),
                                      QStringLiteral("ButtonВвести"), QStringLiteral("Лекарства"), GroupBoxЛек);
    PanelДек = row.panel;
    Поиск = row.findBox;
    Button3 = row.findButton;
    ButtonВвести = row.addButton;
    PanelДек->setFont(normal);
    v->addWidget(PanelДек);
    NavigatorЛек = new NavigatorBar(*QueryЛек, m_dialogs, QStringLiteral("NavigatorЛек"), QStringLiteral("лекарства"),
                                    true, GroupBoxЛек);
    v->addWidget(NavigatorЛек);
    layout->addWidget(GroupBoxЛек);
    ТабЛек = new DataGrid(*QueryЛек, m_dialogs, QStringLiteral("ТабЛек"), ПиёмЛек);
    ТабЛек->setAccessibleName(QStringLiteral("Таблица приёма лекарств"));
    layout->addWidget(ТабЛек, 1);
}

void TForm_Glavn::buildVisitsPage()
{
    auto* layout = new QVBoxLayout(ПохВрач);
    layout->setContentsMargins(2, 2, 2, 2);
    GroupBox8 = makeControlPanel(QStringLiteral("GroupBox8"), ПохВрач);
    auto* v = new QVBoxLayout(GroupBox8);
    const QFont normal = sized(font(), 16);
    MemoПохВрач = new QPlainTextEdit(GroupBox8);
    MemoПохВрач->setObjectName(QStringLiteral("MemoПохВрач"));
    MemoПохВрач->setAccessibleName(QStringLiteral("Поход к врачу: описание"));
    MemoПохВрач->setFixedSize(1237, 92);
    MemoПохВрач->setFont(normal);
    v->addLayout(captioned(QStringLiteral("Описание:"), MemoПохВрач, GroupBox8));
    const EntryRow row =
        makeEntryRow(QStringLiteral("PanelПохВрач"), QStringLiteral("EditНайтиПохВрач"),
                     QStringLiteral("ButtonНайтиПохВрач"), QStringLiteral("ButtonВвестиПохВрач"),
                     QStringLiteral("Походы к врачам"), GroupBox8);
    PanelПохВрач = row.panel;
    EditНайтиПохВрач = row.findBox;
    ButtonНайтиПохВрач = row.findButton;
    ButtonВвестиПохВрач = row.addButton;
    PanelПохВрач->setFont(normal);
    v->addWidget(PanelПохВрач);
    NavigatorПохВрач = new NavigatorBar(*QueryПохВрач, m_dialogs, QStringLiteral("NavigatorПохВрач"),
                                        QStringLiteral("походы к врачам"), false, GroupBox8);
    v->addWidget(NavigatorПохВрач);
    layout->addWidget(GroupBox8);
    ТабПохВрач = new DataGrid(*QueryПохВрач, m_dialogs, QStringLiteral("ТабПохВрач"), ПохВрач);
    ТабПохВрач->setAccessibleName(QStringLiteral("Таблица походов к врачам"));
    layout->addWidget(ТабПохВрач, 1);
}

void TForm_Glavn::buildNeoplasmPages()
{
    auto* layout = new QVBoxLayout(Новообразования);
    layout->setContentsMargins(2, 2, 2, 2);
    GroupBoxНО = makeControlPanel(QStringLiteral("GroupBoxНО"), Новообразования);
    auto* v = new QVBoxLayout(GroupBoxНО);
    const QFont normal = sized(font(), 16);
    ListBoxНО = new QListWidget(GroupBoxНО);
    ListBoxНО->setObjectName(QStringLiteral("ListBoxНО"));
    ListBoxНО->addItems({QStringLiteral("Где:"), QString(), QString(), QStringLiteral("Размеры:"), QString(), QString(),
                         QStringLiteral("Объём")});
    ListBoxНО->hide(); // its items are the captions of the three inputs below
    EditГде = new QLineEdit(GroupBoxНО);
    EditГде->setObjectName(QStringLiteral("EditГде"));
    EditГде->setAccessibleName(QStringLiteral("Новообразование: где"));
    EditГде->setFixedWidth(1248);
    EditРазмеры = new QLineEdit(GroupBoxНО);
    EditРазмеры->setObjectName(QStringLiteral("EditРазмеры"));
    EditРазмеры->setAccessibleName(QStringLiteral("Новообразование: размеры"));
    EditРазмеры->setFixedWidth(175);
    NBoxОбём = new QDoubleSpinBox(GroupBoxНО);
    NBoxОбём->setObjectName(QStringLiteral("NBoxОбём"));
    NBoxОбём->setAccessibleName(QStringLiteral("Новообразование: объём"));
    NBoxОбём->setDecimals(2);
    // Realistic volumes (cm³ or ml) reach far beyond 100.
    NBoxОбём->setRange(0, 100000);
    NBoxОбём->setValue(0);
    NBoxОбём->setFixedWidth(161);
    for (QWidget* w : std::initializer_list<QWidget*>{EditГде, EditРазмеры, NBoxОбём})
        w->setFont(normal);
    v->addLayout(captioned(QStringLiteral("Где:"), EditГде, GroupBoxНО));
    v->addLayout(captioned(QStringLiteral("Размеры:"), EditРазмеры, GroupBoxНО));
    v->addLayout(captioned(QStringLiteral("Объём"), NBoxОбём, GroupBoxНО));
    const EntryRow row = makeEntryRow(QStringLiteral("Panel1"), QStringLiteral("EditНайтиНО"), QStringLiteral("НайтиНО"),
                                      QStringLiteral("ВвестиНО"), QStringLiteral("Новообразования"), GroupBoxНО);
    Panel1 = row.panel;
    EditНайтиНО = row.findBox;
    НайтиНО = row.findButton;
    ВвестиНО = row.addButton;
    Panel1->setFont(normal);
    v->addWidget(Panel1);
    NavigatorНовообразования = new NavigatorBar(*QueryНО, m_dialogs, QStringLiteral("NavigatorНовообразования"),
                                                QStringLiteral("новообразования"), false, GroupBoxНО);
    v->addWidget(NavigatorНовообразования);
    layout->addWidget(GroupBoxНО);
    ТабНовообразования = new DataGrid(*QueryНО, m_dialogs, QStringLiteral("ТабНовообразования"), Новообразования);
    ТабНовообразования->setAccessibleName(QStringLiteral("Таблица новообразований"));
    ТабНовообразования->setMinimumHeight(331);
    layout->addWidget(ТабНовообразования, 1);

    auto* chartLayout = new QVBoxLayout(ГрафикНОиУ);
    chartLayout->setContentsMargins(2, 2, 2, 2);
    ГрафикНО = analysis::makeDateChart(QStringLiteral("ГрафикНО"), QStringLiteral("График объёма новообразований"),
                                       ГрафикНОиУ);
    SeriesНО = analysis::addLineSeries(ГрафикНО, QStringLiteral("SeriesНО"), QStringLiteral("Объём"),
                                       QColor(0x00, 0x9D, 0xFF), false);
    ГрафикНО->chart()->legend()->setVisible(false);
    chartLayout->addWidget(ГрафикНО);
}

void TForm_Glavn::buildAboutPage()
{
    auto* layout = new QVBoxLayout(ОПрилож);
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = makeLabel(QString(), ОПрилож, QStringLiteral("Image1"));
    Image1->setFixedHeight(33);
    Image1->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #dc143c, "
                                         "stop:0.5 #f8f8ff, stop:1 #4682b4);"));
    layout->addWidget(Image1);
    MemoОприложении = new QPlainTextEdit(ОПрилож);
    MemoОприложении->setObjectName(QStringLiteral("MemoОприложении"));
    MemoОприложении->setAccessibleName(QStringLiteral("О приложении"));
    MemoОприложении->setFont(sized(font(), 18));
    MemoОприложении->setPlainText(QStringLiteral(
        "Velentor — 64-разрядное приложение для Windows, которое хранит показатели анализов БАК, ОАК и ОАМ всей семьи "
        "на протяжении всей жизни, показывает их графиками вместе с минимальными и максимальными допустимыми "
        "значениями, напоминает о том, что нужно сделать, сохраняет картинки графиков в файлы bmp и сохраняет копию "
        "файла базы данных.\n"
        "Распространяется бесплатно.\n"
        "\n"
        "Версии:\n"
        "1. Первая разработка.\n"
        "2. Очистка графиков после смены выбора в фильтре.\n"
        "3. Новая цветовая палитра.\n"
        "4. Таблицы и графики денситометрии.\n"
        "5. Сохранение отфильтрованных данных в электронную таблицу.\n"
        "6. Поиск названия анализа.\n"
        "7. Кнопки «Обновить» после замены анализа.\n"
        "8. Анализ Д-димер.\n"
        "9. Закладка истории приёма лекарств.\n"
        "10. Правильное отображение дат в ОАК и ОАМ.\n"
        "11. Таблица походов к врачам.\n"
        "12. Закладка новообразований или увеличений.\n"
        "13. Новые поля в анализах.\n"));
    layout->addWidget(MemoОприложении, 1);
}

void TForm_Glavn::buildMenu()
{
    QMenuBar* bar = menuBar();
    Сохранения = bar->addMenu(QStringLiteral("Сохранения"));
    Сохранения->setObjectName(QStringLiteral("Сохранения"));
    СохранитькопиюфайлаБД = Сохранения->addAction(standardIcon(QStyle::SP_DriveHDIcon),
                                                  QStringLiteral("Копию файла БД"));
    СохранитькопиюфайлаБД->setObjectName(QStringLiteral("СохранитькопиюфайлаБД"));
    ФильтрВExelБАК = Сохранения->addMenu(standardIcon(QStyle::SP_FileDialogDetailedView),
                                         QStringLiteral("Отфильтрованные данные в Exel:"));
    ФильтрВExelБАК->setObjectName(QStringLiteral("ФильтрВExelБАК"));
    const auto item = [](QMenu* menu, const QString& name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    БАКЭксель = item(ФильтрВExelБАК, QStringLiteral("БАКЭксель"), QStringLiteral("БАК"));
    ОАКЭксель = item(ФильтрВExelБАК, QStringLiteral("ОАКЭксель"), QStringLiteral("ОАК"));
    ОАМЭксель = item(ФильтрВExelБАК, QStringLiteral("ОАМЭксель"), QStringLiteral("ОАМ"));
    СохранитьКартинкуГрафика = Сохранения->addMenu(standardIcon(QStyle::SP_FileDialogInfoView),
                                                   QStringLiteral("Картинки графиков:"));
    СохранитьКартинкуГрафика->setObjectName(QStringLiteral("СохранитьКартинкуГрафика"));
    СохрКартинБАК = item(СохранитьКартинкуГрафика, QStringLiteral("СохрКартинБАК"), QStringLiteral("БАК"));
    СохрКартинОАК = item(СохранитьКартинкуГрафика, QStringLiteral("СохрКартинОАК"), QStringLiteral("ОАК"));
    СохрКартинОАМ = item(СохранитьКартинкуГрафика, QStringLiteral("СохрКартинОАМ"), QStringLiteral("ОАМ"));
    ДозапНулями = bar->addMenu(QStringLiteral("  Дозаполнить нулями ячейки таблиц"));
    ДозапНулями->setObjectName(QStringLiteral("ДозапНулями"));
    ДозапБАК = item(ДозапНулями, QStringLiteral("ДозапБАК"), QStringLiteral("БАК"));
    ДозапОАМ = item(ДозапНулями, QStringLiteral("ДозапОАМ"), QStringLiteral("ОАМ"));
    ДозапОАК = item(ДозапНулями, QStringLiteral("ДозапОАК"), QStringLiteral("ОАК"));
    for (QAction* a : {БАКЭксель, ОАКЭксель, ОАМЭксель, СохрКартинБАК, СохрКартинОАК, СохрКартинОАМ})
        a->setVisible(false);
    kindБАК.pictureItem = СохрКартинБАК;
    kindОАК.pictureItem = СохрКартинОАК;
    kindОАМ.pictureItem = СохрКартинОАМ;
    kindБАК.exportItem = БАКЭксель;
    kindОАК.exportItem = ОАКЭксель;
    kindОАМ.exportItem = ОАМЭксель;

    const QString home = QDir::homePath();
    SaveDialog_Image = {QStringLiteral("Сохранение файла графика."), QStringLiteral("График анализа..."),
                        QStringLiteral("*.bmp"), home};
    SaveDialogExel = {QStringLiteral("Сохранение таблицы анализов."), QStringLiteral("Таблица..."),
                      QStringLiteral("*.xlsx"), home};
}

void TForm_Glavn::connectHandlers()
{
    const auto click = [this](auto* button, void (TForm_Glavn::*handler)()) {
        connect(button, &std::remove_pointer_t<decltype(button)>::clicked, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    const auto trigger = [this](QAction* action, void (TForm_Glavn::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    const auto personChange = [this](QComboBox* picker, void (TForm_Glavn::*handler)()) {
        // Runs when the user picks a different person.
        connect(picker, &QComboBox::activated, this, [this, picker, handler](int index) {
            if (picker->property("lastPicked").toInt() == index + 1)
                return;
            picker->setProperty("lastPicked", index + 1);
            guarded([&] { (this->*handler)(); });
        });
    };
    const auto editingDone = [this](DataGrid* grid, void (TForm_Glavn::*handler)()) {
        connect(grid, &DataGrid::editingDone, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };

    connect(Подключится, &QPushButton::clicked, this, [this] {
        guarded([this] { ПодключитсяClick(); });
        if (!isOpenState())
            Подключится->setChecked(false);
    });
    click(РасширПолеТаблБАК, &TForm_Glavn::РасширПолеТаблБАКClick);
    click(РасширПолеТаблОАК, &TForm_Glavn::РасширПолеТаблОАКClick);
    click(РасширПолеТаблОАМ, &TForm_Glavn::РасширПолеТаблОАМClick);
    click(РасширПолеТаблРефОАМ, &TForm_Glavn::РасширПолеТаблРефОАМClick);
    // These two widen on a double click; a single click does nothing.
    const auto doubleClick = [this](QToolButton* button, void (TForm_Glavn::*handler)()) {
        connect(static_cast<DoubleClickButton*>(button), &DoubleClickButton::doubleClicked, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    doubleClick(РасширПолеТаблРефБАК, &TForm_Glavn::РасширПолеТаблРефБАКDblClick);
    doubleClick(РасширПолеТаблРефОАК, &TForm_Glavn::РасширПолеТаблРефОАКDblClick);
    editingDone(DBGТаблицаБАК, &TForm_Glavn::DBGТаблицаБАКEditingDone);
    editingDone(DBGТаблицаОАК, &TForm_Glavn::DBGТаблицаОАКEditingDone);
    editingDone(DBGТаблицаОАМ, &TForm_Glavn::DBGТаблицаОАМEditingDone);
    editingDone(ТаблицаДен, &TForm_Glavn::ТаблицаДенEditingDone);
    editingDone(Табл_Напоминаний, &TForm_Glavn::Табл_НапоминанийEditingDone);
    editingDone(ТаблРефЗначБАК, &TForm_Glavn::ТаблРефЗначБАКEditingDone);
    editingDone(ТаблРефЗначОАК, &TForm_Glavn::ТаблРефЗначОАКEditingDone);
    editingDone(ТаблРефЗначОАМ, &TForm_Glavn::ТаблРефЗначОАМEditingDone);
    click(ВыбДатВТаблБАК, &TForm_Glavn::ВыбДатВТаблБАКClick);
    click(ВыбДатВТаблОАК, &TForm_Glavn::ВыбДатВТаблОАКClick);
    click(ВыбДатВТаблОАМ, &TForm_Glavn::ВыбДатВТаблОАМClick);
    click(ВыбДатВТаблДен, &TForm_Glavn::ВыбДатВТаблДенClick);

    personChange(ComboBoxИмя_БАК, &TForm_Glavn::ComboBoxИмя_БАКChange);
    personChange(ComboBoxИмя_ОАК, &TForm_Glavn::ComboBoxИмя_ОАКChange);
    personChange(ComboBoxИмя_ОАМ, &TForm_Glavn::ComboBoxИмя_ОАМChange);
    personChange(ComboBoxИмя_Ден, &TForm_Glavn::ComboBoxИмя_ДенChange);
    click(БАКобновить, &TForm_Glavn::БАКобновитьClick);
    click(ОАКобновить, &TForm_Glavn::ОАКобновитьClick);
    click(ОАМобновить, &TForm_Glavn::ОАМобновитьClick);
    click(ДЕНобновить, &TForm_Glavn::ДЕНобновитьClick);
    click(СброситьФильтрБАК, &TForm_Glavn::СброситьФильтрБАКClick);
    click(СброситьФильтрОАК, &TForm_Glavn::СброситьФильтрОАКClick);
    click(СброситьФильтрОАМ, &TForm_Glavn::СброситьФильтрОАМClick);
    click(СброситьФильтрДен, &TForm_Glavn::СброситьФильтрДенClick);
    click(ButtonВвестиДопЗначБАК, &TForm_Glavn::ButtonВвестиДопЗначБАКClick);
    click(Button1, &TForm_Glavn::Button1Click);
    click(Button2, &TForm_Glavn::Button2Click);
    click(ButtonНайтиБАК, &TForm_Glavn::ButtonНайтиБАКClick);
    click(ButtonНайтиОАК, &TForm_Glavn::ButtonНайтиОАКClick);
    click(ButtonНайтиОАМ, &TForm_Glavn::ButtonНайтиОАМClick);
    trigger(ДозапБАК, &TForm_Glavn::ДозапБАКClick);
    trigger(ДозапОАК, &TForm_Glavn::ДозапОАКClick);
    trigger(ДозапОАМ, &TForm_Glavn::ДозапОАМClick);

    click(ButtonВвести, &TForm_Glavn::ButtonВвестиClick);
    click(Button3, &TForm_Glavn::Button3Click);
    click(ButtonВвестиПохВрач, &TForm_Glavn::ButtonВвестиПохВрачClick);
    click(ButtonНайтиПохВрач, &TForm_Glavn::ButtonНайтиПохВрачClick);
    click(ВвестиНО, &TForm_Glavn::ВвестиНОClick);
    click(НайтиНО, &TForm_Glavn::НайтиНОClick);

    trigger(БАКЭксель, &TForm_Glavn::БАКЭксельClick);
    trigger(ОАКЭксель, &TForm_Glavn::ОАКЭксельClick);
    trigger(ОАМЭксель, &TForm_Glavn::ОАМЭксельClick);
    trigger(СохрКартинБАК, &TForm_Glavn::СохрКартинБАКClick);
    trigger(СохрКартинОАК, &TForm_Glavn::СохрКартинОАКClick);
    trigger(СохрКартинОАМ, &TForm_Glavn::СохрКартинОАМClick);
    trigger(СохранитькопиюфайлаБД, &TForm_Glavn::СохранитькопиюфайлаБДClick);
}

bool TForm_Glavn::isOpenState() const
{
    return !Закладки_Главные->isHidden() && Подключится->isHidden();
}

void TForm_Glavn::setClosedState()
{
    ImageЗаставка->show();
    Подключится->show();
    Название->show();
    Закладки_Главные->hide();
    MemoНапоминания->hide();
    Сохранения->menuAction()->setVisible(false);
    СохранитькопиюфайлаБД->setVisible(false);
    ДозапНулями->menuAction()->setVisible(false);
    ProgressBar1->hide();
    Подождите->hide();
    for (QChartView* chart : {kindБАК.chart, kindОАК.chart, kindОАМ.chart, ГрафикНО})
        chart->hide();
    placeOverlays();
}

void TForm_Glavn::reveal()
{
    Сохранения->menuAction()->setVisible(true);
    СохранитькопиюфайлаБД->setVisible(true);
    ДозапНулями->menuAction()->setVisible(true);
    Подключится->hide();
    ImageЗаставка->hide();
    Название->hide();
    MemoНапоминания->show();
    Закладки_Главные->show();
}

void TForm_Glavn::placeOverlays()
{
    QWidget* c = centralWidget();
    if (!c)
        return;
    const auto centre = [c](QWidget* w) {
        w->move((c->width() - w->width()) / 2, (c->height() - w->height()) / 2);
        w->raise();
    };
    centre(Подключится);
    centre(ProgressBar1);
    centre(Подождите);
}

void TForm_Glavn::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeOverlays();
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

void TForm_Glavn::fillIndicatorPicker(store::Query* query, QComboBox* picker)
{
    const int c = query->fieldCount();
    for (int i = store::schema::kFirstIndicatorColumn; i < c; ++i)
        picker->addItem(query->fieldName(i));
    picker->setCurrentIndex(-1);
}

void TForm_Glavn::ПодключитсяClick()
{
    const QString folder = QDir::toNativeSeparators(dataFolder);
    const QString sep = QDir::separator();
    const QString path = dataFolder + QLatin1Char('/') + store::schema::kDatabaseFileName;
    if (!QFileInfo(path).isFile()) {
        m_dialogs.warning(QStringLiteral("Не найден файл базы:\r") + folder + sep + store::schema::kDatabaseFileName +
                          QStringLiteral(".") + QStringLiteral("\r") +
                          QStringLiteral("Если Вы его сохраняли в папку Копия файла БД") + QStringLiteral("\r") +
                          QStringLiteral("можете взять от туда и поместить рядом с файлом exe."));
        abortSilently();
    }

    try {
        Connection.close();
        std::optional<QString> password = m_password.read();
        if (!password) {
            const std::optional<PasswordAnswer> answer = m_dialogs.askPassword(
                QStringLiteral("Пароль базы данных %1:").arg(store::schema::kDatabaseFileName),
                m_password.canRemember());
            if (!answer)
                abortSilently();
            password = answer->password;
            Connection.open(path, *password);
            if (answer->remember)
                m_password.remember(*password);
        } else {
            try {
                Connection.open(path, *password);
            } catch (const store::StoreError&) {
                // A remembered password that no longer fits is dropped, so the next press asks again.
                if (m_password.cameFromKeyring())
                    m_password.forget();
                throw;
            }
        }
        loadTable(Query_БАК, kindБАК.fullSql, ВсегоЗапБАК);
        loadTable(Query_ОАК, kindОАК.fullSql, ВсегоЗапОАК);
        loadTable(Query_ОАМ, kindОАМ.fullSql, ВсегоЗапОАМ);
        loadTable(QueryДен, kindДен.fullSql, ВсегоЗапДен);
        loadTable(Query_Напоминаний, QStringLiteral("SELECT * FROM Таб_Напоминания ORDER BY Дата"), nullptr);
        loadTable(QueryРефЗначБАК, QStringLiteral("SELECT * FROM Таб_рефЗначБАК"), nullptr);
        loadTable(QueryРефЗначОАК, QStringLiteral("SELECT * FROM Таб_рефЗначОАК"), nullptr);
        loadTable(QueryРефЗначОАМ, QStringLiteral("SELECT * FROM Таб_рефЗначОАМ"), nullptr);
        loadTable(QueryЛек, QStringLiteral("SELECT * FROM Tab_Lek ORDER BY Дата"), nullptr);
        loadTable(QueryПохВрач, QStringLiteral("SELECT * FROM Таб_ПоходыВрач ORDER BY Дата"), nullptr);
        loadTable(QueryНО, QStringLiteral("SELECT * FROM Таб_Новообразования ORDER BY Дата"), nullptr);
        fillPersonPicker(QStringLiteral("Таб_БАК"), ComboBoxИмя_БАК);
        fillPersonPicker(QStringLiteral("Таб_ОАК"), ComboBoxИмя_ОАК);
        fillPersonPicker(QStringLiteral("Таб_ОАМ"), ComboBoxИмя_ОАМ);
        fillPersonPicker(QStringLiteral("Таб_Ден"), ComboBoxИмя_Ден);
        УпорядочиваниеТаблиц();
        fillIndicatorPicker(Query_БАК, ComboBoxАнализ_БАК);
        fillIndicatorPicker(Query_ОАК, ComboBoxАнализ_ОАК);
        fillIndicatorPicker(Query_ОАМ, ComboBoxАнализ_ОАМ);
        fillIndicatorPicker(QueryДен, ComboBoxПокзатель_Ден);
        m_dialogs.information(QStringLiteral("Соединение установлено."));
    } catch (const store::StoreError& e) {
        m_dialogs.warning(QStringLiteral("Не удалось подключится."),
                          e.detail().isEmpty() ? e.message() : e.detail());
        // Without the reminders the window cannot open: stay closed so the user can try again.
        if (!Query_Напоминаний->isOpen())
            abortSilently();
    }

    RemindersPass();
    reveal();
}

// ---- grid layout and row actions ----

void TForm_Glavn::layoutGrid(DataGrid* grid, const QString& table)
{
    struct Layout
    {
        QList<std::pair<int, int>> fixed;
        int wideFrom = -1, wideTo = -1, wideWidth = 0;
        bool readOnlyDate = false;
    };
    static const QHash<QString, Layout> layouts = {
        {QStringLiteral("DBGТаблицаБАК"), {{{1, 100}, {2, 110}, {3, 50}}, 4, 87, 260, true}},
        {QStringLiteral("DBGТаблицаОАК"), {{{1, 100}, {2, 110}, {3, 50}}, 4, 39, 260, true}},
        {QStringLiteral("DBGТаблицаОАМ"), {{{1, 100}, {2, 110}, {3, 50}}, 4, 39, 260, true}},
        {QStringLiteral("ТабЛек"), {{{1, 400}, {2, 800}, {3, 170}}, -1, -1, 0, false}},
        {QStringLiteral("ТабПохВрач"), {{{1, 1000}, {2, 170}}, -1, -1, 0, false}},
        {QStringLiteral("ТабНовообразования"), {{{1, 1000}, {2, 170}}, -1, -1, 0, false}},
        {QStringLiteral("Табл_Напоминаний"), {{{1, 170}, {2, 150}, {3, 150}, {4, 960}}, -1, -1, 0, false}},
        {QStringLiteral("ТаблРефЗначБАК"), {{}, 0, 55, 100, false}},
        {QStringLiteral("ТаблРефЗначОАК"), {{}, 0, 35, 100, false}},
        {QStringLiteral("ТаблРефЗначОАМ"), {{}, 0, 34, 100, false}},
        {QStringLiteral("ТаблицаДен"), {{{1, 70}, {2, 110}, {3, 50}, {4, 100}, {5, 70}}, 6, 51, 310, true}},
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
    for (const auto& [position, width] : l.fixed)
        grid->setColumnWidthChecked(position, width);
    for (int position = l.wideFrom; l.wideFrom >= 0 && position <= l.wideTo; ++position)
        grid->setColumnWidthChecked(position, l.wideWidth);
    if (l.readOnlyDate)
        grid->setColumnReadOnlyChecked(2);
}

void TForm_Glavn::УпорядочиваниеТаблиц()
{
    layoutGrid(DBGТаблицаБАК, kindБАК.table);
    layoutGrid(DBGТаблицаОАК, kindОАК.table);
    layoutGrid(DBGТаблицаОАМ, kindОАМ.table);
    layoutGrid(ТабЛек, QStringLiteral("Tab_Lek"));
    layoutGrid(ТабПохВрач, QStringLiteral("Таб_ПоходыВрач"));
    layoutGrid(ТабНовообразования, QStringLiteral("Таб_Новообразования"));
    layoutGrid(Табл_Напоминаний, QStringLiteral("Таб_Напоминания"));
    layoutGrid(ТаблРефЗначБАК, kindБАК.referenceTable);
    layoutGrid(ТаблРефЗначОАК, kindОАК.referenceTable);
    layoutGrid(ТаблРефЗначОАМ, kindОАМ.referenceTable);
    layoutGrid(ТаблицаДен, kindДен.table);
}

void TForm_Glavn::РасширПолеТаблБАКClick()
{
    DBGТаблицаБАК->widenAllColumns();
}
void TForm_Glavn::РасширПолеТаблОАКClick()
{
    DBGТаблицаОАК->widenAllColumns();
}
void TForm_Glavn::РасширПолеТаблОАМClick()
{
    DBGТаблицаОАМ->widenAllColumns();
}
void TForm_Glavn::РасширПолеТаблРефБАКDblClick()
{
    ТаблРефЗначБАК->widenAllColumns();
}
void TForm_Glavn::РасширПолеТаблРефОАКDblClick()
{
    ТаблРефЗначОАК->widenAllColumns();
}
void TForm_Glavn::РасширПолеТаблРефОАМClick()
{
    ТаблРефЗначОАМ->widenAllColumns();
}

void TForm_Glavn::postOnEdit(store::Query* query)
{
    query->post();
}

void TForm_Glavn::DBGТаблицаБАКEditingDone()
{
    postOnEdit(Query_БАК);
}
void TForm_Glavn::DBGТаблицаОАКEditingDone()
{
    postOnEdit(Query_ОАК);
}
void TForm_Glavn::DBGТаблицаОАМEditingDone()
{
    postOnEdit(Query_ОАМ);
}
void TForm_Glavn::ТаблицаДенEditingDone()
{
    postOnEdit(QueryДен);
}
void TForm_Glavn::Табл_НапоминанийEditingDone()
{
    postOnEdit(Query_Напоминаний);
}
void TForm_Glavn::ТаблРефЗначБАКEditingDone()
{
    postOnEdit(QueryРефЗначБАК);
}
void TForm_Glavn::ТаблРефЗначОАКEditingDone()
{
    postOnEdit(QueryРефЗначОАК);
}
void TForm_Glavn::ТаблРефЗначОАМEditingDone()
{
    postOnEdit(QueryРефЗначОАМ);
}

void TForm_Glavn::dateIntoRow(store::Query* query, QDateEdit* toDate)
{
    query->edit();
    query->fieldByName(QStringLiteral("Дата")).setAsDateTime(QDateTime(toDate->date(), QTime(0, 0)));
    query->post();
}

void TForm_Glavn::ВыбДатВТаблБАКClick()
{
    dateIntoRow(Query_БАК, DateTimePickerБАК_по);
}
void TForm_Glavn::ВыбДатВТаблОАКClick()
{
    dateIntoRow(Query_ОАК, DateTimePickerОАК_по);
}
void TForm_Glavn::ВыбДатВТаблОАМClick()
{
    dateIntoRow(Query_ОАМ, DateTimePickerОАМ_по);
}
void TForm_Glavn::ВыбДатВТаблДенClick()
{
    dateIntoRow(QueryДен, DateTimePickerДен_по);
}

} // namespace velentor::app
