#include "accessfile.h"

#include <QDir>
#include <QFile>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mdbtools.h>
#include <unistd.h>

namespace velentor::access {

namespace {

// Decimal holds up to 28 digits: 96 bits of magnitude.
__extension__ typedef unsigned __int128 Magnitude;

constexpr int kOffsetMask = 0x1fff;
constexpr size_t kLongValueHeader = 12;
constexpr unsigned char kDataPage = 0x01;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString damagedMessage(const QString& path, const QString& why)
{
    return QStringLiteral("Файл «%1» повреждён: %2. Возьмите неповреждённую копию файла или откройте его в Microsoft "
                          "Access и выполните «Сжать и восстановить базу данных».")
        .arg(shown(path), why);
}

quint16 le16(const unsigned char* p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

quint32 le32(const unsigned char* p)
{
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16) |
           (static_cast<quint32>(p[3]) << 24);
}

double doubleAt(const unsigned char* p)
{
    double v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

double parseDecimal(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    double v = 0;
    std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
    return v;
}

// Digits of an unsigned magnitude with `scale` of them after the point, trailing zeros dropped.
QString decimalText(Magnitude magnitude, int scale, bool negative)
{
    std::string digits;
    while (magnitude > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    if (static_cast<int>(digits.size()) <= scale)
        digits.insert(0, static_cast<size_t>(scale) - digits.size() + 1, '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(scale));
    std::string fraction = digits.substr(digits.size() - static_cast<size_t>(scale));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string result = whole;
    if (!fraction.empty())
        result += '.' + fraction;
    if (negative && result != "0")
        result.insert(0, 1, '-');
    return QString::fromLatin1(result.data(), static_cast<qsizetype>(result.size()));
}

// libmdb tells of damage only on stderr. While it works, fd 2 is pointed at a scratch file; whatever lands there
// is the complaint.
class ComplaintCatcher
{
public:
    explicit ComplaintCatcher(bool active)
    {
        if (!active)
            return;
        std::fflush(stderr);
        m_scratch = std::tmpfile();
        if (!m_scratch)
            return;
        m_saved = ::dup(2);
        if (m_saved < 0 || ::dup2(::fileno(m_scratch), 2) < 0) {
            std::fclose(m_scratch);
            m_scratch = nullptr;
        }
    }
    ~ComplaintCatcher() { finish(); }
    ComplaintCatcher(const ComplaintCatcher&) = delete;
    ComplaintCatcher& operator=(const ComplaintCatcher&) = delete;

    // Restores stderr; returns what was written meanwhile (at most its first lines).
    QString finish()
    {
        if (!m_scratch)
            return {};
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        std::rewind(m_scratch);
        char buffer[1024];
        const size_t n = std::fread(buffer, 1, sizeof buffer, m_scratch);
        std::fclose(m_scratch);
        m_scratch = nullptr;
        return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n)).trimmed();
    }

private:
    FILE* m_scratch = nullptr;
    int m_saved = -1;
};

ColumnType columnTypeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return ColumnType::Bool;
    case MDB_BYTE:
        return ColumnType::Byte;
    case MDB_INT:
        return ColumnType::Integer;
    case MDB_LONGINT:
        return ColumnType::Long;
    case MDB_MONEY:
        return ColumnType::Money;
    case MDB_FLOAT:
        return ColumnType::Single;
    case MDB_DOUBLE:
        return ColumnType::Double;
    case MDB_DATETIME:
        return ColumnType::DateTime;
    case MDB_BINARY:
        return ColumnType::Binary;
    case MDB_TEXT:
        return ColumnType::Text;
    case MDB_OLE:
        return ColumnType::Ole;
    case MDB_MEMO:
        return ColumnType::Memo;
    case MDB_REPID:
        return ColumnType::Guid;
    case MDB_NUMERIC:
        return ColumnType::Decimal;
    case MDB_COMPLEX:
        return ColumnType::Complex;
    default:
        return ColumnType::Unknown;
    }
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
    default:
        return 0;
    }
}

} // namespace

