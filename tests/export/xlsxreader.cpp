/*
 * Reads an .xlsx file without the library that wrote it, by unpacking the zip archive and parsing
 * the XML parts inside. zipMember finds a part through the archive's central directory and
 * inflates it if needed. readFirstSheet takes the sheet's name, then builds the style table and
 * the list of shared strings, and walks the cells last, because a text cell holds only an index
 * into that list. Damaged archives are reported as std::runtime_error.
 */
#include "xlsxreader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <stdexcept>
#include <zlib.h>

namespace xlsxcheck {

namespace {

// Reads a little-endian number of up to four bytes, starting from the highest byte: 50 4b 03 04
// gives 0x04034b50. The range check lets callers pass offsets taken from the archive itself.
quint32 le(const QByteArray& data, qsizetype at, int bytes)
{
    if (at < 0 || at + bytes > data.size())
        throw std::runtime_error("zip: truncated archive");
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(data[at + i]);
    return v;
}

// Unpacks the whole member in one call, so outSize must be the exact unpacked size.
QByteArray inflateRaw(const QByteArray& in, qsizetype outSize)
{
    QByteArray out(outSize, Qt::Uninitialized);
    z_stream z = {};
    // Negative window bits tell zlib to expect bare deflate data, as zip stores it, without a zlib
    // header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("zip: inflateInit2 failed");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // Released before the result is checked, so the throw below does not leak zlib's state.
    inflateEnd(&z);
    // Space left over means that the stream ended short of the size given in the directory, which
    // counts as an error too.
    if (rc != Z_STREAM_END || z.avail_out != 0)
        throw std::runtime_error("zip: bad deflate stream");
    return out;
}

} // namespace

QByteArray zipMember(const QString& archive, const QString& member)
{
    QFile f(archive);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("zip: cannot open " + archive.toStdString());
    const QByteArray data = f.readAll();
    // The end-of-central-directory record sits in the last 22 bytes plus a comment of at most 64 KiB.
    qsizetype eocd = -1;
    // Searches backwards, as a comment of unknown length may follow the record. With fewer than 22
    // bytes the start is negative, the loop does not run and the error below is thrown.
    for (qsizetype i = data.size() - 22; i >= 0 && i >= data.size() - 22 - 65535; --i) {
        if (le(data, i, 4) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0)
        throw std::runtime_error("zip: no central directory");
    // Offset 10 holds the number of entries and offset 16 the position of the first one.
    const quint32 entries = le(data, eocd + 10, 2);
    qsizetype at = le(data, eocd + 16, 4);
    for (quint32 e = 0; e < entries; ++e) {
        if (le(data, at, 4) != 0x02014b50)
            throw std::runtime_error("zip: bad central directory entry");
        const quint32 method = le(data, at + 10, 2);
        // Sizes come from the central directory, because a local header may hold zeros when the
        // writer put them after the data.
        const quint32 packed = le(data, at + 20, 4);
        const quint32 size = le(data, at + 24, 4);
        const quint32 nameLen = le(data, at + 28, 2);
        const quint32 extraLen = le(data, at + 30, 2);
        const quint32 commentLen = le(data, at + 32, 2);
        const quint32 local = le(data, at + 42, 4);
        const QString name = QString::fromUtf8(data.mid(at + 46, nameLen));
        if (name == member) {
            if (le(data, local, 4) != 0x04034b50)
                throw std::runtime_error("zip: bad local header");
            // The local header has 30 fixed bytes, then a name and an extra field. Their lengths
            // are read again here since the local extra field can differ from the one in the
            // directory.
            const qsizetype start = local + 30 + le(data, local + 26, 2) + le(data, local + 28, 2);
            const QByteArray raw = data.mid(start, packed);
            if (method == 0)
                return raw;
            if (method == 8)
                return inflateRaw(raw, size);
            throw std::runtime_error("zip: unknown compression method");
        }
        // An entry is 46 fixed bytes followed by three variable fields; skipping all of them leads
        // to the next signature.
        at += 46 + nameLen + extraLen + commentLen;
    }
    throw std::runtime_error("zip: no member " + member.toStdString());
}

namespace {

// Returns the strings in file order, so the position in the list is the index that cells use. Text
// split into several formatted runs has a t element for each, and these are joined until the si
// element ends.
QStringList sharedStrings(const QString& path)
{
    QStringList strings;
    QByteArray xml;
    try {
        xml = zipMember(path, QStringLiteral("xl/sharedStrings.xml"));
    } catch (const std::runtime_error&) {
        return strings; // a workbook without text has none
    }
    QXmlStreamReader r(xml);
    QString current;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si"))
            current.clear();
        else if (r.isStartElement() && r.name() == QLatin1String("t"))
            current += r.readElementText();
        else if (r.isEndElement() && r.name() == QLatin1String("si"))
            strings << current;
    }
    return strings;
}

// Resolves each cell format to its font and number format code. The two flags matter because font
// and xf elements also occur in other sections of the part, and counting those would shift the
// indices.
std::vector<Style> styles(const QString& path)
{
    QXmlStreamReader r(zipMember(path, QStringLiteral("xl/styles.xml")));
    // Formats missing from this map, General with id 0 among them, come out as an empty string.
    QMap<int, QString> formats = {{14, QStringLiteral("m/d/yyyy")}}; // the one built-in a date could fall to
    std::vector<Font> fonts;
    std::vector<std::pair<int, int>> xfs; // font, number format
    bool inFonts = false;
    bool inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        const auto a = r.attributes();
        if (r.isStartElement()) {
            // A b element without a val attribute means bold; only an explicit "0" turns it off.
            if (r.name() == QLatin1String("numFmt"))
                formats[a.value("numFmtId").toInt()] = a.value("formatCode").toString();
            else if (r.name() == QLatin1String("fonts"))
                inFonts = true;
            else if (r.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inFonts && r.name() == QLatin1String("font"))
                fonts.emplace_back();
            else if (inFonts && r.name() == QLatin1String("b"))
                fonts.back().bold = a.value("val") != QLatin1String("0");
            else if (inFonts && r.name() == QLatin1String("sz"))
                fonts.back().size = a.value("val").toDouble();
            else if (inFonts && r.name() == QLatin1String("name"))
                fonts.back().name = a.value("val").toString();
            else if (inCellXfs && r.name() == QLatin1String("xf"))
                xfs.emplace_back(a.value("fontId").toInt(), a.value("numFmtId").toInt());
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("fonts"))
                inFonts = false;
            else if (r.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
        }
    }
    // Joined after parsing, so the result does not depend on the order of the sections. A font
    // index outside the table throws.
    std::vector<Style> result;
    for (const auto& [font, format] : xfs)
        result.push_back({fonts.at(static_cast<std::size_t>(font)), formats.value(format)});
    return result;
}

} // namespace

