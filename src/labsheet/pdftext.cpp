/*
 * Turns the bytes of a PDF into plain text whose lines follow the rows seen on the page, with tabs
 * between table columns, or into the one problem that prevented it. readPdfFile adds only the
 * reading from disk and hands over to readPdfText, which checks the marker, opens the document
 * with Poppler, rules out a locked or pageless one and passes the pages it can load to pageText.
 * That helper groups Poppler's word boxes by height on the page and then orders them from left to
 * right. On a failure the text stays empty and the problem says why; pdfProblemText words it for
 * the user.
 */
#include "pdftext.h"

#include <poppler-qt6.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRectF>

#include <algorithm>
#include <vector>

namespace velentor::labsheet {

namespace {

struct Word
{
    QRectF box;
    QString text;
};

struct Line
{
    double top = 0;
    double bottom = 0;
    std::vector<Word> words;
    double centre() const { return (top + bottom) / 2; }
};

// The words of a page put back into lines by their position: a table's row is one line even where the PDF keeps
// its columns apart, and a gap wider than a few letters becomes a tab between columns.
QString pageText(const Poppler::Page& page)
{
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes = page.textList();
    std::vector<Word> words;
    words.reserve(boxes.size());
    for (const auto& b : boxes)
        if (b && !b->text().trimmed().isEmpty())
            words.push_back({b->boundingBox(), b->text()});
    // Going from top to bottom, a word's row, if already begun, is among the latest lines, so the
    // search below looks back over three at most.
    std::sort(words.begin(), words.end(),
              [](const Word& a, const Word& b) { return a.box.center().y() < b.box.center().y(); });
    std::vector<Line> lines;
    for (Word& w : words) {
        const double centre = w.box.center().y();
        const double half = w.box.height() / 2;
        Line* into = nullptr;
        for (auto it = lines.rbegin(); it != lines.rend() && it != lines.rbegin() + 3; ++it)
            if (std::abs(it->centre() - centre) < std::max(1.0, std::min(half, (it->bottom - it->top) / 2))) {
                into = &*it;
                break;
            }
        if (!into) {
            lines.push_back({w.box.top(), w.box.bottom(), {}});
            into = &lines.back();
        }
        into->top = std::min(into->top, w.box.top());
        into->bottom = std::max(into->bottom, w.box.bottom());
        into->words.push_back(std::move(w));
    }
    // A line's centre moves as taller words join it, so the order in which the lines were begun
    // may no longer hold.
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.centre() < b.centre(); });
    QStringList out;
    for (Line& line : lines) {
        std::sort(line.words.begin(), line.words.end(),
                  [](const Word& a, const Word& b) { return a.box.left() < b.box.left(); });
        QString text;
        const Word* previous = nullptr;
        for (const Word& w : line.words) {
            if (previous) {
                // The mean letter width of the word before. A word 40 wide, 10 high and of 8
                // letters gives max(12.5, 9), so a gap of 13 becomes a tab and one of 12 a space.
                const double letter = previous->box.width() / std::max<qsizetype>(1, previous->text.size());
                const double gap = w.box.left() - previous->box.right();
                text +=
                    gap > std::max(2.5 * letter, 0.9 * previous->box.height()) ? QLatin1Char('\t') : QLatin1Char(' ');
            }
            text += w.text;
            previous = &w;
        }
        out << text;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

bool looksLikePdf(const QByteArray& head)
{
    // The marker may stand anywhere within the first 1024 bytes, so a few bytes put before it do
    // not rule the file out.
    return head.left(1024).contains("%PDF-");
}

PdfText readPdfText(const QByteArray& data)
{
    // Poppler's own English complaints about a damaged file are not ours to print: the problem is said in Russian.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
    PdfText result;
    if (!looksLikePdf(data)) {
        result.problem = PdfText::Problem::Damaged;
        return result;
    }
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document) {
        result.problem = PdfText::Problem::Damaged;
        return result;
    }
    // A locked document still loads, so the lock is asked about before the page count and the
    // pages.
    if (document->isLocked()) {
        result.problem = PdfText::Problem::Encrypted;
        return result;
    }
    result.pages = document->numPages();
    if (result.pages <= 0) {
        result.problem = PdfText::Problem::Damaged;
        return result;
    }
    QStringList pages;
    bool anyText = false;
    for (int i = 0; i < result.pages; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        // A page that cannot be loaded is left out of the text but still counts in result.pages.
        if (!page)
            continue;
        const QString text = pageText(*page);
        anyText = anyText || !text.trimmed().isEmpty();
        pages << text;
    }
    // One page with text is enough to go on; with none, result.pages keeps its count while the
    // text stays empty.
    if (!anyText) {
        result.problem = PdfText::Problem::NoText;
        return result;
    }
    result.text = pages.join(QLatin1Char('\n'));
    return result;
}

PdfText readPdfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PdfText result;
        result.problem = PdfText::Problem::Unreadable;
        return result;
    }
    return readPdfText(file.readAll());
}

QString pdfProblemText(PdfText::Problem problem, const QString& fileName)
{
    const QString name = QDir::toNativeSeparators(fileName);
    switch (problem) {
    // No problem has no wording: control falls to the empty string at the end.
    case PdfText::Problem::None:
        break;
    case PdfText::Problem::Unreadable:
        return QStringLiteral("Файл «%1» не удалось прочитать: проверьте, что он есть и доступен для чтения.")
            .arg(name);
    case PdfText::Problem::Damaged:
        return QStringLiteral("Файл «%1» не открывается как PDF: он повреждён или это не PDF.").arg(name);
    case PdfText::Problem::Encrypted:
        return QStringLiteral("PDF «%1» защищён паролем: откройте его в программе просмотра PDF, скопируйте текст "
                              "бланка и вставьте его в форму («Вставить из бланка»).")
            .arg(name);
    case PdfText::Problem::NoText:
        return QStringLiteral("В PDF «%1» нет текста: похоже, это скан (картинка) бланка. Значения из него прочитать "
                              "нельзя — введите их вручную.")
            .arg(name);
    }
    return {};
}

} // namespace velentor::labsheet
