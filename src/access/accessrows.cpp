// The rows of an Access file: libmdb finds each row on its page, and every value is decoded here from its stored
// bytes.

#include "accessfile_p.h"

#include <QDir>

#include <charconv>
#include <cstring>

namespace velentor::access {

namespace {

// Keeps the low 13 bits of a row's entry in the page's offset table, enough for offsets up to
// 8191. The three bits above are not part of the offset: 0x4F20 means offset 0x0F20.
constexpr int kOffsetMask = 0x1fff;
// The value's head word, the pointer to its first chunk and four bytes longValue() does not read.
// Inline data begins right after them.
constexpr size_t kLongValueHeader = 12;
constexpr unsigned char kDataPage = 0x01;

// Put together byte by byte, so neither the alignment of the data nor the machine's byte order
// matters: 34 12 gives 0x1234.
quint16 le16(const unsigned char* p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

quint32 le32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would run into the sign bit.
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16) |
           (static_cast<quint32>(p[3]) << 24);
}

// from_chars ignores the locale, so the decimal separator is a point whatever the user's settings.
// Text it cannot parse leaves 0.
double parseDecimal(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    double v = 0;
    std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
    return v;
}

// The bytes each fixed-size type needs.
size_t fixedSize(ColumnType type)
{
    switch (type) {
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::Long:
    case ColumnType::Single:
    case ColumnType::Complex:
        return 4;
    case ColumnType::Money:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    case ColumnType::Guid:
        return 16;
    case ColumnType::Decimal:
        return 17;
    // Zero means no fixed size: decodeValue() then makes no length check of its own, and an empty
    // calculated result is not turned into NULL.
    default:
        return 0;
    }
}

// The bytes are copied, because `data` usually points into a page buffer that the next read
// overwrites.
void keepBytes(Value& value, const unsigned char* data, size_t size, Value::Note note)
{
    value.kind = Value::Kind::Bytes;
    value.bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    value.note = note;
}

} // namespace

QString AccessFile::Private::text(const unsigned char* data, size_t size, bool* lossy) const
{
    if (header.format == Format::Jet3) {
        // Every byte is a character of the code page; none is lost.
        *lossy = false;
        // A code page given in the options wins over the one in the file's header.
        return decodeCodePage(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                              options.jet3CodePage ? options.jet3CodePage : header.codePage);
    }
    return decode::jet4Text(data, size, lossy);
}

