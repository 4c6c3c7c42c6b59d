// The report's page layout: where pages break in tables and long texts, read back from the pages it wrote.
#include "report/pdflayout.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace velentor::report::test {
namespace {

using detail::PdfLayout;
using detail::TableRow;

void setUp(QPdfWriter& writer)
{
    writer.setResolution(72);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 32), QPageLayout::Point));
}

QString pageText(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext (poppler-utils) must be installed";
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

int pageCount(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

std::vector<TableRow> numberedRows(int n)
{
    std::vector<TableRow> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({{QStringLiteral("строка %1").arg(i)}, {QStringLiteral("значение")}});
    return rows;
}

TEST(ReportLayout, ATableNeitherStartsNorEndsWithASingleRowOnAPage)
{
    // Tables of many lengths, started at many heights of the page: wherever the pages break, the table's first
    // page holds the heading with two rows at least, and its last page two rows at least.
    for (const int before : {0, 10, 40, 55, 60, 61, 62, 63, 64, 65, 66}) {
        for (const int n : {1, 2, 3, 4, 5, 63, 64, 65, 66, 67, 68, 127, 128, 129, 130, 131}) {
            QBuffer sink;
            sink.open(QIODevice::WriteOnly);
            QPdfWriter writer(&sink);
            setUp(writer);
            QPainter painter(&writer);
            PdfLayout layout(writer, painter);
            for (int i = 0; i < before; ++i)
                layout.paragraph(QStringLiteral("строка текста перед таблицей"), layout.small(), Qt::black, 3.4);
            const int startPage = layout.page();
            const double startY = layout.y();
            layout.heading(QStringLiteral("Таблица"), 12);
            layout.table({200, 100}, {QStringLiteral("Что"), QStringLiteral("Сколько")}, numberedRows(n));
            const std::vector<int> pages = layout.lastTableRowPages();
            painter.end();
            ASSERT_EQ(pages.size(), static_cast<std::size_t>(n));
            std::map<int, int> perPage;
            for (int p : pages)
                ++perPage[p];
            const std::string at = "rows " + std::to_string(n) + " after " + std::to_string(before) + " lines";
            EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end())) << at;
            if (n >= 2) {
                EXPECT_GE(perPage.begin()->second, 2) << at;
                EXPECT_GE(perPage.rbegin()->second, 2) << at;
            }
            // A table that fits where it starts is not pushed to the next page.
            if (before == 0 || (startY < 300 && n < 20)) {
                EXPECT_EQ(pages.front(), startPage) << at;
            }
        }
    }
}

TEST(ReportLayout, LongTextsAndRowsTallerThanAPageContinueWholeOnTheNextPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("layout.pdf"));
    // 5,000 characters of words in lines, and a word longer than a column with no place to break it.
    QString text;
    for (int i = 0; text.size() < 5000; ++i)
        text += QStringLiteral("слово%1 ").arg(i) + (i % 9 == 8 ? QStringLiteral("\n") : QString());
    text = text.trimmed();
    const QString longWord = QString(300, QChar(0x0436)) + QStringLiteral("конец");
    {
        QPdfWriter writer(pdf);
        setUp(writer);
        QPainter painter(&writer);
        PdfLayout layout(writer, painter);
        for (int i = 0; i < 50; ++i)
            layout.paragraph(QStringLiteral("строка текста перед таблицей"), layout.small());
        layout.heading(QStringLiteral("Журнал"), 12);
        // The narrow column makes the 5,000 characters taller than a page.
        layout.table({80, 120}, {QStringLiteral("Дата"), QStringLiteral("Событие")},
                     {{{QStringLiteral("01.02.2024")}, {text}}, {{QStringLiteral("02.02.2024")}, {longWord}}});
        layout.heading(QStringLiteral("Заметка"), 12);
        layout.paragraph(text, layout.body());
        // Asked for a new page with nothing after it: no empty page at the end.
        layout.newPage();
        painter.end();
    }
    const int pages = pageCount(pdf);
    ASSERT_GE(pages, 3);
    QString all;
    for (int p = 1; p <= pages; ++p) {
        QString page = pageText(pdf, p);
        EXPECT_FALSE(page.remove(QStringLiteral("Стр. %1").arg(p)).trimmed().isEmpty()) << "empty page " << p;
        all += QLatin1Char(' ') + page;
    }
    // Every word of the texts, in order: read back whole twice (the row and the paragraph).
    const QString flat = all.simplified() + QLatin1Char(' ');
    const QStringList words = text.simplified().split(QLatin1Char(' '));
    qsizetype from = 0;
    for (int copy = 0; copy < 2; ++copy) {
        for (const QString& w : words) {
            const qsizetype at = flat.indexOf(w + QLatin1Char(' '), from);
            ASSERT_GE(at, 0) << "copy " << copy << " lost «" << w.toStdString() << "»";
            from = at + w.size();
        }
    }
    EXPECT_TRUE(QString(flat).remove(QLatin1Char(' ')).contains(longWord));
    // The heading of the journal stands with its row, the row continues under the heading row repeated.
    EXPECT_GE(flat.count(QStringLiteral("Дата Событие")), 2);
}

} // namespace
} // namespace velentor::report::test
