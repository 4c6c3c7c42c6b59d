// The menu command «Сохранения → Отчёт для врача (PDF)…»: asks what to include, where to save, writes the PDF
// and shows it.
#include "tform_glavn.h"

#include "export/exporterror.h"
#include "guard.h"
#include "pages/densitometrypage.h"
#include "pages/labkindpages.h"
#include "report/reader.h"
#include "report/reportpdf.h"
#include "store/storeerror.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>

namespace velentor::app {

namespace {

QString withPdfExtension(const QString& fileName)
{
    if (fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return fileName;
    return fileName + QStringLiteral(".pdf");
}

} // namespace

QString reportFileName(const QString& person, const QDate& day)
{
    // A name may hold characters that a file name cannot (a slash) or that other systems refuse.
    QString name = person.simplified();
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    return QStringLiteral("Отчёт для врача — %1 — %2.pdf").arg(name, day.toString(QStringLiteral("dd.MM.yyyy")));
}

void TForm_Glavn::ОтчётДляВрачаClick()
{
    ReportDialogDefaults defaults;
    defaults.persons = report::personNames(Connection);
    if (defaults.persons.isEmpty()) {
        m_dialogs.information(QStringLiteral("В базе нет ни одного человека с записями: отчёт составить не о ком."));
        return;
    }
    // The person of the БАК filter, as the user last set it; the last two years up to today, what a doctor asks
    // for first (the whole history is one click away in the dialog).
    if (БАК->personPicker()->currentIndex() >= 0)
        defaults.person = БАК->personPicker()->currentText();
    defaults.today = now().date();
    defaults.from = defaults.today.addYears(-2);
    defaults.to = defaults.today;
    defaults.earliest = [this](const QString& person, const QList<report::ReportSection>& sections) {
        return report::earliestReportDate(Connection, person, sections);
    };
    for (const LabTablePage* page : std::initializer_list<const LabTablePage*>{БАК, ОАК, ОАМ})
        for (const QString& indicator : indicatorItems(page->indicatorPicker()))
            defaults.indicators.append({page->kind().name, indicator});
    for (const QString& indicator : indicatorItems(Денситометрия->indicatorPicker()))
        defaults.indicators.append({QStringLiteral("Ден"), indicator});

    std::optional<report::ReportRequest> request = m_dialogs.askReport(defaults);
    if (!request)
        return;
    if (request->to < request->from) {
        m_dialogs.warning(report::reversedDatesMessage());
        return;
    }
    if (request->person.isEmpty()) {
        m_dialogs.warning(QStringLiteral("Выберите человека, для которого составить отчёт."));
        return;
    }
    if (request->sections.isEmpty()) {
        m_dialogs.warning(QStringLiteral("Отметьте хотя бы один раздел отчёта."));
        return;
    }
    request->madeAt = now();

    const std::optional<QString> chosen = m_dialogs.saveFile({QStringLiteral("Сохранение отчёта для врача."),
                                                              reportFileName(request->person, request->madeAt.date()),
                                                              QStringLiteral("*.pdf"), QDir::homePath()});
    if (!chosen)
        return;
    const QString path = QFileInfo(withPdfExtension(*chosen)).absoluteFilePath();

    // The writer leaves nothing behind on failure; the box says why in the user's words.
    QString failure, detail;
    // A report longer than a moment shows the window's progress bar; the window takes no input meanwhile.
    const QString barName = ProgressBar1->accessibleName();
    QElapsedTimer running, sinceRepaint;
    running.start();
    const auto progress = [&](double fraction) {
        if (ProgressBar1->isHidden()) {
            if (running.elapsed() < 300)
                return;
            ProgressBar1->setAccessibleName(QStringLiteral("Ход составления отчёта для врача"));
            ProgressBar1->setRange(0, 1000);
            ProgressBar1->show();
            ProgressBar1->raise();
        } else if (sinceRepaint.isValid() && sinceRepaint.elapsed() < 50) {
            return;
        }
        ProgressBar1->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceRepaint.start();
    };
    const auto hideBar = [&] {
        if (ProgressBar1->isVisible()) {
            ProgressBar1->hide();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        ProgressBar1->setAccessibleName(barName);
    };
    // Whatever else may fail on the way, the bar does not stay up.
    const auto hideAtExit = qScopeGuard(hideBar);
    try {
        report::writeReport(Connection, *request, path, progress);
    } catch (const exports::ExportError& e) {
        failure = e.message();
    } catch (const store::StoreError& e) {
        failure = e.message();
        detail = e.detail();
    }
    hideBar();
    if (!failure.isNull()) {
        m_dialogs.warning(QStringLiteral("Не получилось сохранить отчёт:\r") + failure, detail);
        return;
    }
    announceSaved(QStringLiteral("Отчёт для врача сохранён в файл"), path);
    const bool opened =
        !qEnvironmentVariableIsSet("VELENTOR_NO_OPEN") && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        m_dialogs.information(QStringLiteral("Отчёт сохранён в файл:\r") + QDir::toNativeSeparators(path));
}

} // namespace velentor::app
