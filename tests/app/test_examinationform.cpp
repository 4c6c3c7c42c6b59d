// The form for a new examination, driven as a family enters results: from the keyboard, through the boxes it asks,
// and checked on disk and on the page that shows the examination afterwards.
#include "../analysis/analysistestsupport.h"

#include "analysis/referencerange.h"
#include "app/examinationform.h"
#include "app/rangeflags.h"
#include "store/errorreason.h"
#include "store/statement.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QPointer>
#include <QShortcut>
#include <QTest>

// Failures show texts as texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

namespace store = velentor::store;
using velentor::app::ExaminationForm;
using velentor::testing::AnalysisFixture;

const QString kBak = QStringLiteral("Таб_БАК");
const QString kOlga = QStringLiteral("Ольга Петрова");
const QString kGlucose = QStringLiteral("Глюкоза");
const QString kUrea = QStringLiteral("Мочевина");
const QString kAlbumin = QStringLiteral("Альбумин");

class ExaminationFormTest : public AnalysisFixture
{
protected:
    // Two examinations of Ольга (the latest a woman's with two values) and one of Борис.
    void addFamily()
    {
        addRows(kBak, {{kOlga, day(2024, 3, 1), QStringLiteral("м"), {{kAlbumin, 41.0}}},
                       {kOlga, day(2025, 6, 1), QStringLiteral("ж"), {{kGlucose, 5.0}, {kUrea, 4.0}, {kAlbumin, 0.0}}},
                       {QStringLiteral("Борис"), day(2025, 7, 1), QStringLiteral("м"), {{kAlbumin, 45.0}}}});
    }

    // Makes w the window the keyboard types into, as the window system would on showing it.
    static void activate(QWidget* w)
    {
        w->activateWindow();
        QElapsedTimer t;
        t.start();
        while (QApplication::activeWindow() != w && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(QApplication::activeWindow(), w);
    }
    // The form in sight, if one is.
    ExaminationForm* form() const
    {
        for (ExaminationForm* f : window->findChildren<ExaminationForm*>())
            if (f->isVisible())
                return f;
        return nullptr;
    }
    ExaminationForm* openByShortcut()
    {
        activate(window.get());
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        ExaminationForm* f = form();
        if (f)
            activate(f);
        return f;
    }
    velentor::testing::WindowView& connected()
    {
        auto& w = connectWindow();
        dialogs.clear();
        return w;
    }
    void showBakTable(velentor::testing::WindowView& w)
    {
        w.Закладки_Главные->setCurrentWidget(w.Кровь);
        w.Закладки->setCurrentWidget(w.Таблицы);
        w.ЗакладкиТаблиц->setCurrentWidget(w.БАК);
    }
    // Types into the focused field as the keyboard does, Cyrillic letters included.
    static void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), static_cast<Qt::Key>(c.toUpper().unicode()),
                                QString(c), Qt::NoModifier);
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static QString focusedName()
    {
        QWidget* f = QApplication::focusWidget();
        return f ? f->accessibleName() : QString();
    }

    // Every row of a table as the file holds it: the non-empty cells by column name, in rowid order.
    QList<QMap<QString, QVariant>> stored(const QString& table)
    {
        auto c = reopen();
        store::Statement st(*c, QStringLiteral("SELECT * FROM %1 ORDER BY _rowid_").arg(store::quoteIdentifier(table)));
        QList<QMap<QString, QVariant>> rows;
        while (st.step()) {
            QMap<QString, QVariant> cells;
            for (int i = 1; i < st.columnCount(); ++i)
                if (!st.columnValue(i).isNull())
                    cells.insert(st.columnName(i), st.columnValue(i));
            rows << cells;
        }
        return rows;
    }
    static QMap<QString, QVariant> cells(const QString& name, const QDate& date, const QString& sex,
                                         const QMap<QString, QVariant>& values)
    {
        QMap<QString, QVariant> c = values;
        c.insert(QStringLiteral("Имя"), name);
        c.insert(QStringLiteral("Дата"), store::dayserial::fromDate(date));
        c.insert(QStringLiteral("Пол"), sex);
        return c;
    }
    static bool sameCells(const QMap<QString, QVariant>& a, const QMap<QString, QVariant>& b)
    {
        if (a.keys() != b.keys())
            return false;
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            const QVariant& other = b.value(it.key());
            const bool numbers = it.value().typeId() != QMetaType::QString && other.typeId() != QMetaType::QString;
            if (numbers ? it.value().toDouble() != other.toDouble() : it.value().toString() != other.toString())
                return false;
        }
        return true;
    }
    static std::string text(const QMap<QString, QVariant>& row)
    {
        QStringList parts;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value().toString();
        return parts.join(QLatin1Char(' ')).toStdString();
    }
};

