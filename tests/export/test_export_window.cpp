// The export, chart picture and backup commands driven through the real window.
#include "windowfixture.h"
#include "xlsxreader.h"

#include "export/backupcopy.h"
#include "store/query.h"
#include "store/storeerror.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProgressBar>

#include <QTabWidget>
#include <QUrl>
#include <optional>

using velentor::testing::WindowFixture;
namespace store = velentor::store;

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so a test that relies
// on real content has to check for that itself.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A test queues the answer to the save dialog in dialogs.saveAnswers, triggers the command and
// then reads dialogs.boxes and the `out` folder. The answer has to be queued first, because the
// dialog is answered while trigger() is still running.
class ExportWindow : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // No spreadsheet program is started from a test.
        qputenv("VELENTOR_NO_OPEN", "1");
        ASSERT_TRUE(out.isValid());
    }

    // A small family: two people in Таб_БАК, one in Таб_ОАК.
    velentor::testing::WindowView& connectWithData()
    {
        auto& c = createDatabase();
        // The first marker is used twice, so one date, 45000, serves both people. Among the rows
        // are a missing glucose, a cholesterol of 0 and a date with half a day added, 45170.5.
        c.exec(QStringLiteral("INSERT INTO Таб_БАК (Имя, Дата, Пол, Глюкоза, Холестерин_общий) VALUES "
                              "('Анна Петровна', %1, 'Ж', 5.5, 4.1), ('Анна Петровна', %2, 'Ж', NULL, 4.3), "
                              "('Анна Петровна', %3, 'Ж', 6.25, 0), ('Иван', %1, 'М', 4.8, 5.0)")
                   .arg(serial(2023, 3, 15))
                   .arg(serial(2023, 9, 1) + 0.5)
                   .arg(serial(2024, 2, 29)));
        c.exec(QStringLiteral("INSERT INTO Таб_ОАК (Имя, Дата, Пол, Гемоглобин) VALUES ('Иван', %1, 'М', 141)")
                   .arg(serial(2022, 12, 1)));
        auto& w = connectWindow();
        // Forgets what was recorded while connecting, so a test counts only the boxes of its own
        // command.
        dialogs.clear();
        return w;
    }

    // What a filter run leaves behind: the query in the indicator view and the pickers set.
    static void filter(store::Query* query, const QString& table, const QString& indicator, const QString& person,
                       QComboBox* personPicker, QComboBox* indicatorPicker)
    {
        // Column and table names cannot be bound as parameters and are put into the SQL text; the
        // person is bound. The old statement is closed and cleared first, because addSql() adds to
        // the text. ORDER BY fixes the row order the sheet tests expect.
        query->close();
        query->clearSql();
        query->addSql(
            QStringLiteral("SELECT Дата, Пол, \"%1\" FROM %2 WHERE Имя = :name ORDER BY Дата").arg(indicator, table));
        query->bindValue(QStringLiteral("name"), person);
        query->open();
        // findText() gives -1 for a text the picker lacks, which leaves nothing picked. The test
        // with no matching rows uses that for its person.
        personPicker->setCurrentIndex(personPicker->findText(person));
        indicatorPicker->setCurrentIndex(indicatorPicker->findText(indicator));
    }

    // A filter run shows its kind's chart; the chart's tab is another matter.
    // A point on the chart's data line: an empty chart is not saved as a picture.
    static void drawPoint(QChartView* chart)
    {
        // The series is found through the chart's own name: "ГрафикБАК" without "График" leaves
        // "БАК", which gives "SeriesГрафБАК".
        const QString kind = chart->objectName().mid(QStringLiteral("График").size());
        auto* line = chart->chart()->findChild<QLineSeries*>(QStringLiteral("SeriesГраф") + kind);
        // A failed ASSERT leaves only this helper, not the test that called it; it does prevent
        // the null pointer from being used.
        ASSERT_NE(line, nullptr) << kind.toStdString();
        line->append(1.7e12, 5.5);
    }

    // Goes from the outer tabs to the inner one, since a chart is visible only when every page
    // around it is the current one.
    void showChartTab(QWidget* page, QChartView* chart)
    {
        drawPoint(chart);
        chart->show();
        window->Закладки_Главные->setCurrentWidget(window->Кровь);
        window->Закладки->setCurrentWidget(window->Графики);
        window->ЗакладкиГрафиков->setCurrentWidget(page);
        // Lets pending layout and resize events run, so that the chart's size is final when a test
        // reads it.
        QCoreApplication::processEvents();
    }

    QStringList outEntries() const
    {
        // Hidden entries are included, so a temporary file left behind fails the comparisons too.
        return QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir out;
};

