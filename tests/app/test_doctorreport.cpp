// «Сохранения → Отчёт для врача (PDF)…» through the real window, answered by the fake dialogs, and the report
// dialog's own controls.
#include "windowfixture.h"

#include "analysis/filter.h"
#include "app/reportdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include <algorithm>

#include <sys/stat.h>

using velentor::testing::WindowFixture;
namespace report = velentor::report;
namespace app = velentor::app;

namespace {

// Has pdftotext write to its standard output ("-") and returns that as text. If the tool is
// missing the failure is recorded and the text is empty. Checks that something is absent would
// then pass, so look at this failure first.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext (poppler-utils) must be installed";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One Cyrillic letter is enough, so a name that also holds Latin letters such as «(PDF)» passes.
// An empty name gives false, which is how a control without a name is caught.
bool hasCyrillic(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

class DoctorReport : public WindowFixture
{
protected:
    void SetUp() override
    {
        // The base class prepares the fixture first. The variable below belongs to the process and
        // stays set for the tests that follow.
        WindowFixture::SetUp();
        qputenv("VELENTOR_NO_OPEN", "1"); // no viewer is started from a test
        ASSERT_TRUE(out.isValid());
    }

    // A name with quotes, '%' and '_' next to a plainer one it must not be taken for.
    const QString anna = QStringLiteral("Анна \"Петровна\" 50%_");

    // Fills the database, then connects, so the window meets the rows on opening. The boxes from
    // connecting are cleared at the end, so that a test counts only what the report itself says.
    velentor::testing::WindowView& connectWithData()
    {
        auto& c = createDatabase();
        // Each arg() replaces the lowest numbered marker still in the text, also inside what was
        // put in before. The name's "%_" is no marker and survives, but a "%2" in it would be
        // overwritten by the date.
        c.exec(QStringLiteral("INSERT INTO Таб_БАК (Имя, Дата, Пол, Глюкоза) VALUES ('%1', %2, 'Ж', 7.25), "
                              "('Анна', %3, 'ж', 4.5)")
                   .arg(anna)
                   .arg(serial(2024, 3, 1))
                   .arg(serial(2024, 4, 1)));
        // Both rows get the same date, as arg() fills every %1 at once. The row without a name is
        // there to be left out of the list of persons.
        c.exec(QStringLiteral("INSERT INTO Таб_ОАК (Имя, Дата, Пол) VALUES ('Иван', %1, 'м'), ('', %1, 'м')")
                   .arg(serial(2024, 1, 1)));
        // Зоя occurs among the reminders only and with a date after the window's today, so she is
        // listed only if reminders are searched for names too.
        c.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (%1, 'Зоя', 'анализ')")
                   .arg(serial(2027, 1, 1)));
        auto& w = connectWindow();
        dialogs.clear();
        return w;
    }

    // The answer a user would give by picking a person and a period and leaving all sections
    // ticked.
    report::ReportRequest request(const QString& person, const QDate& from, const QDate& to) const
    {
        report::ReportRequest r;
        r.person = person;
        r.from = from;
        r.to = to;
        r.sections = report::allReportSections();
        return r;
    }

    // Hidden files are counted, so a temporary file left behind would show. Folders are not, which
    // matters where a folder is put in the way of the report.
    QStringList written() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    // Apart from the data folder, so that whatever lies here was written by the report or by the
    // test itself.
    QTemporaryDir out;
};

TEST_F(DoctorReport, TheMenuItemIsShownOnceConnected)
{
    createDatabase();
    startWindow();
    ASSERT_NE(window->ОтчётДляВрача, nullptr);
    EXPECT_EQ(window->ОтчётДляВрача->objectName(), QStringLiteral("ОтчётДляВрача"));
    EXPECT_EQ(window->ОтчётДляВрача->text(), QStringLiteral("Отчёт для врача (PDF)…"));
    EXPECT_TRUE(window->Сохранения->actions().contains(window->ОтчётДляВрача));
    // The menu and its item are checked separately, as a visible item in a hidden menu could not
    // be reached, nor the other way round.
    EXPECT_FALSE(window->Сохранения->menuAction()->isVisible());
    EXPECT_FALSE(window->ОтчётДляВрача->isVisible());
    window->Подключится->click();
    EXPECT_TRUE(window->Сохранения->menuAction()->isVisible());
    EXPECT_TRUE(window->ОтчётДляВрача->isVisible());
}

TEST_F(DoctorReport, WritesThePdfWhereChosenPrivateToTheUserAndTellsThePath)
{
    auto& w = connectWithData();
    // Dates unlike the ones expected below: had the dialog taken over the filter, it would start
    // from 06.05.2023 and not from 16.12.2024.
    w.DateTimePickerБАК_с->setDate(QDate(2023, 5, 6));
    w.DateTimePickerБАК_по->setDate(QDate(2024, 12, 31));
    // Due after today, and so after the period: a reminder still to come is listed all the same.
    w.Connection.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (%1, '%2', "
                                     "'Сдать глюкозу')")
                          .arg(serial(2027, 2, 1))
                          .arg(anna));
    // The answers wait in queues, because trigger() returns only after both dialogs have been
    // answered.
    dialogs.reportAnswers.push_back(request(anna, QDate(2024, 1, 1), QDate(2024, 12, 31)));
    dialogs.saveAnswers.push_back(out.filePath(QStringLiteral("отчёт"))); // the extension is added
    window->ОтчётДляВрача->trigger();