TEST_F(ExaminationFormTest, EveryAnalysisPageOpensTheFormOfItsKindByItsButtonAndByCtrlN)
{
    createDatabase();
    auto& w = connected();
    struct Case
    {
        const char* button;
        QString table;
        QString title;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"НовоеОбследованиеБАК", kBak, QStringLiteral("Новое обследование — БАК"), [&] { showBakTable(w); }},
        {"НовоеОбследованиеОАК", QStringLiteral("Таб_ОАК"), QStringLiteral("Новое обследование — ОАК"),
         [&] {
             showBakTable(w);
             w.ЗакладкиТаблиц->setCurrentWidget(w.ОАК);
         }},
        {"НовоеОбследованиеОАМ", QStringLiteral("Таб_ОАМ"), QStringLiteral("Новое обследование — ОАМ"),
         [&] {
             showBakTable(w);
             w.ЗакладкиТаблиц->setCurrentWidget(w.ОАМ);
         }},
        {"НовоеОбследованиеДен", QStringLiteral("Таб_Ден"), QStringLiteral("Новое обследование — денситометрия"),
         [&] {
             w.Закладки_Главные->setCurrentWidget(w.Денситометрия);
             w.Закладки_денситометрия->setCurrentWidget(w.Таблицы_ден);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        c.show();
        QStringList indicators = store::standardschema::indicators(c.table);
        indicators.sort();
        for (bool byKey : {true, false}) {
            SCOPED_TRACE(byKey ? "Ctrl+N" : "button");
            ExaminationForm* f = nullptr;
            if (byKey) {
                f = openByShortcut();
            } else {
                auto* button = window->findChild<QPushButton*>(QString::fromUtf8(c.button));
                ASSERT_NE(button, nullptr);
                button->click();
                f = form();
            }
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), c.title);
            EXPECT_TRUE(f->isModal());
            QStringList listed = f->listedIndicators();
            listed.sort();
            EXPECT_EQ(listed, indicators);
            // Nothing typed: closing asks nothing.
            f->cancelButton()->click();
            EXPECT_EQ(form(), nullptr);
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        }
    }
    // Densitometry lists its sites (its page is in sight from the last case).
    ExaminationForm* den = openByShortcut();
    ASSERT_NE(den, nullptr);
    QStringList headings;
    for (QLabel* l : den->findChildren<QLabel*>())
        headings << l->text();
    for (const char* site : {"Позв L1", "Позв L1-L4", "Шейка бедра левая", "Итого шейка бедра правая", "Предплечье"})
        EXPECT_TRUE(headings.contains(QString::fromUtf8(site))) << site;
    den->cancelButton()->click();

    // Elsewhere the shortcut opens nothing, and no other control of the window answers it.
    w.Закладки_Главные->setCurrentWidget(w.ПиёмЛек);
    EXPECT_EQ(openByShortcut(), nullptr);
    w.Закладки_Главные->setCurrentWidget(w.Кровь);
    w.Закладки->setCurrentWidget(w.Графики);
    EXPECT_EQ(openByShortcut(), nullptr);
    const QKeySequence ctrlN(Qt::CTRL | Qt::Key_N);
    QStringList holders;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->shortcut() == ctrlN)
            holders << b->objectName();
    for (QAction* a : window->findChildren<QAction*>())
        if (a->shortcuts().contains(ctrlN))
            holders << a->objectName();
    for (QShortcut* s : window->findChildren<QShortcut*>())
        if (s->keys().contains(ctrlN))
            holders << s->objectName();
    holders.sort();
    EXPECT_EQ(holders, (QStringList{QStringLiteral("НовоеОбследованиеБАК"), QStringLiteral("НовоеОбследованиеДен"),
                                    QStringLiteral("НовоеОбследованиеОАК"), QStringLiteral("НовоеОбследованиеОАМ")}));
}