// ---- spreadsheet export ----

TEST_F(ExportWindow, WorkbookHoldsTitleHeadingsDatesAndNumbersOfTheFilteredRows)
{
    auto& w = connectWithData();
    filter(w.Query_БАК, "Таб_БАК", "Глюкоза", "Анна Петровна", w.ComboBoxИмя_БАК, w.ComboBoxАнализ_БАК);
    // Typed without an extension; the file has to come out as "Анна.xlsx".
    dialogs.saveAnswers.push_back(out.filePath("Анна"));

    w.БАКЭксель->trigger();

    EXPECT_EQ(dialogs.texts(), QStringList{"Сохранение таблицы анализов."});
    EXPECT_EQ(dialogs.lastSaveRequest->filter, "*.xlsx");
    ASSERT_EQ(outEntries(), QStringList{"Анна.xlsx"});
    const auto sheet = xlsxcheck::readFirstSheet(out.filePath("Анна.xlsx"));
    EXPECT_EQ(sheet.name, "Таблица БАК");
    EXPECT_EQ(sheet.cells.value("A1").value, "Таблица БАК Анна Петровна показателя Глюкоза");
    EXPECT_EQ(sheet.cells.value("A2").value, "Дата");
    EXPECT_EQ(sheet.cells.value("B2").value, "Значение");
    // Every row goes out, the empty value as an empty cell and the time of day kept.
    EXPECT_EQ(sheet.cells.keys(), (QStringList{"A1", "A2", "A3", "A4", "A5", "B2", "B3", "B5"}));
    // Dates are stored as serials: 45000 is 15 March 2023, and 45351 below is 29 February 2024.
    EXPECT_EQ(sheet.cells.value("A3").value.toDouble(), 45000);
    EXPECT_EQ(sheet.cells.value("A4").value.toDouble(), serial(2023, 9, 1) + 0.5);
    EXPECT_EQ(sheet.cells.value("A5").value.toDouble(), 45351);
    EXPECT_EQ(sheet.cells.value("B3").value.toDouble(), 5.5);
    EXPECT_EQ(sheet.cells.value("B5").value.toDouble(), 6.25);
    // The query is left on its last row.
    EXPECT_EQ(w.Query_БАК->recNo(), 3);
}

TEST_F(ExportWindow, EachKindWritesItsOwnSheetFromItsOwnQuery)
{
    auto& w = connectWithData();
    filter(w.Query_ОАК, "Таб_ОАК", "Гемоглобин", "Иван", w.ComboBoxИмя_ОАК, w.ComboBoxАнализ_ОАК);
    // The extension is recognised in capitals as well, so no second one is added and the name
    // stays as typed.
    dialogs.saveAnswers.push_back(out.filePath("оак.XLSX"));

    w.ОАКЭксель->trigger();

    ASSERT_EQ(outEntries(), QStringList{"оак.XLSX"});
    const auto sheet = xlsxcheck::readFirstSheet(out.filePath("оак.XLSX"));
    EXPECT_EQ(sheet.name, "Таблица ОАК");
    EXPECT_EQ(sheet.cells.value("A1").value, "Таблица ОАК Иван показателя Гемоглобин");
    EXPECT_EQ(sheet.cells.value("A3").value.toDouble(), serial(2022, 12, 1));
    EXPECT_EQ(sheet.cells.value("B3").value.toDouble(), 141);
}

TEST_F(ExportWindow, AnEmptyQueryGivesTitleAndHeadingsOnly)
{
    auto& w = connectWithData();
    // No fixed indicator name is needed here: whatever stands second in the picker also goes into
    // the expected title. The person is not in the picker, so the title has an empty name and two
    // spaces in a row.
    filter(w.Query_ОАМ, "Таб_ОАМ", w.ComboBoxАнализ_ОАМ->itemText(1), "Никто", w.ComboBoxИмя_ОАМ, w.ComboBoxАнализ_ОАМ);
    ASSERT_EQ(w.Query_ОАМ->recordCount(), 0);
    dialogs.saveAnswers.push_back(out.filePath("пусто"));

    w.ОАМЭксель->trigger();

    const auto sheet = xlsxcheck::readFirstSheet(out.filePath("пусто.xlsx"));
    EXPECT_EQ(sheet.name, "Таблица ОАМ");
    EXPECT_EQ(sheet.cells.keys(), (QStringList{"A1", "A2", "B2"}));
    EXPECT_EQ(sheet.cells.value("A1").value, "Таблица ОАМ  показателя " + w.ComboBoxАнализ_ОАМ->itemText(1));
}