// Takes the name from the first sheet element and the cells from sheet1.xml, so it expects the
// first sheet to be stored under that name.
Sheet readFirstSheet(const QString& path)
{
    Sheet sheet;
    {
        QXmlStreamReader r(zipMember(path, QStringLiteral("xl/workbook.xml")));
        while (!r.atEnd() && sheet.name.isEmpty()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("sheet"))
                sheet.name = r.attributes().value("name").toString();
        }
    }
    sheet.styles = styles(path);
    const QStringList strings = sharedStrings(path);
    QXmlStreamReader r(zipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        if (r.name() == QLatin1String("col")) {
            // One col element can cover a range: min 1 and max 2 set the width of both columns.
            for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c)
                sheet.columnWidths[c] = a.value("width").toDouble();
        } else if (r.name() == QLatin1String("row")) {
            Row row;
            // The style index counts only when customFormat is set; otherwise the row keeps -1.
            if (a.value("customFormat") == QLatin1String("1"))
                row.style = a.value("s").toInt();
            row.height = a.value("ht").toDouble();
            sheet.rows[a.value("r").toInt()] = row;
        } else if (r.name() == QLatin1String("c")) {
            // Kept outside the loop because the value arrives as a later element, which has to
            // find its cell again.
            ref = a.value("r").toString();
            Cell cell;
            cell.type = a.value("t").toString();
            cell.style = a.value("s").toInt();
            sheet.cells[ref] = cell;
        } else if (r.name() == QLatin1String("v")) {
            Cell& cell = sheet.cells[ref];
            cell.value = r.readElementText();
            // For a shared string the number just read is replaced by the text at that index; an
            // index outside the list gives an empty string.
            if (cell.type == QLatin1String("s"))
                cell.value = strings.value(cell.value.toInt());
        }
    }
    return sheet;
}

} // namespace xlsxcheck