TEST_F(ExaminationFormTest, TheFormStartsWithThePersonTheirLatestSexAndTheirLastPanelFirst)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nameField()->currentText(), kOlga);
    EXPECT_EQ(f->dateField()->text(), QStringLiteral("16.12.2026")); // today
    EXPECT_EQ(f->sexField()->currentText(), QStringLiteral("ж"));   // the latest examination's, not the earlier "м"
    EXPECT_EQ(f->listedIndicators().mid(0, 2), (QStringList{kGlucose, kUrea}));
    EXPECT_EQ(focusedName(), QStringLiteral("Дата обследования"));

    // The range beside each value is the one for the sex picked.
    const auto norm = [&](const QString& indicator) {
        return f->valueField(indicator)->accessibleDescription();
    };
    EXPECT_EQ(norm(kUrea), QStringLiteral("норма: 2,6 – 6,7"));
    f->sexField()->setCurrentIndex(0);
    EXPECT_EQ(norm(kUrea), QStringLiteral("норма: 3,2 – 7,4"));

    // Another person brings their own sex and panel; the values typed stay with their indicators.
    f->valueField(kUrea)->setText(QStringLiteral("5"));
    f->nameField()->setCurrentIndex(f->nameField()->findText(QStringLiteral("Борис")));
    emit f->nameField()->activated(f->nameField()->currentIndex());
    EXPECT_EQ(f->sexField()->currentText(), QStringLiteral("м"));
    EXPECT_EQ(f->listedIndicators().first(), kAlbumin);
    EXPECT_EQ(f->valueField(kUrea)->text(), QStringLiteral("5"));

    // The filter narrows the list as one types, every word counting.
    f->filterField()->setFocus();
    type(QStringLiteral("холестерин лп"));
    EXPECT_EQ(f->shownIndicators(), (QStringList{QStringLiteral("Холестерин_ЛПВП"), QStringLiteral("Холестерин_ЛПНП"),
                                                 QStringLiteral("Холестерин_ЛПОНП")}));
    f->filterField()->clear();
    EXPECT_EQ(f->shownIndicators().size(), f->listedIndicators().size());
    f->valueField(kUrea)->clear();
    f->cancelButton()->click();
}

TEST_F(ExaminationFormTest, AnExaminationEnteredFromTheKeyboardAloneIsSavedWholeAndShownOnThePage)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickIndicator(w.ComboBoxАнализ_БАК, kGlucose);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    ASSERT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 2"));
    const int before = stored(kBak).size();

    ASSERT_NE(openByShortcut(), nullptr);
    ExaminationForm* f = form();
    QPointer<ExaminationForm> guard(f);
    EXPECT_EQ(focusedName(), QStringLiteral("Дата обследования"));
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("10.12.2026"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), QStringLiteral("Пол"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), QStringLiteral("Найти показатель"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), kGlucose); // the last examination's first indicator
    type(QStringLiteral("7,2"));
    // Flagged as typed, in words.
    EXPECT_EQ(f->valueField(kGlucose)->accessibleDescription(),
              QStringLiteral("норма: 3,9 – 6,1; выше нормы (макс. 6,1)"));
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), kUrea);
    type(QStringLiteral("5.1"));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), QStringLiteral("Найти показатель"));
    type(QStringLiteral("альбум"));
    EXPECT_EQ(f->shownIndicators(), QStringList{kAlbumin});
    press(Qt::Key_Return);
    EXPECT_EQ(focusedName(), kAlbumin);
    type(QStringLiteral("40"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QStringLiteral("Сохранить"));
    press(Qt::Key_Return);
    QCoreApplication::processEvents();

    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
    const QList<QMap<QString, QVariant>> rows = stored(kBak);
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_TRUE(sameCells(rows.last(), cells(kOlga, QDate(2026, 12, 10), QStringLiteral("ж"),
                                             {{kGlucose, 7.2}, {kUrea, 5.1}, {kAlbumin, 40.0}})))
        << text(rows.last());

    // The page shows it: count, current row, colour and chart.
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 3"));
    store::Query& q = *w.Query_БАК;
    ASSERT_GE(q.currentRow(), 0);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Дата")).asString(), QStringLiteral("10.12.2026"));
    const QModelIndex cell = w.DBGТаблицаБАК->model()->index(q.currentRow(), q.fieldIndex(kGlucose));
    EXPECT_EQ(w.DBGТаблицаБАК->model()->data(cell, Qt::ForegroundRole).value<QBrush>().color(),
              velentor::analysis::flagColour(velentor::analysis::RangeFlag::Above));
    EXPECT_TRUE(w.DBGТаблицаБАК->selectionModel()->isRowSelected(q.currentRow(), {}));
    EXPECT_TRUE(points(w.SeriesГрафБАК).contains(QPointF(x(day(2026, 12, 10)), 7.2)));
    EXPECT_EQ(w.ГрафикБАК->chart()->title(), QStringLiteral("График анализа: Глюкоза от Ольга Петрова"));
}