TEST_F(ExportWindow, CancellingTheDialogWritesNothing)
{
    auto& w = connectWithData();
    filter(w.Query_БАК, "Таб_БАК", "Глюкоза", "Анна Петровна", w.ComboBoxИмя_БАК, w.ComboBoxАнализ_БАК);
    // Moves off the last row, where a finished export would leave the query. Finding it still on
    // row 1 shows that a cancelled dialog did not start reading.
    w.Query_БАК->first();
    // An empty optional stands for a cancelled dialog.
    dialogs.saveAnswers.push_back(std::nullopt);

    w.БАКЭксель->trigger();

    EXPECT_EQ(dialogs.texts(), QStringList{"Сохранение таблицы анализов."});
    EXPECT_TRUE(outEntries().isEmpty());
    EXPECT_EQ(w.Query_БАК->recNo(), 1);
}

TEST_F(ExportWindow, WithoutAPickedIndicatorItAsksForOneAndOpensNoDialog)
{
    auto& w = connectWithData();
    filter(w.Query_БАК, "Таб_БАК", "Глюкоза", "Анна Петровна", w.ComboBoxИмя_БАК, w.ComboBoxАнализ_БАК);
    w.ComboBoxАнализ_БАК->setCurrentIndex(-1);
    // This answer must stay unused; if the dialog did open, it would show up as a second box.
    dialogs.saveAnswers.push_back(out.filePath("x"));

    w.БАКЭксель->trigger();

    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, "information");
    EXPECT_EQ(dialogs.boxes[0].text, "Выберите показатель анализа, который нужно выгрузить в таблицу.");
    EXPECT_TRUE(outEntries().isEmpty());
}

TEST_F(ExportWindow, AnIndicatorTheQueryDoesNotHoldIsReportedAndLeavesNoFile)
{
    auto& w = connectWithData();
    filter(w.Query_БАК, "Таб_БАК", "Глюкоза", "Анна Петровна", w.ComboBoxИмя_БАК, w.ComboBoxАнализ_БАК);
    // Another indicator picked after the run, without a new run.
    w.ComboBoxАнализ_БАК->setCurrentIndex(w.ComboBoxАнализ_БАК->findText("Холестерин_общий"));
    dialogs.saveAnswers.push_back(out.filePath("x"));

    w.БАКЭксель->trigger();

    // The save dialog is the first box and the error the second: the failure comes after a path
    // was chosen, and still no file may remain.
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[1].kind, "error");
    EXPECT_TRUE(outEntries().isEmpty());
}

TEST_F(ExportWindow, WhenNoProgramOpensTheWorkbookTheUserIsToldWhereItIs)
{
    auto& w = connectWithData();
    filter(w.Query_БАК, "Таб_БАК", "Глюкоза", "Анна Петровна", w.ComboBoxИмя_БАК, w.ComboBoxАнализ_БАК);
    const QString saved = out.filePath("Анна.xlsx");
    // Both rounds save to the same path, so the second also replaces the workbook of the first.
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        dialogs.clear();
        QList<QUrl> handed;
        // Set anew in each round, because the function captures that round's own `handed` and
        // `opens` by reference.
        window->openDocument = [&](const QUrl& url) {
            handed << url;
            return opens;
        };
        dialogs.saveAnswers.push_back(out.filePath("Анна"));

        w.БАКЭксель->trigger();

        // The document is handed over exactly once, as a local file URL that includes the added
        // extension.
        EXPECT_EQ(handed, QList<QUrl>{QUrl::fromLocalFile(saved)});
        QStringList expected{"Сохранение таблицы анализов."};
        // Only a refusal adds a message. When a program takes the file, the save dialog stays the
        // last box.
        if (!opens)
            expected << QStringLiteral("Таблица сохранена в файл:\r%1\rНа этом компьютере нет программы, которая "
                                       "открывает файлы .xlsx. Откройте файл программой для таблиц (например, "
                                       "LibreOffice Calc) или перенесите его на компьютер, где такая программа есть.")
                            .arg(QDir::toNativeSeparators(saved));
        EXPECT_EQ(dialogs.texts(), expected);
        EXPECT_EQ(dialogs.boxes.last().kind, opens ? "save" : "information");
        EXPECT_TRUE(QFileInfo(saved).isFile());
    }
}