// A memo or OLE field holds a header and either the data itself, a pointer to one row with all of
// it, or a pointer to a chain of rows. The three are told apart by the top two bits of the head
// word, and the length in the low 30 bits must be met exactly.
QByteArray AccessFile::Private::longValue(const unsigned char* field, size_t size, const Table& table,
                                          const Column& column) const
{
    // Lengths are checked against the value's header, so a broken chain fails instead of cutting the value short.
    auto broken = [&]() {
        // The lines after each call use what was just checked, so they rely on fail() leaving by
        // an exception.
        fail(QStringLiteral("значение колонки «%1» таблицы «%2» не читается").arg(column.name, table.name));
    };
    if (size == 0)
        return {};
    if (size < kLongValueHeader)
        broken();
    const quint32 head = le32(field);
    const quint32 length = head & 0x3fffffff;
    if (head & 0x80000000) {
        // Inline data must fill the field precisely: head 0x80000005 means five bytes, so the
        // field has to be 17 bytes long.
        if (size - kLongValueHeader != length)
            broken();
        return QByteArray(reinterpret_cast<const char*>(field + kLongValueHeader), static_cast<qsizetype>(length));
    }
    // No value is longer than the file that holds it.
    if (static_cast<qint64>(length) > header.fileSize)
        broken();
    quint32 pgRow = le32(field + 4);
    const bool singlePage = (head & 0x40000000) != 0;
    if (!singlePage && (head & 0xc0000000) != 0)
        broken();
    QByteArray value;
    value.reserve(static_cast<qsizetype>(length));
    const qsizetype pageLimit = mdb->fmt->pg_size;
    // A chunk may carry no data, so a chain looping through such chunks would not grow the value.
    // Chunks of at least one byte need no more than `length` steps, which makes the hop count a
    // sure stop. A zero pointer before the length is reached means the chain ended early.
    for (quint32 hops = 0; value.size() < static_cast<qsizetype>(length); ++hops) {
        if (pgRow == 0 || hops > length)
            broken();
        void* buffer = nullptr;
        int start = 0;
        size_t rowLength = 0;
        if (mdb_find_pg_row(mdb, static_cast<int>(pgRow), &buffer, &start, &rowLength) != 0)
            broken();
        const auto* page = static_cast<const unsigned char*>(buffer);
        // Checked before the chunk is read: the row has to sit on a data page and end within it.
        if (page[0] != kDataPage || start < 0 || static_cast<qsizetype>(start + rowLength) > pageLimit)
            broken();
        const unsigned char* chunk = page + start;
        if (singlePage) {
            if (rowLength < length)
                broken();
            value.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(length));
            break;
        }
        if (rowLength < 4)
            broken();
        // In a chain each row starts with the pointer to the next one, and the value's bytes
        // follow.
        pgRow = le32(chunk);
        const auto room = static_cast<qsizetype>(length) - value.size();
        // The last row may hold more than is still wanted. For a length of 5000 and rows of 4080
        // bytes, the first gives 4076 and the second only 924.
        const auto take = std::min<qsizetype>(static_cast<qsizetype>(rowLength - 4), room);
        value.append(reinterpret_cast<const char*>(chunk + 4), take);
    }
    return value;
}