TEST_F(ExaminationFormTest, ANewPersonsNameIsTrimmedAndSaidAndTheirExaminationComesIntoView)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(focusedName(), QStringLiteral("Имя")); // nobody picked on the page
    type(QStringLiteral("Пётр  "));
    f->dateField()->setText(QStringLiteral("01.03.2021")); // before the page's from-date
    f->sexField()->setCurrentIndex(0);
    f->valueField(kGlucose)->setText(QStringLiteral("4,4"));
    f->saveButton()->click();

    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Пробелы в начале и в конце имени убраны: обследование "
                                                          "записывается на «Пётр».")});
    EXPECT_EQ(form(), nullptr);
    EXPECT_TRUE(sameCells(stored(kBak).last(),
                          cells(QStringLiteral("Пётр"), QDate(2021, 3, 1), QStringLiteral("м"), {{kGlucose, 4.4}})))
        << text(stored(kBak).last());
    EXPECT_EQ(w.ComboBoxИмя_БАК->currentText(), QStringLiteral("Пётр"));
    EXPECT_EQ(w.DateTimePickerБАК_с->date(), QDate(2021, 3, 1));
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 1"));
    EXPECT_EQ(w.Query_БАК->fieldByName(QStringLiteral("Имя")).asString(), QStringLiteral("Пётр"));

    // A name that is a listed one mistyped is asked about; "no" keeps the form as it was.
    f = openByShortcut();
    ASSERT_NE(f, nullptr);
    dialogs.clear();
    dialogs.confirmAnswers = {false};
    f->nameField()->setEditText(QStringLiteral("ольга петрова"));
    f->valueField(kGlucose)->setText(QStringLiteral("5"));
    const int before = stored(kBak).size();
    f->saveButton()->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("В списке есть «Ольга Петрова», а введено «ольга петрова».\r"
                                                          "Записать обследование нового человека «ольга петрова»?")});
    EXPECT_EQ(form(), f);
    EXPECT_EQ(stored(kBak).size(), before);
    dialogs.confirmAnswers = {true};
    f->cancelButton()->click();
}