// ---- chart pictures ----

TEST_F(ExportWindow, ChartPictureIsABitmapOfTheChartsSize)
{
    auto& w = connectWithData();
    showChartTab(w.ГрафБАК, w.ГрафикБАК);
    const QSize onScreen = w.ГрафикБАК->size();
    // Makes sure the layout has really run; a chart still at a tiny size would make the comparison
    // below worthless.
    ASSERT_GT(onScreen.width(), 100);
    dialogs.saveAnswers.push_back(out.filePath("График анализа..."));

    w.СохрКартинБАК->trigger();

    EXPECT_EQ(dialogs.texts(), (QStringList{"Сохранение файла графика.", "Файл сохранён."}));
    EXPECT_EQ(dialogs.boxes[1].kind, "warning");
    // The name typed already ends in three dots, which are kept: with ".bmp" added there are four
    // in a row.
    ASSERT_EQ(outEntries(), QStringList{"График анализа....bmp"});
    QImageReader reader(out.filePath("График анализа....bmp"));
    EXPECT_EQ(reader.format(), "bmp");
    const QImage picture = reader.read();
    EXPECT_EQ(picture.size(), onScreen);

    // A larger window gives a larger picture.
    w.resize(1600, 900);
    QCoreApplication::processEvents();
    // Without this the second comparison could pass with a chart that never grew.
    ASSERT_GT(w.ГрафикБАК->width(), onScreen.width());
    dialogs.saveAnswers.push_back(out.filePath("больше"));
    w.СохрКартинБАК->trigger();
    EXPECT_EQ(QImage(out.filePath("больше.bmp")).size(), w.ГрафикБАК->size());
}

TEST_F(ExportWindow, ChartPictureFileNames)
{
    struct Case
    {
        QString typed;
        QString written;
    };
    // The extension is matched without regard to case and then kept as typed. Any other ending
    // counts as part of the name, so "рис.png" gets ".bmp" after it.
    const Case cases[] = {
        {"рис", "рис.bmp"},
        {"рис.BMP", "рис.BMP"},
        {"рис.bmp", "рис.bmp"},
        {"рис.png", "рис.png.bmp"},
    };
    auto& w = connectWithData();
    showChartTab(w.ГрафОАК, w.ГрафикОАК);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Empties the folder, so that the listing below shows only what this round wrote.
        for (const QString& f : outEntries())
            QFile::remove(out.filePath(f));
        dialogs.clear();
        dialogs.saveAnswers.push_back(out.filePath(c.typed));
        w.СохрКартинОАК->trigger();
        EXPECT_EQ(outEntries(), QStringList{c.written});
        EXPECT_EQ(dialogs.texts("warning"), QStringList{"Файл сохранён."});
        EXPECT_EQ(QImageReader(out.filePath(c.written)).format(), "bmp");
    }
}

TEST_F(ExportWindow, ChartPictureReplacesAnExistingFile)
{
    auto& w = connectWithData();
    showChartTab(w.ГафОАМ, w.ГрафикОАМ);
    QFile old(out.filePath("рис.bmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Not a picture at all: reading it would give an image of size zero, so the size check below
    // proves that the content was replaced.
    old.write("old");
    old.close();
    dialogs.saveAnswers.push_back(out.filePath("рис.bmp"));

    w.СохрКартинОАМ->trigger();

    EXPECT_EQ(dialogs.texts("warning"), QStringList{"Файл сохранён."});
    EXPECT_EQ(QImage(out.filePath("рис.bmp")).size(), w.ГрафикОАМ->size());
    EXPECT_EQ(outEntries(), QStringList{"рис.bmp"});
}

TEST_F(ExportWindow, ChartPictureCancelledOrUnwritable)
{
    auto& w = connectWithData();
    showChartTab(w.ГрафБАК, w.ГрафикБАК);
    dialogs.saveAnswers.push_back(std::nullopt);
    w.СохрКартинБАК->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{"Сохранение файла графика."});
    EXPECT_TRUE(outEntries().isEmpty());

    dialogs.clear();
    // The folder in this path does not exist, and the listing further down shows that the command
    // does not create it.
    dialogs.saveAnswers.push_back(out.filePath("нет такой папки/рис"));
    w.СохрКартинБАК->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[1].kind, "warning");
    EXPECT_EQ(dialogs.boxes[1].text, "Не получилось сохранить.\rПопробуйте ещё раз.");
    EXPECT_TRUE(outEntries().isEmpty());

    // The command stays usable at once.
    dialogs.clear();
    dialogs.saveAnswers.push_back(out.filePath("рис"));
    w.СохрКартинБАК->trigger();
    EXPECT_EQ(dialogs.texts("warning"), QStringList{"Файл сохранён."});
}