// The stored bytes are peeled in order: a memo or OLE value is fetched from its pages, a
// calculated one is unwrapped, the length is checked, and only then does the switch read them. The
// cases for fixed-size types depend on that check and do none themselves.
void AccessFile::Private::decodeValue(const Column& column, const unsigned char* data, size_t size, const Table& table,
                                      Value& value) const
{
    // Declared out here because `data` points into it until the function returns.
    QByteArray stored;
    const bool isLong = column.type == ColumnType::Memo || column.type == ColumnType::Ole;
    if (isLong) {
        stored = longValue(data, size, table, column);
        data = reinterpret_cast<const unsigned char*>(stored.constData());
        size = static_cast<size_t>(stored.size());
    }
    if (column.calculated) {
        // The stored result, unwrapped, is a value of the result's type.
        const std::optional<decode::Span> result = decode::calculatedResult(data, size);
        if (!result)
            return keepBytes(value, data, size, Value::Note::Undecodable);
        data = result->data;
        size = result->size;
        // A calculated Yes/No has a stored byte, unlike a plain one, which forEachRow() takes from
        // the null mask. An empty result counts as No.
        if (column.type == ColumnType::Bool) {
            value.kind = Value::Kind::Integer;
            value.integer = size > 0 && data[0] != 0 ? 1 : 0;
            return;
        }
        // A calculated decimal is read by its own decoder and must return here, before the switch
        // reads it with the column's scale.
        if (column.type == ColumnType::Decimal) {
            const std::optional<QString> text = decode::calculatedDecimal(data, size);
            if (!text)
                return keepBytes(value, data, size, Value::Note::Undecodable);
            value.kind = Value::Kind::Real;
            value.text = *text;
            value.real = parseDecimal(value.text);
            return;
        }
        // Access writes an empty result for NULL.
        if (size == 0 && fixedSize(column.type) > 0) {
            value.kind = Value::Kind::Null;
            return;
        }
        // A calculated result that is too short is kept as raw bytes with a note, and the row goes
        // on. A plain value that is too short ends the reading of the table.
        if (size < fixedSize(column.type))
            return keepBytes(value, data, size, Value::Note::Undecodable);
    } else if (size < fixedSize(column.type)) {
        fail(QStringLiteral("значение колонки «%1» таблицы «%2» не читается").arg(column.name, table.name));
    }
    switch (column.type) {
    case ColumnType::Byte:
        value.kind = Value::Kind::Integer;
        value.integer = data[0];
        break;
    case ColumnType::Integer:
        value.kind = Value::Kind::Integer;
        // The sign comes from the cast: FF FF is 65535 as read and −1 as stored.
        value.integer = static_cast<qint16>(le16(data));
        break;
    case ColumnType::Long:
    case ColumnType::Complex:
        value.kind = Value::Kind::Integer;
        value.integer = static_cast<qint32>(le32(data));
        break;
    case ColumnType::Money: {
        qint64 raw = 0;
        // memcpy, because a value may start at any byte of the page and reading it through a
        // qint64 pointer would need alignment.
        std::memcpy(&raw, data, sizeof raw);
        value.kind = Value::Kind::Real;
        value.text = decode::money(raw);
        value.real = parseDecimal(value.text);
        break;
    }
    case ColumnType::Single: {
        float raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        value.kind = Value::Kind::Real;
        value.text = decode::shortestSingle(raw);
        // Parsed from the text rather than widened from the float, so the number agrees with its
        // text. Widening 0.1 would give 0.10000000149011612.
        value.real = parseDecimal(value.text);
        break;
    }
    case ColumnType::Double:
    case ColumnType::DateTime:
        value.kind = Value::Kind::Real;
        std::memcpy(&value.real, data, sizeof value.real);
        break;
    case ColumnType::Decimal:
        value.kind = Value::Kind::Real;
        value.text = decode::decimal(data, column.scale);
        value.real = parseDecimal(value.text);
        break;
    case ColumnType::DateTimeExtended: {
        // This type has no entry in fixedSize(), so the size goes along for the decoder to judge.
        const std::optional<decode::ExtendedDate> date = decode::extendedDate(data, size);
        if (!date)
            return keepBytes(value, data, size, Value::Note::Undecodable);
        value.kind = Value::Kind::Real;
        value.real = date->serial;
        value.note = date->finerThanMillisecond ? Value::Note::FinerThanKept : Value::Note::None;
        break;
    }
    case ColumnType::Guid: {
        // Braces, 32 digits and four hyphens make 38 characters, plus the closing zero. The first
        // three groups are stored low byte first, so 78 56 34 12 prints as 12345678; the last
        // eight bytes print in stored order.
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", le32(data),
                      le16(data + 4), le16(data + 6), data[8], data[9], data[10], data[11], data[12], data[13],
                      data[14], data[15]);
        value.kind = Value::Kind::Text;
        value.text = QString::fromLatin1(buffer);
        break;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        bool lossy = false;
        value.kind = Value::Kind::Text;
        value.text = text(data, size, &lossy);
        // Text that lost characters is still delivered, with the note telling the caller about it.
        value.note = lossy ? Value::Note::Undecodable : Value::Note::None;
        break;
    }
    case ColumnType::Ole:
    case ColumnType::Binary:
    case ColumnType::Unknown:
    case ColumnType::Bool:
        keepBytes(value, data, size, Value::Note::None);
        break;
    }
}