    // The dialog starts from the last two years up to today (the window's clock), whatever the filters say, with
    // every named person of every kind once, no empty name; the whole history starts at the person's first record.
    ASSERT_TRUE(dialogs.lastReportDefaults.has_value());
    const app::ReportDialogDefaults& d = *dialogs.lastReportDefaults;
    // Two calendar years back from the clock's 16.12.2026.
    EXPECT_EQ(d.from, QDate(2024, 12, 16));
    EXPECT_EQ(d.to, QDate(2026, 12, 16));
    EXPECT_EQ(d.today, QDate(2026, 12, 16));
    ASSERT_TRUE(d.earliest);
    EXPECT_EQ(d.earliest(anna, report::allReportSections()), QDate(2024, 3, 1));
    EXPECT_EQ(d.earliest(QStringLiteral("Зоя"), report::allReportSections()), QDate(2027, 1, 1));
    // The search keeps to the sections it is given. Зоя has no blood record, so the date comes
    // back invalid instead of falling back to her reminder.
    EXPECT_FALSE(d.earliest(QStringLiteral("Зоя"), {report::ReportSection::Bak}).isValid());
    QStringList persons = d.persons;
    // Both lists are sorted because the order of the names is not part of what is checked.
    // Comparing whole lists also catches a doubled or an empty name.
    persons.sort();
    QStringList expected{anna, QStringLiteral("Анна"), QStringLiteral("Иван"), QStringLiteral("Зоя")};
    expected.sort();
    EXPECT_EQ(persons, expected);
    EXPECT_TRUE(d.indicators.contains(std::pair{QStringLiteral("БАК"), QStringLiteral("Глюкоза")}));
    ASSERT_TRUE(dialogs.lastSaveRequest.has_value());
    EXPECT_EQ(dialogs.lastSaveRequest->filter, QStringLiteral("*.pdf"));