TEST_F(ExportWindow, AChartNotShownYetIsPicturedAtTheSizeItWillHaveOnScreen)
{
    auto& w = connectWithData();
    drawPoint(w.ГрафикОАК);
    // show() only marks the chart as wanted. Its page is not the current one, so it stays
    // invisible, as the next line makes sure.
    w.ГрафикОАК->show();
    ASSERT_FALSE(w.ГрафикОАК->isVisible());
    // These are the three levels of tabs around the chart. Their positions are noted before the
    // command and must be the same after it.
    const QList<QTabWidget*> tabs = {w.Закладки_Главные, w.Закладки, w.ЗакладкиГрафиков};
    QList<int> before;
    for (QTabWidget* t : tabs)
        before << t->currentIndex();
    dialogs.saveAnswers.push_back(out.filePath("рано"));
    w.СохрКартинОАК->trigger();
    // The user still sees the tabs he had open.
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(tabs[i]->currentIndex(), before[i]) << tabs[i]->objectName().toStdString();
    EXPECT_FALSE(w.ГрафикОАК->isVisible());
    EXPECT_EQ(dialogs.texts("warning"), QStringList{"Файл сохранён."});
    // Measured before the chart's tab is opened; the real size on screen is known only after that
    // and is compared last.
    const QSize pictured = QImage(out.filePath("рано.bmp")).size();

    showChartTab(w.ГрафОАК, w.ГрафикОАК);
    ASSERT_GT(w.ГрафикОАК->width(), 300);
    EXPECT_EQ(pictured, w.ГрафикОАК->size());
}

// ---- backup copy ----

class BackupWindow : public ExportWindow
{
protected:
    QString backupFolder() const { return dataFolder() + "/Копия файла БД"; }
    QString backupFile() const { return backupFolder() + "/DB_Velentor.mdb"; }
    // The expected text breaks its lines with a bare CR and shows the path with the platform's own
    // separators.
    QString successText() const
    {
        return "Копия файла базы DB_Velentor.mdb\rуспешно скопирована в:\r" + QDir::toNativeSeparators(dataFolder()) +
               QDir::separator() + "Копия файла БД.";
    }
};

TEST_F(BackupWindow, CopiesTheDatabaseByteForByteIntoTheBackupFolder)
{
    auto& w = connectWithData();
    QList<int> values;
    bool barShown = true;
    // Notes every value while the copy runs. `barShown` turns false at the first change made with
    // the bar hidden and cannot turn true again.
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        values << v;
        barShown = barShown && w.ProgressBar1->isVisible();
    });

    w.СохранитькопиюфайлаБД->trigger();

    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, "warning");
    EXPECT_EQ(dialogs.boxes[0].text, successText());
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    ASSERT_FALSE(values.isEmpty());
    // The bar has to end at its maximum and, by the next check, never step back on the way.
    EXPECT_EQ(values.back(), w.ProgressBar1->maximum());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_TRUE(barShown);

    EXPECT_EQ(readAll(backupFile()), readAll(databasePath()));
    store::Connection copy;
    // Equal bytes also mean an equal key, so the copy opens with the password of the original.
    copy.open(backupFile(), QString::fromLatin1(kPassword));
    store::Query q(copy, "check");
    q.addSql("SELECT Имя FROM Таб_БАК");
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
}

// Another program writing while the copy is taken waits for it (and is refused after its busy timeout) rather
// than changing the bytes half-way; afterwards it writes as before.
TEST_F(BackupWindow, AWriterFromAnotherProgramIsHeldOffWhileTheCopyIsTaken)
{
    auto& w = connectWithData();
    const auto other = reopen();
    // The write below runs inside the progress signal, on the thread that does the copying. The
    // lock cannot be released while it waits, so a longer timeout would only hold up the test.
    other->setBusyTimeout(100);
    // Returns ErrorCause::Other when the insert goes through and the cause of the StoreError when
    // it is refused.
    const auto write = [&] {
        try {
            other->exec(QStringLiteral("INSERT INTO Tab_Lek (Дата, Название) VALUES (45000, 'аспирин')"));
            return store::ErrorCause::Other;
        } catch (const store::StoreError& e) {
            return e.cause();
        }
    };
    std::optional<store::ErrorCause> during;
    // Only the first change of the bar tries to write. The optional records that it happened at
    // all, which is checked before its value is used.
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int) {
        if (!during)
            during = write();
    });
    w.СохранитькопиюфайлаБД->trigger();
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(*during, store::ErrorCause::Locked);
    EXPECT_EQ(dialogs.texts("warning"), QStringList{successText()});
    // Has to come before the last write(), which succeeds and changes the database, so that the
    // two files differ from then on.
    EXPECT_EQ(readAll(backupFile()), readAll(databasePath()));
    EXPECT_EQ(write(), store::ErrorCause::Other);
}

