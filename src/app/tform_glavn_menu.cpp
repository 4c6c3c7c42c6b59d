// The menu's handlers: zero-fill, spreadsheet export, chart pictures and the backup copy.
#include "tform_glavn.h"

#include "analysis/zerofill.h"
#include "charts.h"
#include "export/backupcopy.h"
#include "export/exporterror.h"
#include "export/picturefile.h"
#include "export/workbook.h"
#include "guard.h"
#include "pages/labkindpages.h"
#include "store/query.h"
#include "store/storeerror.h"
#include "waittext.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace velentor::app {

namespace {

const QString saveFailedText = QStringLiteral("Не получилось сохранить.\rПопробуйте ещё раз.");

// ---- zero-fill ----

void zeroFill(QLabel& waitText, store::Query& query)
{
    const WaitText wait(waitText);
    analysis::zeroFill(query);
}

// ---- spreadsheet export ----

exports::LabKind workbookKind(const analysis::LabKind& kind)
{
    if (kind.name == QStringLiteral("ОАК"))
        return exports::LabKind::ОАК;
    if (kind.name == QStringLiteral("ОАМ"))
        return exports::LabKind::ОАМ;
    return exports::LabKind::БАК;
}

// Writes the dates and values of the picked indicator, as the kind's query holds them after the last filter run,
// to a workbook at the file the user chooses, and hands it to the desktop's spreadsheet program; where there is
// none, the user is told where the workbook is.
void exportToWorkbook(TForm_Glavn& window, const LabTablePage& page)
{
    const QString indicator = pickedIndicator(page.indicatorPicker());
    if (indicator.isEmpty()) {
        // The item is also offered after a run without a picked indicator; there is then nothing to put in column B.
        window.dialogs().information(QStringLiteral("Выберите показатель анализа, который нужно выгрузить в таблицу."));
        abortSilently();
    }
    const std::optional<QString> chosen = window.dialogs().saveFile(window.SaveDialogExel);
    if (!chosen)
        return;
    const QString path = exports::withXlsxExtension(*chosen);
    const QComboBox* personPicker = page.personPicker();
    const QString person = personPicker->currentIndex() >= 0 ? personPicker->currentText() : QString();

    // Every row is read before the file is started, so a field the query does not hold leaves no file behind.
    const std::vector<exports::SeriesRow> rows = exports::readSeriesRows(page.query(), indicator);
    const exports::WorkbookLayout layout = exports::workbookLayout(workbookKind(page.kind()));
    exports::writeWorkbook(path, layout, exports::workbookTitle(layout, person, indicator), rows);

    const QString saved = QFileInfo(path).absoluteFilePath();
    window.announceSaved(QStringLiteral("Таблица сохранена в файл"), saved);
    if (!window.openDocument(QUrl::fromLocalFile(saved)))
        window.dialogs().information(
            QStringLiteral("Таблица сохранена в файл:\r%1\rНа этом компьютере нет программы, которая открывает файлы "
                           ".xlsx. Откройте файл программой для таблиц (например, LibreOffice Calc) или перенесите "
                           "его на компьютер, где такая программа есть.")
                .arg(QDir::toNativeSeparators(saved)));
}

// ---- chart pictures ----

// A chart whose tab has not been shown yet has never been laid out and has no on-screen size. For the picture its
// tabs are brought to the front for a moment, without telling anyone and without a repaint in between, so it
// is drawn at the size it has when the user opens its tab; they go back, and focus with them, afterwards.
class ChartTabsInFront
{
public:
    explicit ChartTabsInFront(QWidget* chart) : m_focus(QApplication::focusWidget())
    {
        if (chart->isVisible() || chart->isHidden() || !chart->window()->isVisible())
            return;
        for (QWidget* w = chart; w && w->parentWidget(); w = w->parentWidget()) {
            auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget());
            if (!tabs || !qobject_cast<QStackedWidget*>(w->parentWidget()))
                continue;
            const int index = tabs->indexOf(w);
            if (index < 0 || index == tabs->currentIndex())
                continue;
            m_restore.emplace_back(tabs, tabs->currentIndex());
            const QSignalBlocker quiet(tabs);
            tabs->setCurrentIndex(index);
        }
    }
    ~ChartTabsInFront()
    {
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it) {
            const QSignalBlocker quiet(it->first);
            it->first->setCurrentIndex(it->second);
        }
        if (!m_restore.empty() && m_focus)
            m_focus->setFocus();
    }
    ChartTabsInFront(const ChartTabsInFront&) = delete;
    ChartTabsInFront& operator=(const ChartTabsInFront&) = delete;

private:
    std::vector<std::pair<QPointer<QTabWidget>, int>> m_restore;
    QPointer<QWidget> m_focus;
};

QPixmap chartPicture(QChartView* chart)
{
    const ChartTabsInFront inFront(chart);
    return chart->grab();
}

