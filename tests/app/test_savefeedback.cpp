// What the window says after a save: the status bar names the file written, whichever command wrote it.
#include "../analysis/analysistestsupport.h"

#include "app/reportdialog.h"
#include "report/request.h"

#include <QAccessible>
#include <QStatusBar>

namespace {

using velentor::testing::AnalysisFixture;

// Runs the window's save commands with scripted dialog answers and checks the message each leaves
// in the status line. The fixture supplies a database with two readings for one person, both
// filter boxes set, and a temporary folder for the files. Answers are queued in dialogs before a
// command is triggered, because the window takes them while the command runs. The last test looks
// at the name offered for a report, so it cancels the save and inspects the request.
class SaveFeedback : public AnalysisFixture
{
protected:
    void SetUp() override
    {
        AnalysisFixture::SetUp();
        ASSERT_TRUE(out.isValid());
    }

    // Rows go in before the window connects, and the picks come after. Clearing dialogs last keeps
    // whatever was said during connecting out of a test's own checks.
    velentor::testing::WindowView& connectWithData()
    {
        createDatabase();
        indicator = indicators(QStringLiteral("Таб_БАК")).first();
        addRows(QStringLiteral("Таб_БАК"),
                {{QStringLiteral("Мария"), day(2024, 3, 1), QStringLiteral("ж"), {{indicator, 5.4}}},
                 {QStringLiteral("Мария"), day(2024, 4, 1), QStringLiteral("ж"), {{indicator, 7.8}}}});
        auto& w = connectWindow();
        // Reports success without starting a viewer, so a saved document opens nothing on the test
        // machine.
        window->openDocument = [](const QUrl&) { return true; };
        pickIndicator(w.ComboBoxАнализ_БАК, indicator);
        pickPerson(w.ComboBoxИмя_БАК, QStringLiteral("Мария"));
        dialogs.clear();
        return w;
    }

    QString statusText() const
    {
        // Found by object name. The empty string returned for a missing label would pass for "no
        // message yet", so the lookup itself has to fail the test.
        auto* label = window->findChild<QLabel*>(QStringLiteral("СообщениеСтроки"));
        EXPECT_NE(label, nullptr);
        return label ? label->text() : QString();
    }

    QString indicator;
    QTemporaryDir out;
};

TEST_F(SaveFeedback, EverySaveNamesTheFileItWroteInTheStatusBar)
{
    auto& w = connectWithData();
    EXPECT_TRUE(window->statusBar()->isVisible());
    EXPECT_EQ(statusText(), QString());
    velentor::report::ReportRequest report;
    report.person = QStringLiteral("Мария");
    report.from = QDate(2024, 1, 1);
    report.to = QDate(2024, 12, 31);
    report.sections = velentor::report::allReportSections();

    struct Case
    {
        const char* what;
        std::function<void()> run;
        // Typed without an extension: "рис" is expected back as "рис.bmp". Empty means that no
        // save answer is queued for this command.
        QString typed;
        QString expected;
    };
    // Backup has to stay last, because the cancelled save after the loop expects to find its
    // message still showing. The lambdas hold references to w and report.
    const Case cases[] = {
        {"picture", [&] { w.СохрКартинБАК->trigger(); }, out.filePath("рис"),
         "Картинка графика сохранена в файл: " + out.filePath("рис.bmp")},
        {"spreadsheet", [&] { w.БАКЭксель->trigger(); }, out.filePath("таблица"),
         "Таблица сохранена в файл: " + out.filePath("таблица.xlsx")},
        {"report",
         [&] {
             // The report takes two answers: its settings, queued here, and the file name, queued
             // by the loop.
             dialogs.reportAnswers.push_back(report);
             window->ОтчётДляВрача->trigger();
         },
         out.filePath("отчёт"), "Отчёт для врача сохранён в файл: " + out.filePath("отчёт.pdf")},
        {"backup", [&] { window->СохранитькопиюфайлаБД->trigger(); }, QString(),
         "Копия файла базы сохранена в файл: " + dataFolder() + "/Копия файла БД/DB_Velentor.mdb"},
    };
    qputenv("VELENTOR_NO_OPEN", "1");
    auto* label = window->findChild<QLabel*>(QStringLiteral("СообщениеСтроки"));
    ASSERT_NE(label, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        if (!c.typed.isEmpty())
            dialogs.saveAnswers.push_back(c.typed);
        c.run();
        EXPECT_EQ(statusText(), c.expected) << dialogs.texts().join(" | ").toStdString();
        EXPECT_TRUE(dialogs.texts("error").isEmpty());
        // Heard, not only painted: the name read over the bus holds the file's name.
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(label);
        if (!heard) {
            // Continuing instead of asserting avoids the null pointer and still runs the remaining
            // cases.
            ADD_FAILURE() << "no accessible interface";
            continue;
        }
        EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Строка состояния: ") + c.expected);
        EXPECT_EQ(heard->text(QAccessible::Description), c.expected);
    }
    // A cancelled save leaves the last message alone rather than claiming a new file.
    dialogs.saveAnswers.push_back(std::nullopt);
    w.СохрКартинБАК->trigger();
    EXPECT_TRUE(statusText().startsWith(QStringLiteral("Копия файла базы сохранена")));
    qunsetenv("VELENTOR_NO_OPEN");
}

TEST_F(SaveFeedback, TheReportIsSuggestedUnderThePersonsNameAndTheDate)
{
    connectWithData();
    velentor::report::ReportRequest report;
    report.person = QStringLiteral("Мария");
    report.from = QDate(2024, 1, 1);
    report.to = QDate(2024, 12, 31);
    report.sections = velentor::report::allReportSections();
    dialogs.reportAnswers.push_back(report);
    dialogs.saveAnswers.push_back(std::nullopt);
    window->ОтчётДляВрача->trigger();
    ASSERT_TRUE(dialogs.lastSaveRequest.has_value());
    EXPECT_EQ(dialogs.lastSaveRequest->fileName, QStringLiteral("Отчёт для врача — Мария — 16.12.2026.pdf"));

    struct Case
    {
        QString person;
        QString file;
    };
    // Outer blanks are trimmed and inner ones kept. Each of / " : ? becomes one underscore, so the
    // closing quote and colon after Зоя give two in a row.
    const Case cases[] = {
        {"Анна Петровна", "Отчёт для врача — Анна Петровна — 01.02.2027.pdf"},
        {"  Олег  ", "Отчёт для врача — Олег — 01.02.2027.pdf"},
        {"Анна/Вера", "Отчёт для врача — Анна_Вера — 01.02.2027.pdf"},
        {"\"Зоя\": мама?", "Отчёт для врача — _Зоя__ мама_ — 01.02.2027.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(velentor::app::reportFileName(c.person, QDate(2027, 2, 1)), c.file) << c.person.toStdString();
}

} // namespace