TEST_F(BackupWindow, AnEmptySourceGivesAnEmptyCopy)
{
    auto& w = connectWithData();
    // The open connections keep the old file; the name now holds an empty one.
    ASSERT_TRUE(QFile::remove(databasePath()));
    QFile empty(databasePath());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    w.СохранитькопиюфайлаБД->trigger();

    EXPECT_EQ(dialogs.texts(), QStringList{successText()});
    EXPECT_TRUE(QFileInfo(backupFile()).isFile());
    // An empty source counts as a success: the usual message appears and a file of zero bytes is
    // made.
    EXPECT_EQ(QFileInfo(backupFile()).size(), 0);
    EXPECT_FALSE(w.ProgressBar1->isVisible());
}

TEST_F(BackupWindow, ASecondCopyReplacesTheFirst)
{
    auto& w = connectWithData();
    w.СохранитькопиюфайлаБД->trigger();
    const QByteArray first = readAll(backupFile());
    db().exec("INSERT INTO Таб_ОАК (Имя, Дата, Пол, Гемоглобин) VALUES ('Пётр', 45100, 'М', 150)");
    // If the new row had not reached the database file, an untouched first copy would pass the
    // comparison below.
    ASSERT_NE(readAll(databasePath()), first);
    dialogs.clear();

    w.СохранитькопиюфайлаБД->trigger();

    EXPECT_EQ(dialogs.texts(), QStringList{successText()});
    EXPECT_EQ(readAll(backupFile()), readAll(databasePath()));
    // The copy is the only entry, hidden ones included, so no temporary file stays beside it.
    EXPECT_EQ(QDir(backupFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"DB_Velentor.mdb"});
}

TEST_F(BackupWindow, AMissingSourceGivesTwoBoxesAndKeepsTheEarlierCopy)
{
    auto& w = connectWithData();
    w.СохранитькопиюфайлаБД->trigger();
    const QByteArray earlier = readAll(backupFile());
    // readAll() also gives an empty result for a missing file, so this shows that there is an
    // earlier copy to keep.
    ASSERT_FALSE(earlier.isEmpty());
    ASSERT_TRUE(QFile::rename(databasePath(), dataFolder() + "/moved.mdb"));
    dialogs.clear();

    w.СохранитькопиюфайлаБД->trigger();

    // The order counts: first which file is missing, then the general message that saving failed.
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(dialogs.boxes[0].kind, "warning");
    EXPECT_EQ(dialogs.boxes[0].text, "Не найден файл базы: DB_Velentor.mdb");
    EXPECT_EQ(dialogs.boxes[1].kind, "warning");
    EXPECT_EQ(dialogs.boxes[1].text, "Не получилось сохранить.\rПопробуйте ещё раз.");
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    EXPECT_EQ(readAll(backupFile()), earlier);
}

TEST_F(BackupWindow, AFailedCopySaysSoAndHidesTheBar)
{
    auto& w = connectWithData();
    // A folder where the copy must go cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(backupFile()));

    w.СохранитькопиюфайлаБД->trigger();

    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, "warning");
    EXPECT_EQ(dialogs.boxes[0].text, "Не получилось сохранить.\rПопробуйте ещё раз.");
    // The text is the same for different failures, so the reason has to be in the detail.
    EXPECT_FALSE(dialogs.boxes[0].detail.isEmpty());
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    // The folder standing in the way must neither be removed nor replaced.
    EXPECT_TRUE(QFileInfo(backupFile()).isDir());
}

TEST_F(BackupWindow, ABackupFolderThatCannotBeMadeEndsSilently)
{
    auto& w = connectWithData();
    // A plain file with the folder's name keeps the folder from being created.
    QFile blocker(backupFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    w.СохранитькопиюфайлаБД->trigger();

    // Unlike a copy that fails, this case shows no message at all, not even the general one.
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_FALSE(w.ProgressBar1->isVisible());
}

} // namespace