    const QString pdf = out.filePath(QStringLiteral("отчёт.pdf"));
    // One file, with the extension added and no temporary file beside it.
    EXPECT_EQ(written(), QStringList{QStringLiteral("отчёт.pdf")});
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(pdf).constData(), &st), 0);
    // Reading and writing for the owner alone, since the report holds health data.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(anna)) << text.toStdString();
    // Stored as 7.25 and printed with a decimal comma.
    EXPECT_TRUE(text.contains(QStringLiteral("7,25"))) << text.toStdString();
    // Written «Ж», as the window reads it: no sex, so no range and no flag, and the report says which row it is.
    EXPECT_FALSE(text.contains(QStringLiteral("7,25 ↑"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("01.03.2024 («Ж»)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Сдать глюкозу"))) << text.toStdString();
    // The bar is hidden again and carries the name that belongs to copying the database, so the
    // next copy is announced correctly to a screen reader.
    EXPECT_FALSE(w.ProgressBar1->isVisible());
    EXPECT_EQ(w.ProgressBar1->accessibleName(), QStringLiteral("Ход копирования файла базы данных"));
    // The 4.5 of «Анна» is dated 01.04.2024, inside the period asked for, so only the comparison
    // of names can keep it out.
    EXPECT_FALSE(text.contains(QStringLiteral("4,5"))) << "another person's value";
    EXPECT_TRUE(text.contains(QStringLiteral("16.12.2026"))) << "made at the window's clock";

    EXPECT_EQ(dialogs.texts(QStringLiteral("information")),
              QStringList{QStringLiteral("Отчёт сохранён в файл:\r") + QDir::toNativeSeparators(pdf)});
    EXPECT_TRUE(dialogs.texts(QStringLiteral("warning")).isEmpty());
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(DoctorReport, ReversedDatesAreRefusedWithTheFiltersMessageBeforeAnyFileIsAsked)
{
    connectWithData();
    // The period ends one day before it starts, the smallest reversal there is.
    dialogs.reportAnswers.push_back(request(anna, QDate(2024, 5, 2), QDate(2024, 5, 1)));
    // Queued but not to be used: had the program gone on, the file would be written and seen
    // below.
    dialogs.saveAnswers.push_back(out.filePath(QStringLiteral("r.pdf")));
    window->ОтчётДляВрача->trigger();
    // Taken from the function the filters use, so the two wordings cannot drift apart.
    EXPECT_EQ(dialogs.texts(QStringLiteral("warning")), QStringList{velentor::analysis::toBeforeFromText()});
    EXPECT_TRUE(dialogs.texts(QStringLiteral("save")).isEmpty());
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(DoctorReport, CancellingEitherDialogWritesNothing)
{
    connectWithData();
    // An empty answer stands for Cancel; here in the first dialog, so the file must not be asked
    // for.
    dialogs.reportAnswers.push_back(std::nullopt);
    window->ОтчётДляВрача->trigger();
    EXPECT_TRUE(dialogs.texts(QStringLiteral("save")).isEmpty());

    dialogs.reportAnswers.push_back(request(anna, QDate(2024, 1, 1), QDate(2024, 12, 31)));
    dialogs.saveAnswers.push_back(std::nullopt);
    window->ОтчётДляВрача->trigger();
    // The recorded boxes are not cleared between the two rounds. One save question in all
    // therefore means that it came in the second round.
    EXPECT_EQ(dialogs.texts(QStringLiteral("save")).size(), 1);

    EXPECT_TRUE(written().isEmpty());
    EXPECT_EQ(dialogs.texts(QStringLiteral("report")).size(), 2);
    // A cancel is the user's own decision, so no kind of message may follow it.
    for (const QString& kind : {QStringLiteral("warning"), QStringLiteral("information"), QStringLiteral("error")})
        EXPECT_TRUE(dialogs.texts(kind).isEmpty()) << kind.toStdString();
}

TEST_F(DoctorReport, AnUnwritableTargetGivesTheReasonAndLeavesNothing)
{
    connectWithData();
    // A file from before, which must outlive both failures.
    const QString existing = out.filePath(QStringLiteral("earlier.pdf"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    // A folder where the file is to be: the rename into place fails after the temporary file was written.
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("taken.pdf")));
    // The two targets fail at different points: in the first the folder is missing, so no file can
    // be made there at all; in the second writing works and only the last step fails.
    for (const QString& target : {out.filePath(QStringLiteral("no/such/folder/r.pdf")), out.filePath("taken.pdf")}) {
        SCOPED_TRACE(target.toStdString());
        // Cleared in each round, so the single warning expected below belongs to this target.
        dialogs.clear();
        dialogs.reportAnswers.push_back(request(anna, QDate(2024, 1, 1), QDate(2024, 12, 31)));
        dialogs.saveAnswers.push_back(target);
        window->ОтчётДляВрача->trigger();
        const QStringList warnings = dialogs.texts(QStringLiteral("warning"));
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.constFirst().startsWith(QStringLiteral("Не получилось сохранить отчёт:\r")));
        // Longer than the heading alone, which means that some reason follows it. The wording
        // comes from the system and is not compared.
        EXPECT_GT(warnings.constFirst().size(), QStringLiteral("Не получилось сохранить отчёт:\r").size());
        EXPECT_TRUE(dialogs.texts(QStringLiteral("information")).isEmpty());
        EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).isEmpty());
    }
    // Folders are not listed, so taken.pdf is looked at separately. Besides the old file nothing
    // remains, the temporary file of the second target included.
    EXPECT_EQ(written(), QStringList{QStringLiteral("earlier.pdf")});
    EXPECT_TRUE(QFileInfo(out.filePath("taken.pdf")).isDir());
}