QString Column::typeName() const
{
    switch (type) {
    case ColumnType::Bool:
        return QStringLiteral("BOOL");
    case ColumnType::Byte:
        return QStringLiteral("BYTE");
    case ColumnType::Integer:
        return QStringLiteral("INT");
    case ColumnType::Long:
        return autoNumber ? QStringLiteral("AUTO") : QStringLiteral("LONG");
    case ColumnType::Money:
        return QStringLiteral("MONEY");
    case ColumnType::Single:
        return QStringLiteral("FLOAT");
    case ColumnType::Double:
        return QStringLiteral("DOUBLE");
    case ColumnType::DateTime:
        return QStringLiteral("DATE");
    case ColumnType::Binary:
        return QStringLiteral("BINARY");
    case ColumnType::Text:
        return QStringLiteral("TEXT");
    case ColumnType::Ole:
        return QStringLiteral("OLE");
    case ColumnType::Memo:
        return QStringLiteral("MEMO");
    case ColumnType::Guid:
        return QStringLiteral("GUID");
    case ColumnType::Decimal:
        return QStringLiteral("NUMERIC");
    case ColumnType::Complex:
        return QStringLiteral("COMPLEX");
    case ColumnType::Unknown:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

namespace decode {

QString jet4Text(const unsigned char* data, size_t size)
{
    std::u16string out;
    out.reserve(size);
    auto appendUtf16 = [&out](const unsigned char* p, size_t n) {
        for (size_t i = 0; i + 1 < n; i += 2)
            out.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
    };
    if (size >= 2 && data[0] == 0xff && data[1] == 0xfe) {
        // Runs separated by 00 bytes, starting compressed.
        bool compressed = true;
        size_t runStart = 2;
        for (size_t i = 2; i <= size; ++i) {
            if (i < size && data[i] != 0)
                continue;
            if (compressed) {
                for (size_t k = runStart; k < i; ++k)
                    out.push_back(static_cast<char16_t>(data[k]));
            } else {
                appendUtf16(data + runStart, i - runStart);
            }
            compressed = !compressed;
            runStart = i + 1;
        }
    } else {
        appendUtf16(data, size);
    }
    return QString::fromUtf16(out.data(), static_cast<qsizetype>(out.size()));
}

QString shortestSingle(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

QString money(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(tenThousandths) : static_cast<quint64>(tenThousandths);
    return decimalText(magnitude, 4, negative);
}

QString decimal(const unsigned char* data17, int scale)
{
    const bool negative = (data17[0] & 0x80) != 0;
    Magnitude magnitude = 0;
    // Four little-endian 32-bit words, the most significant first.
    for (int word = 0; word < 4; ++word)
        magnitude = (magnitude << 32) | le32(data17 + 1 + 4 * word);
    return decimalText(magnitude, scale, negative);
}

} // namespace decode

struct AccessFile::Private
{
    QString path;
    Header header;
    Options options;
    MdbHandle* mdb = nullptr;
    QList<Table> tables;
    QStringList systemTables;
    QStringList linkedTables;
    std::vector<MdbTableDef*> definitions; // parallel to tables

    ~Private()
    {
        for (MdbTableDef* def : definitions)
            mdb_free_tabledef(def);
        if (mdb)
            mdb_close(mdb);
    }

    [[noreturn]] void fail(const QString& why) const { throw AccessError(damagedMessage(path, why)); }

    void failOnComplaint(ComplaintCatcher& catcher, const QString& where) const
    {
        const QString complaint = catcher.finish();
        if (!complaint.isEmpty())
            fail(QStringLiteral("%1 (%2)").arg(where, complaint.section(QLatin1Char('\n'), 0, 0)));
    }

    QString text(const unsigned char* data, size_t size) const
    {
        if (header.format == Format::Jet3)
            return decodeCodePage(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                                  options.jet3CodePage ? options.jet3CodePage : header.codePage);
        return decode::jet4Text(data, size);
    }

    // A memo or OLE value: inline, on one long-value page, or a chain of them. Lengths are checked against the
    // value's header, so a broken chain fails instead of cutting the value short.
    QByteArray longValue(const unsigned char* field, size_t size, const Table& table, const Column& column) const
    {
        auto broken = [&]() {
            fail(QStringLiteral("значение колонки «%1» таблицы «%2» не читается").arg(column.name, table.name));
        };
        if (size == 0)
            return {};
        if (size < kLongValueHeader)
            broken();
        const quint32 head = le32(field);
        const quint32 length = head & 0x3fffffff;
        if (head & 0x80000000) {
            if (size - kLongValueHeader != length)
                broken();
            return QByteArray(reinterpret_cast<const char*>(field + kLongValueHeader), static_cast<qsizetype>(length));
        }
        quint32 pgRow = le32(field + 4);
        const bool singlePage = (head & 0x40000000) != 0;
        if (!singlePage && (head & 0xc0000000) != 0)
            broken();
        QByteArray value;
        value.reserve(static_cast<qsizetype>(length));
        const qsizetype pageLimit = mdb->fmt->pg_size;
        for (quint32 hops = 0; value.size() < static_cast<qsizetype>(length); ++hops) {
            if (pgRow == 0 || hops > length)
                broken();
            void* buffer = nullptr;
            int start = 0;
            size_t rowLength = 0;
            if (mdb_find_pg_row(mdb, static_cast<int>(pgRow), &buffer, &start, &rowLength) != 0)
                broken();
            const auto* page = static_cast<const unsigned char*>(buffer);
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
            pgRow = le32(chunk);
            const auto room = static_cast<qsizetype>(length) - value.size();
            const auto take = std::min<qsizetype>(static_cast<qsizetype>(rowLength - 4), room);
            value.append(reinterpret_cast<const char*>(chunk + 4), take);
        }
        return value;
    }
};

AccessFile::AccessFile(const QString& path, const Options& options) : d(std::make_unique<Private>())
{
    d->path = path;
    d->options = options;
    d->header = readHeader(path);
    requireReadable(d->header, path);

    // libmdb converts names with iconv: to UTF-8, from the Jet 3 code page chosen here.
    ::setenv("MDBICONV", "UTF-8", 1);
    if (d->header.format == Format::Jet3)
        ::setenv("MDB_JET3_CHARSET",
                 codePageName(options.jet3CodePage ? options.jet3CodePage : d->header.codePage).toLatin1().constData(),
                 1);

    ComplaintCatcher catcher(options.catchComplaints);
    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!d->mdb) {
        catcher.finish();
        d->fail(QStringLiteral("libmdb не открывает его"));
    }
    GPtrArray* catalog = mdb_read_catalog(d->mdb, MDB_ANY);
    if (!catalog || catalog->len == 0) {
        catcher.finish();
        d->fail(QStringLiteral("каталог таблиц не читается"));
    }
    for (guint i = 0; i < d->mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        const QString name = QString::fromUtf8(entry->object_name);
        if (entry->object_type == MDB_LINKED_TABLE)
            d->linkedTables << name;
        if (entry->object_type != MDB_TABLE)
            continue;
        if (mdb_is_system_table(entry) || name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
            name.startsWith(QLatin1Char('~'))) {
            d->systemTables << name;
            continue;
        }
        MdbTableDef* def = mdb_read_table(entry);
        if (!def) {
            catcher.finish();
            d->fail(QStringLiteral("описание таблицы «%1» не читается").arg(name));
        }
        d->definitions.push_back(def);
        if (!mdb_read_columns(def)) {
            catcher.finish();
            d->fail(QStringLiteral("колонки таблицы «%1» не читаются").arg(name));
        }
        Table table;
        table.name = name;
        table.rowCount = def->num_rows;
        for (guint c = 0; c < def->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
            Column column;
            column.name = QString::fromUtf8(col->name);
            column.type = columnTypeOf(col->col_type);
            column.autoNumber = col->is_long_auto != 0;
            column.size = col->col_size;
            // libmdb's two fields are swapped: col_scale holds the precision, col_prec the scale.
            column.precision = col->col_scale;
            column.scale = col->col_prec;
            table.columns << column;
        }
        d->tables << table;
    }
    d->failOnComplaint(catcher, QStringLiteral("каталог таблиц не читается"));
}

AccessFile::~AccessFile() = default;

const Header& AccessFile::header() const
{
    return d->header;
}

const QString& AccessFile::path() const
{
    return d->path;
}

const QList<Table>& AccessFile::tables() const
{
    return d->tables;
}

const QStringList& AccessFile::systemTables() const
{
    return d->systemTables;
}

const QStringList& AccessFile::linkedTables() const
{
    return d->linkedTables;
}

qint64 AccessFile::readRows(const Table& table, const std::function<void(const std::vector<Value>&)>& row)
{
    qsizetype found = -1;
    for (qsizetype i = 0; i < d->tables.size(); ++i)
        if (d->tables.at(i).name == table.name)
            found = i;
    if (found < 0)
        throw AccessError(QStringLiteral("В файле «%1» нет таблицы «%2».").arg(shown(d->path), table.name));
    const Table& t = d->tables.at(found);
    MdbTableDef* def = d->definitions.at(static_cast<size_t>(found));
    MdbHandle* mdb = d->mdb;
    const int pageSize = static_cast<int>(mdb->fmt->pg_size);
    const int rowCountOffset = mdb->fmt->row_count_offset;
    const auto columnCount = static_cast<size_t>(t.columns.size());

    std::vector<MdbField> fields(std::max<size_t>(columnCount, 1));
    std::vector<Value> values(columnCount);
    qint64 count = 0;
    ComplaintCatcher catcher(d->options.catchComplaints);
    mdb_rewind_table(def);
    while (mdb_fetch_row(def)) {
        // libmdb has just read this row from the current page; crack it again to see its null mask and offsets.
        const unsigned char* page = mdb->pg_buf;
        const int rowIndex = static_cast<int>(def->cur_row) - 1;
        if (rowIndex < 0 || rowCountOffset + 2 + rowIndex * 2 + 2 > pageSize)
            d->fail(QStringLiteral("строка таблицы «%1» не читается").arg(t.name));
        const int start = le16(page + rowCountOffset + 2 + rowIndex * 2) & kOffsetMask;
        const int end = rowIndex == 0 ? pageSize : (le16(page + rowCountOffset + rowIndex * 2) & kOffsetMask);
        if (start >= end || end > pageSize)
            d->fail(QStringLiteral("строка таблицы «%1» не читается").arg(t.name));
        if (mdb_crack_row(def, start, static_cast<size_t>(end - start), fields.data()) < 0)
            d->fail(QStringLiteral("строка таблицы «%1» не читается").arg(t.name));
        for (size_t c = 0; c < columnCount; ++c) {
            const MdbField& field = fields[c];
            const Column& column = t.columns.at(static_cast<qsizetype>(c));
            Value& value = values[c];
            value.text.clear();
            value.bytes.clear();
            if (column.type == ColumnType::Bool) {
                // A Yes/No value lives in the null mask itself: a set bit is Yes.
                value.kind = Value::Kind::Integer;
                value.integer = field.is_null ? 0 : 1;
                continue;
            }
            if (field.is_null) {
                value.kind = Value::Kind::Null;
                continue;
            }
            const unsigned char* data = page + field.start;
            const auto size = static_cast<size_t>(field.siz);
            if (field.siz < 0 || field.start < 0 || field.start + field.siz > pageSize || size < fixedSize(column.type))
                d->fail(QStringLiteral("значение колонки «%1» таблицы «%2» не читается").arg(column.name, t.name));
            switch (column.type) {
            case ColumnType::Byte:
                value.kind = Value::Kind::Integer;
                value.integer = data[0];
                break;
            case ColumnType::Integer:
                value.kind = Value::Kind::Integer;
                value.integer = static_cast<qint16>(le16(data));
                break;
            case ColumnType::Long:
            case ColumnType::Complex:
                value.kind = Value::Kind::Integer;
                value.integer = static_cast<qint32>(le32(data));
                break;
            case ColumnType::Money: {
                qint64 raw = 0;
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
                value.real = parseDecimal(value.text);
                break;
            }
            case ColumnType::Double:
            case ColumnType::DateTime:
                value.kind = Value::Kind::Real;
                value.real = doubleAt(data);
                break;
            case ColumnType::Decimal:
                value.kind = Value::Kind::Real;
                value.text = decode::decimal(data, column.scale);
                value.real = parseDecimal(value.text);
                break;
            case ColumnType::Guid: {
                char buffer[40];
                std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", le32(data),
                              le16(data + 4), le16(data + 6), data[8], data[9], data[10], data[11], data[12], data[13],
                              data[14], data[15]);
                value.kind = Value::Kind::Text;
                value.text = QString::fromLatin1(buffer);
                break;
            }
            case ColumnType::Text:
                value.kind = Value::Kind::Text;
                value.text = d->text(data, size);
                break;
            case ColumnType::Memo: {
                const QByteArray stored = d->longValue(data, size, t, column);
                value.kind = Value::Kind::Text;
                value.text = d->text(reinterpret_cast<const unsigned char*>(stored.constData()),
                                     static_cast<size_t>(stored.size()));
                break;
            }
            case ColumnType::Ole:
                value.kind = Value::Kind::Bytes;
                value.bytes = d->longValue(data, size, t, column);
                break;
            case ColumnType::Binary:
            case ColumnType::Unknown:
            case ColumnType::Bool:
                value.kind = Value::Kind::Bytes;
                value.bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
                break;
            }
        }
        ++count;
        row(values);
    }
    d->failOnComplaint(catcher, QStringLiteral("таблица «%1» читается с ошибками").arg(t.name));
    if (count != t.rowCount)
        d->fail(QStringLiteral("в таблице «%1» прочитано строк: %2 из %3").arg(t.name).arg(count).arg(t.rowCount));
    return count;
}

} // namespace velentor::access