TEST_F(ExaminationFormTest, BadInputIsSaidAndTheFormKeepsEverything)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    const int before = stored(kBak).size();
    struct Case
    {
        const char* what;
        QString date;
        QString glucose;
        int sex; // -1: none picked
        std::deque<bool> answers;
        QStringList said;
        QString focused;
        bool saved;
    };
    const QString emptyForm = QStringLiteral("Форма пуста: введите значение хотя бы одного показателя.");
    const Case cases[] = {
        {"an empty form", QStringLiteral("10.12.2026"), QString(), 1, {}, {emptyForm}, kGlucose, false},
        {"blanks only", QStringLiteral("10.12.2026"), QStringLiteral("   "), 1, {}, {emptyForm}, kGlucose, false},
        {"text in a number", QStringLiteral("10.12.2026"), QStringLiteral("7,2 ммоль"), 1, {},
         {QStringLiteral("Эти значения нельзя сохранить:\r«Глюкоза»: здесь нужно число, например 5,5 или 5.5 "
                         "(введено: «7,2 ммоль»).")},
         kGlucose, false},
        {"an impossible date", QStringLiteral("31.02.2024"), QStringLiteral("5"), 1, {},
         {QStringLiteral("Такой даты нет: «31.02.2024». Введите дату в виде дд.мм.гггг, например 16.12.2026.")},
         QStringLiteral("Дата обследования"), false},
        {"no sex", QStringLiteral("10.12.2026"), QStringLiteral("5"), -1, {},
         {QStringLiteral("Выберите пол: «м» или «ж».")}, QStringLiteral("Пол"), false},
        {"a date before 1900, not confirmed", QStringLiteral("01.01.1890"), QStringLiteral("5"), 1, {false},
         {QStringLiteral("Дата обследования 01.01.1890 — раньше 1900 года.\rСохранить с этой датой?")},
         QStringLiteral("Дата обследования"), false},
        {"a date after next year, confirmed", QStringLiteral("01.01.2028"), QStringLiteral("5"), 1, {true},
         {QStringLiteral("Дата обследования 01.01.2028 — больше чем через год после сегодняшнего дня (16.12.2026).\r"
                         "Сохранить с этой датой?")},
         QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExaminationForm* f = openByShortcut();
        ASSERT_NE(f, nullptr);
        dialogs.clear();
        dialogs.confirmAnswers = c.answers;
        f->dateField()->setText(c.date);
        f->sexField()->setCurrentIndex(c.sex);
        f->valueField(kGlucose)->setText(c.glucose);
        f->saveButton()->click();
        EXPECT_EQ(dialogs.texts(), c.said);
        EXPECT_EQ(stored(kBak).size(), before + (c.saved ? 1 : 0));
        if (c.saved) {
            EXPECT_EQ(form(), nullptr);
            continue;
        }
        ASSERT_EQ(form(), f);
        EXPECT_EQ(focusedName(), c.focused);
        // Everything typed is still there.
        EXPECT_EQ(f->dateField()->text(), c.date);
        EXPECT_EQ(f->valueField(kGlucose)->text(), c.glucose);
        dialogs.confirmAnswers = {true};
        f->cancelButton()->click();
        EXPECT_EQ(form(), nullptr);
    }

    // A value the column cannot take is said at once, before any save.
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    f->valueField(kGlucose)->setFocus();
    type(QStringLiteral("7.2.1"));
    EXPECT_TRUE(f->valueField(kGlucose)->accessibleDescription().contains(
        QStringLiteral("нельзя сохранить: «Глюкоза»: здесь нужно число")))
        << f->valueField(kGlucose)->accessibleDescription().toStdString();

    // Closing with values typed asks whether to drop them: "no" keeps them, Escape asks again, "yes" closes.
    dialogs.clear();
    dialogs.confirmAnswers = {false, true};
    f->cancelButton()->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Закрыть форму без сохранения?\rВведённые значения не "
                                                          "сохранены и будут потеряны.")});
    ASSERT_EQ(form(), f);
    EXPECT_EQ(f->valueField(kGlucose)->text(), QStringLiteral("7.2.1"));
    press(Qt::Key_Escape);
    EXPECT_EQ(dialogs.texts().size(), 2);
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(stored(kBak).size(), before + 1);
}

TEST_F(ExaminationFormTest, AnExaminationOfTheSameDayIsSaidAndNoValueIsEverOverwritten)
{
    createDatabase();
    addFamily();
    addRows(kBak, {{kOlga, day(2026, 12, 16), QStringLiteral("ж"), {{kGlucose, 5.5}}}});
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    const QList<QMap<QString, QVariant>> before = stored(kBak);
    const QString day = QStringLiteral("У «Ольга Петрова» уже есть обследование «БАК» за 16.12.2026.");

    // Back to the form: nothing written.
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    f->valueField(kUrea)->setText(QStringLiteral("5"));
    f->valueField(kAlbumin)->setText(QStringLiteral("40"));
    dialogs.clear();
    dialogs.chooseAnswers = {2};
    f->saveButton()->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("choose"));
    EXPECT_EQ(dialogs.boxes[0].text, day + QStringLiteral("\rДописать введённые значения в пустые ячейки этой записи "
                                                          "или сохранить их новой записью? Записанные значения не "
                                                          "меняются."));
    EXPECT_EQ(dialogs.boxes[0].detail, QStringLiteral("Дописать в эту запись|Новая запись|Вернуться к форме"));
    EXPECT_EQ(form(), f);
    EXPECT_EQ(stored(kBak), before);

    // Into that row: its empty cells take the values, the row count stays.
    dialogs.chooseAnswers = {0};
    f->saveButton()->click();
    EXPECT_EQ(form(), nullptr);
    QList<QMap<QString, QVariant>> after = stored(kBak);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(sameCells(after.last(), cells(kOlga, QDate(2026, 12, 16), QStringLiteral("ж"),
                                              {{kGlucose, 5.5}, {kUrea, 5.0}, {kAlbumin, 40.0}})))
        << text(after.last());
    EXPECT_EQ(w.Query_БАК->fieldByName(kUrea).asString(), QStringLiteral("5"));

    // Another value for a filled cell: adding into the row is not offered; a new row keeps both.
    f = openByShortcut();
    ASSERT_NE(f, nullptr);
    f->valueField(kGlucose)->setText(QStringLiteral("6"));
    dialogs.clear();
    dialogs.chooseAnswers = {0};
    f->saveButton()->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, day + QStringLiteral("\rВ ней уже записаны другие значения:\rГлюкоза: записано "
                                                          "5,5, введено 6\rЗаписанное не меняется: введённое можно "
                                                          "сохранить новой записью."));
    EXPECT_EQ(dialogs.boxes[0].detail, QStringLiteral("Новая запись|Вернуться к форме"));
    const QList<QMap<QString, QVariant>> last = stored(kBak);
    ASSERT_EQ(last.size(), after.size() + 1);
    EXPECT_EQ(last.mid(0, after.size()), after);
    EXPECT_TRUE(sameCells(last.last(), cells(kOlga, QDate(2026, 12, 16), QStringLiteral("ж"), {{kGlucose, 6.0}})));
    EXPECT_EQ(w.ВсегоЗапБАК->text(), QStringLiteral("Всего записей: 4"));
}