TEST_F(DoctorReport, TheDialogStartsFromTheDefaultsAndNamesEveryControlInRussian)
{
    app::ReportDialogDefaults d;
    d.persons = {QStringLiteral("Анна"), QStringLiteral("Иван")};
    d.person = QStringLiteral("Иван");
    d.from = QDate(2023, 1, 2);
    d.to = QDate(2024, 3, 4);
    // Chosen for the list of charts: Глюкоза stands under two kinds, and the two T-score columns
    // of one site have another column of the same site between them.
    d.indicators = {{QStringLiteral("БАК"), QStringLiteral("Глюкоза")},
                    {QStringLiteral("ОАМ"), QStringLiteral("Глюкоза")},
                    {QStringLiteral("ОАК"), QStringLiteral("Гемоглобин")},
                    {QStringLiteral("Ден"), QStringLiteral("Позв_L1_YA_Тпоказатель")},
                    {QStringLiteral("Ден"), QStringLiteral("Позв_L1_МПК")},
                    {QStringLiteral("Ден"), QStringLiteral("Позв_L1_AM_Тпоказатель")}};
    app::ReportDialog dialog(d);

    const QList<QWidget*> controls = dialog.findChildren<QWidget*>();
    // Guards the loop itself: if its filters skipped everything, no name would be checked and the
    // test would still pass.
    int operated = 0;
    for (QWidget* c : controls) {
        // Leaves out what the keyboard cannot reach and the inner widgets Qt names with "qt_",
        // which the user does not operate as controls.
        if (c->focusPolicy() == Qt::NoFocus || !c->isWidgetType() || c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (!qobject_cast<QAbstractButton*>(c) && !qobject_cast<QComboBox*>(c) && !qobject_cast<QDateEdit*>(c) &&
            !qobject_cast<QListWidget*>(c))
            continue;
        ++operated;
        EXPECT_TRUE(hasCyrillic(c->accessibleName()))
            << c->metaObject()->className() << " " << c->objectName().toStdString();
    }
    // 14 in all. It is a lower bound because the period buttons are counted as well.
    EXPECT_GE(operated, 1 + 2 + 8 + 1 + 2); // person, two dates, eight sections, the list, two buttons

    report::ReportRequest r = dialog.request();
    EXPECT_EQ(r.person, QStringLiteral("Иван"));
    EXPECT_EQ(r.from, d.from);
    EXPECT_EQ(r.to, d.to);
    EXPECT_EQ(r.sections, report::allReportSections());
    EXPECT_TRUE(r.extraCharts.isEmpty());

    // A name asked for twice (two kinds) is charted once; unticked sections go; none ticked disables OK.
    for (int i : {0, 1})
        dialog.chartList()->item(i)->setCheckState(Qt::Checked);
    dialog.sectionBox(report::ReportSection::Reminders)->setChecked(false);
    r = dialog.request();
    // Items 0 and 1 are Глюкоза of БАК and of ОАМ. Charts are asked for by name without the kind,
    // so the two ticks come out as one entry.
    EXPECT_EQ(r.extraCharts, QStringList{QStringLiteral("Глюкоза")});
    EXPECT_FALSE(r.sections.contains(report::ReportSection::Reminders));
    EXPECT_EQ(r.sections.size(), report::allReportSections().size() - 1);
    QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(ok->isEnabled());
    for (report::ReportSection s : report::allReportSections())
        dialog.sectionBox(s)->setChecked(false);
    // A report without sections would be empty, so it cannot be asked for.
    EXPECT_FALSE(ok->isEnabled());

    // A densitometry site is one item asking for its T-score columns together; other columns stay one each.
    QStringList items;
    for (int i = 0; i < dialog.chartList()->count(); ++i)
        items << dialog.chartList()->item(i)->text();
    // Six indicators make five items: the two T-score columns share the place of the first, index
    // 3, and Позв_L1_МПК follows at index 4.
    EXPECT_EQ(items, (QStringList{QStringLiteral("БАК: Глюкоза"), QStringLiteral("ОАМ: Глюкоза"),
                                  QStringLiteral("ОАК: Гемоглобин"),
                                  QStringLiteral("Ден: участок «Позвоночник L1» (T-критерий)"),
                                  QStringLiteral("Ден: Позв_L1_МПК")}));
    for (int i : {0, 1})
        dialog.chartList()->item(i)->setCheckState(Qt::Unchecked);
    // With the earlier ticks gone, this one item has to bring out both of its columns, in the
    // order of the defaults and without Позв_L1_МПК.
    dialog.chartList()->item(3)->setCheckState(Qt::Checked);
    EXPECT_EQ(dialog.request().extraCharts,
              (QStringList{QStringLiteral("Позв_L1_YA_Тпоказатель"), QStringLiteral("Позв_L1_AM_Тпоказатель")}));

    // One click for the whole history of the picked person (of the ticked sections) up to today, one back to the
    // last two years.
    QList<std::pair<QString, QList<report::ReportSection>>> asked;
    d.today = QDate(2026, 12, 16);
    // Records each question and knows a first date for Иван only; for others it returns an invalid
    // date, the sign for no dated records.
    d.earliest = [&](const QString& person, const QList<report::ReportSection>& sections) {
        asked.append({person, sections});
        return person == QStringLiteral("Иван") ? QDate(1990, 4, 5) : QDate();
    };
    {
        app::ReportDialog periods(d);
        // Unticked before the click, to see that the search gets the sections as they are ticked
        // now and not the full list.
        periods.sectionBox(report::ReportSection::Oak)->setChecked(false);
        EXPECT_TRUE(hasCyrillic(periods.wholeHistoryButton()->accessibleName()));
        periods.wholeHistoryButton()->click();
        EXPECT_EQ(periods.request().from, QDate(1990, 4, 5));
        EXPECT_EQ(periods.request().to, QDate(2026, 12, 16));
        // Asked once, by the click; building the dialog must not search the records.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.front().first, QStringLiteral("Иван"));
        EXPECT_FALSE(asked.front().second.contains(report::ReportSection::Oak));
        periods.lastYearsButton()->click();
        EXPECT_EQ(periods.request().from, QDate(2024, 12, 16));
        EXPECT_EQ(periods.request().to, QDate(2026, 12, 16));
        // Someone without dated records: the whole history is today alone.
        periods.personPicker()->setCurrentIndex(0);
        // Index 0 is Анна, for whom the lookup gives an invalid date. The start must then be today
        // and not an empty date.
        periods.wholeHistoryButton()->click();
        EXPECT_EQ(periods.request().from, QDate(2026, 12, 16));
    }

    // A person not among the names: the first is picked.
    d.person = QStringLiteral("Пётр");
    EXPECT_EQ(app::ReportDialog(d).request().person, QStringLiteral("Анна"));
}

} // namespace