QString withBmpExtension(const QString& fileName)
{
    if (fileName.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        return fileName;
    return fileName + QStringLiteral(".bmp");
}

// Pictures the chart as it is now, then asks where to save it. The file is written under a temporary name and
// renamed into place, so a failure never leaves a half-written picture over an earlier file.
void saveChartPicture(TForm_Glavn& window, QChartView* chart)
{
    // A chart with no points is no record of anything: its picture would be saved as if it were one.
    if (!chartHasPoints(chart)) {
        window.dialogs().warning(QStringLiteral("График пуст, сохранять нечего.\rВыберите человека и показатель и "
                                                "нажмите «Обновить», затем сохраните картинку."));
        return;
    }
    QString failure;
    try {
        const QPixmap picture = chartPicture(chart);
        if (picture.isNull())
            throw exports::ExportError(QStringLiteral("Не удалось нарисовать график."));

        const std::optional<QString> chosen = window.dialogs().saveFile(window.SaveDialog_Image);
        if (!chosen)
            return;
        const QString path = QFileInfo(withBmpExtension(*chosen)).absoluteFilePath();
        exports::savePictureBmp(picture, path);
        window.announceSaved(QStringLiteral("Картинка графика сохранена в файл"), path);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isNull()) {
        window.dialogs().warning(saveFailedText, failure);
        return;
    }
    window.dialogs().warning(QStringLiteral("Файл сохранён."));
}

} // namespace

void TForm_Glavn::ДозапБАКClick()
{
    zeroFill(*Подождите, *Query_БАК);
}
void TForm_Glavn::ДозапОАКClick()
{
    zeroFill(*Подождите, *Query_ОАК);
}
void TForm_Glavn::ДозапОАМClick()
{
    zeroFill(*Подождите, *Query_ОАМ);
}

void TForm_Glavn::БАКЭксельClick()
{
    exportToWorkbook(*this, *БАК);
}
void TForm_Glavn::ОАКЭксельClick()
{
    exportToWorkbook(*this, *ОАК);
}
void TForm_Glavn::ОАМЭксельClick()
{
    exportToWorkbook(*this, *ОАМ);
}

void TForm_Glavn::СохрКартинБАКClick()
{
    saveChartPicture(*this, ГрафБАК->chart());
}
void TForm_Glavn::СохрКартинОАКClick()
{
    saveChartPicture(*this, ГрафОАК->chart());
}
void TForm_Glavn::СохрКартинОАМClick()
{
    saveChartPicture(*this, ГафОАМ->chart());
}

// ---- backup copy ----

void TForm_Glavn::СохранитькопиюфайлаБДClick()
{
    const exports::BackupPaths paths = exports::backupPaths(dataFolder);
    if (!exports::makeBackupFolder(paths))
        return;

    const auto hideBar = [this] {
        ProgressBar1->hide();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QString failure;
    try {
        if (!QFileInfo(paths.source).exists()) {
            dialogs().warning(QStringLiteral("Не найден файл базы: DB_Velentor.mdb"));
            abortSilently();
        }
        ProgressBar1->show();
        ProgressBar1->raise();
        // Another program (velentor-db, a second window) may write the file meanwhile: a read transaction keeps
        // its bytes whole while they are copied; such a writer waits, or is refused after its busy timeout.
        struct ReadLock
        {
            store::Connection& connection;
            bool held = false;
            ~ReadLock()
            {
                if (held && connection.inTransaction()) {
                    try {
                        connection.exec(QStringLiteral("COMMIT"));
                    } catch (const std::exception&) {
                    }
                }
            }
        } lock{Connection};
        if (Connection.isOpen() && !Connection.inTransaction()) {
            Connection.exec(QStringLiteral("BEGIN"));
            lock.held = true;
            Connection.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
        CopyFileWithProgressBar1(paths.source, paths.destination);
    } catch (const SilentAbort&) {
        failure = QStringLiteral("");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isNull()) {
        hideBar();
        dialogs().warning(saveFailedText, failure);
        return;
    }
    announceSaved(QStringLiteral("Копия файла базы сохранена в файл"), QFileInfo(paths.destination).absoluteFilePath());
    // The full bar stays up while the message is open.
    dialogs().warning(QStringLiteral("Копия файла базы DB_Velentor.mdb\rуспешно скопирована в:\r") +
                      QDir::toNativeSeparators(dataFolder) + QDir::separator() + exports::backupFolderName() +
                      QStringLiteral("."));
    hideBar();
}

void TForm_Glavn::CopyFileWithProgressBar1(const QString& Source, const QString& Destination)
{
    // The bar counts in units of 2^shift bytes so that any file size fits its int range.
    int shift = 0;
    QElapsedTimer sinceRepaint;
    const auto repaint = [&] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceRepaint.restart();
    };
    exports::copyFileWithProgress(Source, Destination, [&](qint64 copied, qint64 total) {
        if (copied == 0) {
            shift = 0;
            while ((total >> shift) > INT_MAX)
                ++shift;
            // An empty file would make the bar a busy indicator; one unit keeps it a plain bar.
            ProgressBar1->setRange(0, std::max(1, static_cast<int>(total >> shift)));
            ProgressBar1->setValue(0);
            repaint();
            return;
        }
        // Moving and repainting the bar after every block would cost more than the copy itself.
        if (sinceRepaint.elapsed() >= 50) {
            ProgressBar1->setValue(static_cast<int>(copied >> shift));
            repaint();
        }
    });
    ProgressBar1->setValue(ProgressBar1->maximum());
    repaint();
}

} // namespace velentor::app
