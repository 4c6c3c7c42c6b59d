// A laboratory's PDF made here by printing a table, read back through poppler and the recogniser; a scanned sheet, a
// damaged file and a file that is no PDF said as such.
#include "labsheetsupport.h"

#include "labsheet/pdftext.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

namespace velentor::labsheet::test {

namespace {

// The sheet's lines as a PDF: a table whose cells are its columns (split at runs of blanks), as a laboratory's
// report is laid out.
QByteArray pdfOfSheet(const QString& text)
{
    QString html = QStringLiteral("<html><body><table width='100%' cellspacing='0' cellpadding='3'>");
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : line.split(QRegularExpression(QStringLiteral(" {2,}|\t"))))
            html += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 7));
    document.setHtml(html);
    document.print(&writer);
    buffer.close();
    return bytes;
}

} // namespace

TEST(PdfSheets, PrintedSheetReadsBackValueByValue)
{
    const Kinds kinds;
    const QString text = sheetText(QStringLiteral("columns_oak.txt"));
    const PdfText pdf = readPdfText(pdfOfSheet(text));
    ASSERT_TRUE(pdf.ok()) << static_cast<int>(pdf.problem);
    EXPECT_EQ(pdf.pages, 1);
    const SheetRecognition fromPdf = kinds.recognise(pdf.text, QStringLiteral("ОАК"));
    const SheetRecognition fromText = kinds.recognise(text, QStringLiteral("ОАК"));
    ASSERT_EQ(fromPdf.values.size(), fromText.values.size()) << pdf.text.toStdString();
    for (const RecognisedValue& v : fromText.values) {
        const RecognisedValue* read = fromPdf.valueOf(v.indicator);
        ASSERT_TRUE(read) << v.indicator.toStdString();
        EXPECT_DOUBLE_EQ(read->value, v.value) << v.indicator.toStdString();
        EXPECT_EQ(read->unit, v.unit) << v.indicator.toStdString();
    }
    EXPECT_EQ(fromPdf.date, QDate(2025, 3, 12));
    // The patient's cell may wrap; the name is still found among the family.
    EXPECT_EQ(matchPerson(fromPdf.person, {QStringLiteral("Ольга Петрова")}), QStringLiteral("Ольга Петрова"));
    // The table's columns come back apart.
    EXPECT_TRUE(pdf.text.contains(QStringLiteral("Гемоглобин\t126\tг/л\t117 - 155"))) << pdf.text.toStdString();
}

TEST(PdfSheets, ScannedSheetWithoutTextIsSaidToBeOne)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        QImage scan(400, 300, QImage::Format_RGB32);
        scan.fill(Qt::white);
        QPainter onScan(&scan);
        onScan.fillRect(40, 40, 300, 10, Qt::black);
        onScan.end();
        painter.drawImage(QRect(0, 0, 4000, 3000), scan);
    }
    buffer.close();
    const PdfText pdf = readPdfText(bytes);
    EXPECT_EQ(pdf.problem, PdfText::Problem::NoText);
    EXPECT_TRUE(pdfProblemText(pdf.problem, QStringLiteral("скан.pdf")).contains(QStringLiteral("скан")));
}

TEST(PdfSheets, DamagedAndForeignFilesAreRefused)
{
    QByteArray good = pdfOfSheet(QStringLiteral("Гемоглобин 128"));
    EXPECT_EQ(readPdfText("Гемоглобин 128").problem, PdfText::Problem::Damaged);
    EXPECT_EQ(readPdfText(QByteArray("%PDF-1.4\n") + QByteArray(2000, 'x')).problem, PdfText::Problem::Damaged);
    // Cut after its header: nothing of its pages is left.
    EXPECT_NE(readPdfText(good.left(40)).problem, PdfText::Problem::None);
    QTemporaryDir dir;
    EXPECT_EQ(readPdfFile(dir.filePath(QStringLiteral("нет.pdf"))).problem, PdfText::Problem::Unreadable);
    EXPECT_EQ(pdfProblemText(PdfText::Problem::Encrypted, QStringLiteral("бланк.pdf")),
              QStringLiteral("PDF «бланк.pdf» защищён паролем: откройте его в программе просмотра PDF, скопируйте "
                             "текст бланка и вставьте его в форму («Вставить из бланка»)."));
}

} // namespace velentor::labsheet::test

namespace velentor::labsheet::test {

// A PDF whose standard security handler wants a password the empty one is not: said to be protected, not damaged.
TEST(PdfSheets, PasswordProtectedFileIsSaidToBeOne)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    object("<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(64, 'a') + "> /U <" + QByteArray(64, 'b') + "> /P -4 >>");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<" + QByteArray(32, 'c') + "> <" + QByteArray(32, 'c') +
           ">] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    EXPECT_EQ(readPdfText(pdf).problem, PdfText::Problem::Encrypted);
}

} // namespace velentor::labsheet::test