TEST_F(ExaminationFormTest, AFileRefusingTheWriteIsSaidInRussianAndTheFormKeepsTheValues)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    const int before = stored(kBak).size();
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    f->valueField(kGlucose)->setText(QStringLiteral("5,8"));

    // Another program holds the file's write lock.
    window->Connection.setBusyTimeout(100);
    auto other = reopen();
    other->exec(QStringLiteral("BEGIN IMMEDIATE"));
    dialogs.clear();
    f->saveButton()->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("warning"));
    const QString reason = store::errorreason::reasonText(store::ErrorCause::Locked, databasePath());
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Обследование не сохранено.\r%1\rВведённые значения остались в "
                                                    "форме.")
                                         .arg(reason));
    EXPECT_EQ(form(), f);
    EXPECT_EQ(f->valueField(kGlucose)->text(), QStringLiteral("5,8"));
    EXPECT_FALSE(window->Connection.inTransaction());

    // Once the file is free, the same form saves.
    other->exec(QStringLiteral("ROLLBACK"));
    dialogs.clear();
    f->saveButton()->click();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(stored(kBak).size(), before + 1);
}

TEST_F(ExaminationFormTest, AScreenReaderHearsEveryFieldByItsRussianNameAndTheFlagInWords)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    pickPerson(w.ComboBoxИмя_БАК, kOlga);
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    QStringList unnamed;
    for (QWidget* widget : f->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(f) || widget->focusPolicy() == Qt::NoFocus)
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(a, nullptr);
        const QString name = a->text(QAccessible::Name);
        if (name.isEmpty() || name.contains(QRegularExpression(QStringLiteral("^[A-Za-z .]+$"))))
            unnamed << widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(',')).toStdString();

    QAccessibleInterface* urea = QAccessible::queryAccessibleInterface(f->valueField(kUrea));
    EXPECT_EQ(urea->text(QAccessible::Name), kUrea);
    f->valueField(kUrea)->setText(QStringLiteral("1,5"));
    EXPECT_EQ(urea->text(QAccessible::Description), QStringLiteral("норма: 2,6 – 6,7; ниже нормы (мин. 2,6)"));
    f->valueField(kUrea)->setText(QStringLiteral("5"));
    EXPECT_EQ(urea->text(QAccessible::Description), QStringLiteral("норма: 2,6 – 6,7"));
    f->valueField(kUrea)->clear();
    f->cancelButton()->click();
}

TEST_F(ExaminationFormTest, ARowTheGridHoldsUnsavedIsSavedBeforeTheFormOpens)
{
    createDatabase();
    addFamily();
    auto& w = connected();
    showBakTable(w);
    store::Query& q = *w.Query_БАК;
    q.setRecNo(1);
    q.edit();
    q.fieldByName(kUrea).setAsString(QStringLiteral("6,6"));
    ExaminationForm* f = openByShortcut();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(q.state(), store::Query::State::Browse);
    EXPECT_EQ(stored(kBak).first().value(kUrea).toDouble(), 6.6);
    f->cancelButton()->click();
}

} // namespace
