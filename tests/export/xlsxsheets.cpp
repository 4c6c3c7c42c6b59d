/*
 * Turns all sheets of a workbook into grids of text, each with a parallel grid telling which cells
 * are numbers. The sheet names are collected first, and then the cells of each sheet are read from
 * the part with the matching number. Cells are placed by their own references, so gaps in the file
 * become empty entries.
 */
#include "xlsxsheets.h"

#include "xlsxreader.h"

#include <QXmlStreamReader>

#include <stdexcept>

namespace xlsxcheck {

namespace {

// "BC12" -> column 54 (0-based 54), row 11 (0-based).
void cellIndex(const QString& ref, int* row, int* column)
{
    // The letters are digits of a base-26 number running from A = 1 to Z = 26. For BC this gives 2
    // * 26 + 3 = 55, less one for counting from 0.
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter())
        c = c * 26 + (ref[i++].unicode() - 'A' + 1);
    *column = c - 1;
    *row = ref.mid(i).toInt() - 1;
}

QStringList sharedStrings(const QString& path)
{
    QStringList out;
    QByteArray xml;
    try {
        // A workbook without text may lack this part, so a failed read means an empty list, not an
        // error.
        xml = zipMember(path, QStringLiteral("xl/sharedStrings.xml"));
    } catch (const std::runtime_error&) {
        return out;
    }
    QXmlStreamReader r(xml);
    QString current;
    bool inSi = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si")) {
            inSi = true;
            current.clear();
        } else if (r.isStartElement() && r.name() == QLatin1String("t") && inSi) {
            current += r.readElementText();
        } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
            out << current;
            inSi = false;
        }
    }
    return out;
}

} // namespace

QList<SheetCells> readAllSheets(const QString& xlsxPath)
{
    const QStringList shared = sharedStrings(xlsxPath);
    QList<SheetCells> sheets;
    QXmlStreamReader book(zipMember(xlsxPath, QStringLiteral("xl/workbook.xml")));
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet")) {
            SheetCells s;
            s.name = book.attributes().value(QLatin1String("name")).toString();
            sheets << s;
        }
    }
    // The n-th sheet element is paired with the part numbered n + 1, which relies on the writer
    // numbering its parts in workbook order.
    for (int n = 0; n < sheets.size(); ++n) {
        SheetCells& s = sheets[n];
        QXmlStreamReader r(zipMember(xlsxPath, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n + 1)));
        // Position and type are remembered from the c element, because the text comes in a later
        // element that does not name its cell.
        int row = 0, column = 0;
        QString type;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            if (r.name() == QLatin1String("c")) {
                cellIndex(r.attributes().value(QLatin1String("r")).toString(), &row, &column);
                type = r.attributes().value(QLatin1String("t")).toString();
                // Grows both grids in step up to the cell's row. If the first cell is C5, rows 0
                // to 4 are created and four of them stay empty.
                while (s.rows.size() <= static_cast<std::size_t>(row)) {
                    s.rows.emplace_back();
                    s.numeric.emplace_back();
                }
                QStringList& cells = s.rows[static_cast<std::size_t>(row)];
                auto& numeric = s.numeric[static_cast<std::size_t>(row)];
                // Pads the row up to the cell's column, so rows can differ in length; C5 gives its
                // row three entries.
                while (cells.size() <= column) {
                    cells << QString();
                    numeric.push_back(false);
                }
            } else if (r.name() == QLatin1String("v") || r.name() == QLatin1String("t")) {
                // The format escapes a carriage return, which XML would fold into a line feed, as _x000D_.
                const QString text = r.readElementText().replace(QStringLiteral("_x000D_"), QStringLiteral("\r"));
                QStringList& cells = s.rows[static_cast<std::size_t>(row)];
                // A shared string is looked up by index and set as a whole. Other text is
                // appended, since inline text can be spread over several t elements.
                if (type == QLatin1String("s"))
                    cells[column] = shared.value(text.toInt());
                else
                    cells[column] += text;
                // A cell without a type attribute is a number, so padded gaps and text of any kind
                // stay false.
                s.numeric[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = type.isEmpty();
            }
        }
    }
    return sheets;
}

} // namespace xlsxcheck