// One set of Values is reused for all rows and lent to `row`, which must copy whatever it wants to
// keep. Rows are handed over as they are read, so a failure may come after many were already
// delivered.
qint64 AccessFile::Private::forEachRow(MdbTableDef* def, const Table& t,
                                       const std::function<void(const std::vector<Value>&)>& row)
{
    const int pageSize = static_cast<int>(mdb->fmt->pg_size);
    const int rowCountOffset = mdb->fmt->row_count_offset;
    const auto columnCount = static_cast<size_t>(t.columns.size());

    // At least one element, so that data() gives libmdb a real address even for a table without
    // columns.
    std::vector<MdbField> fields(std::max<size_t>(columnCount, 1));
    std::vector<Value> values(columnCount);
    qint64 count = 0;
    ComplaintCatcher catcher(options.catchComplaints);
    const auto unreadableRow = [&] { fail(QStringLiteral("строка таблицы «%1» не читается").arg(t.name)); };
    mdb_rewind_table(def);
    while (mdb_fetch_row(def)) {
        // libmdb has just read this row from the current page; crack it again to see its null mask and offsets.
        const unsigned char* page = mdb->pg_buf;
        // libmdb has already moved cur_row past the row it fetched, hence the step back.
        const int rowIndex = static_cast<int>(def->cur_row) - 1;
        if (rowIndex < 0 || rowCountOffset + 2 + rowIndex * 2 + 2 > pageSize)
            unreadableRow();
        const int start = le16(page + rowCountOffset + 2 + rowIndex * 2) & kOffsetMask;
        // Rows fill a page from its end downwards, so a row ends where the one before it starts,
        // and row 0 ends with the page. With 4096-byte pages and entries 4000 and 3900, row 0 is
        // bytes 4000–4095 and row 1 is 3900–3999.
        const int end = rowIndex == 0 ? pageSize : (le16(page + rowCountOffset + rowIndex * 2) & kOffsetMask);
        if (start >= end || end > pageSize)
            unreadableRow();
        if (mdb_crack_row(def, start, static_cast<size_t>(end - start), fields.data()) < 0)
            unreadableRow();
        for (size_t c = 0; c < columnCount; ++c) {
            const MdbField& field = fields[c];
            // Field c is matched to column c by position alone, so t.columns must keep the order
            // of the libmdb definition.
            const Column& column = t.columns.at(static_cast<qsizetype>(c));
            Value& value = values[c];
            // Cleared because the Value still holds the previous row's. `integer` and `real` are
            // not reset, so they mean something only when `kind` says so.
            value.text.clear();
            value.bytes.clear();
            value.note = Value::Note::None;
            if (column.type == ColumnType::Bool && !column.calculated) {
                // A Yes/No value lives in the null mask itself: a set bit is Yes.
                value.kind = Value::Kind::Integer;
                value.integer = field.is_null ? 0 : 1;
                continue;
            }
            if (field.is_null) {
                value.kind = Value::Kind::Null;
                continue;
            }
            // field.start counts from the start of the page, not of the row, so the bound is the
            // page size.
            if (field.siz < 0 || field.start < 0 || field.start + field.siz > pageSize)
                fail(QStringLiteral("значение колонки «%1» таблицы «%2» не читается").arg(column.name, t.name));
            decodeValue(column, page + field.start, static_cast<size_t>(field.siz), t, value);
        }
        ++count;
        row(values);
    }
    // Complaints gathered during the whole loop are judged once, at the end, so the table fails
    // even if each row looked readable.
    failOnComplaint(catcher, QStringLiteral("таблица «%1» читается с ошибками").arg(t.name));
    return count;
}

qint64 AccessFile::readRows(const Table& table, const std::function<void(const std::vector<Value>&)>& row)
{
    // Only the name of the passed table is used; columns and row count come from the file's own
    // list.
    qsizetype found = -1;
    for (qsizetype i = 0; i < d->tables.size(); ++i)
        if (d->tables.at(i).name == table.name)
            found = i;
    if (found < 0)
        throw AccessError(
            QStringLiteral("В файле «%1» нет таблицы «%2».").arg(QDir::toNativeSeparators(d->path), table.name));
    const Table& t = d->tables.at(found);
    // `definitions` runs parallel to `tables`: the same index must mean the same table in both.
    const qint64 count = d->forEachRow(d->definitions.at(static_cast<size_t>(found)), t, row);
    // A file not compacted since rows were added holds more live rows than its definition counts; fewer means
    // rows were lost.
    if (count < t.rowCount)
        d->fail(QStringLiteral("в таблице «%1» прочитано строк: %2 из %3").arg(t.name).arg(count).arg(t.rowCount));
    return count;
}

} // namespace velentor::access
