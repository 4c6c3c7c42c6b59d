#pragma once

#include <QByteArray>
#include <QString>

// The text of a laboratory's PDF, laid out as lines with the columns of its tables apart, for the recogniser.
namespace velentor::labsheet {

struct PdfText
{
    enum class Problem {
        None,
        Unreadable, // the file cannot be read
        Damaged,    // not a PDF, or one too damaged to open
        Encrypted,  // opens only with a password
        NoText,     // pages without text: a scanned sheet
    };
    Problem problem = Problem::None;
    QString text; // lines in reading order; a tab where a wide gap parts two words of a line
    int pages = 0;
    bool ok() const { return problem == Problem::None; }
};

PdfText readPdfText(const QByteArray& data);
PdfText readPdfFile(const QString& path);

// What a problem is said as, naming the file.
QString pdfProblemText(PdfText::Problem problem, const QString& fileName);

// True when the bytes start as a PDF does.
bool looksLikePdf(const QByteArray& head);

} // namespace velentor::labsheet
