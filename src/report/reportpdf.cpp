#include "reportpdf.h"

#include "drawing.h"
#include "reader.h"

#include "export/exporterror.h"
#include "export/pendingfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cerrno>

namespace velentor::report {

namespace {

using exports::ExportError;

void setUpWriter(QPdfWriter& writer)
{
    writer.setResolution(72);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 32), QPageLayout::Point));
}

// The scale at which the summary fits page 1: it is drawn once, unseen, to measure it. Not below 0.7, so the text
// stays legible; a summary longer than that runs on.
double summaryScale(const ReportData& data, double pageHeight)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    setUpWriter(writer);
    QPainter painter(&writer);
    detail::PdfLayout measure(writer, painter, true);
    detail::drawSummary(measure, data);
    const double height = measure.y();
    painter.end();
    return height <= pageHeight ? 1.0 : std::max(0.7, pageHeight / height);
}

// QFile keeps only the system's text of a failed write; the error number is found back from it, so that the
// reason is said in Russian rather than in the system locale's words.
QString writeFailure(const QFile& file)
{
    for (const int error : {ENOSPC, EDQUOT, EFBIG, EIO, EROFS, EACCES, EPERM})
        if (file.errorString() == qt_error_string(error))
            return exports::systemErrorText(error);
    return file.errorString();
}

} // namespace

void writeReportPdf(const QString& path, const ReportData& data, const ReportProgress& progress)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw ExportError(QStringLiteral("Для отчёта нужен графический модуль программы (QGuiApplication)."));
    exports::PendingFile out(path);
    QFile file;
    if (!file.open(out.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw ExportError(QStringLiteral("Не удалось записать файл «%1»: %2.")
                              .arg(QDir::toNativeSeparators(path), writeFailure(file)));
    {
        QPdfWriter writer(&file);
        setUpWriter(writer);
        writer.setTitle(QStringLiteral("Отчёт для врача: ") + data.person);
        writer.setCreator(QStringLiteral("Velentor"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ExportError(QStringLiteral("Не удалось начать запись PDF «%1».").arg(QDir::toNativeSeparators(path)));
        detail::PdfLayout layout(writer, painter);
        // Drawing takes the analyses, the charts and the journals in turn; each has its share of the bar.
        const double parts = static_cast<double>(data.analyses.size()) + 2;
        double done = 0;
        const auto step = [&](double within) {
            if (progress)
                progress(std::clamp((done + within) / parts, 0.0, 1.0));
        };
        // The summary stands alone on page 1, drawn smaller when it is long; the rest begins on the next page and
        // holds only what has entries: a kind without examinations or an empty journal is said on page 1 alone.
        layout.setScale(summaryScale(data, layout.pageHeight()));
        detail::drawSummary(layout, data);
        layout.setScale(1);
        layout.newPage();
        for (const ReportAnalysis& a : data.analyses) {
            if (!a.tableMissing && a.anyShown())
                detail::drawDynamics(layout, a);
            done += 1;
            step(0);
        }
        detail::drawCharts(layout, data, step);
        done += 1;
        step(0);
        for (const ReportJournal& j : data.journals)
            detail::drawJournal(layout, data, j);
        if (!painter.end())
            throw ExportError(QStringLiteral("Не удалось записать PDF «%1».").arg(QDir::toNativeSeparators(path)));
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw ExportError(QStringLiteral("Не удалось записать файл «%1»: %2.")
                              .arg(QDir::toNativeSeparators(path), writeFailure(file)));
    file.close();
    out.commit();
    if (progress)
        progress(1);
}

void writeReport(const store::Connection& connection, const ReportRequest& request, const QString& path,
                 const ReportProgress& progress)
{
    // Reading the rows is most of the work; drawing the rest.
    const ReportData data = gatherReport(connection, request, [&](double f) {
        if (progress)
            progress(f * 0.6);
    });
    writeReportPdf(path, data, [&](double f) {
        if (progress)
            progress(0.6 + f * 0.4);
    });
}

} // namespace velentor::report
