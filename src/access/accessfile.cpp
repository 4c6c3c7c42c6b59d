/*
 * Opens an Access file through libmdb and collects its description: the header, the user tables
 * with their columns, the names of system tables, and the links to other databases. All of it
 * happens in the constructor, so a finished object only hands out what was read. The header is
 * checked before libmdb sees the file, and what the library prints to stderr meanwhile is captured
 * and, when capture is on, treated as a sign of damage. Failures leave as AccessError, and the
 * private part then releases the libmdb handle and the definitions read so far.
 */
#include "accessfile_p.h"

#include "faultguard.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace velentor::access {

namespace {

// Access 2019's "Date/Time Extended", unknown to libmdb 1.0.
constexpr int kExtendedDateType = 0x14;
// MSysObjects' Type of a table linked from another Access file, and of one linked through ODBC.
constexpr qint64 kLinkedAccessType = 6;
constexpr qint64 kLinkedOdbcType = 4;

QString shown(const QString& path)
{
    // For messages only; the file itself is opened by the unchanged path.
    return QDir::toNativeSeparators(path);
}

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
    case kExtendedDateType:
        return ColumnType::DateTimeExtended;
    // A type number not listed here is no error: the column stays in the table as Unknown, and
    // typeNumber keeps the number.
    default:
        return ColumnType::Unknown;
    }
}

Column columnFrom(const MdbColumn* col)
{
    Column column;
    column.name = QString::fromUtf8(col->name);
    column.typeNumber = col->col_type;
    column.type = columnTypeOf(col->col_type);
    column.autoNumber = col->is_long_auto != 0;
    column.size = col->col_size;
    // libmdb's two fields are swapped: col_scale holds the precision, col_prec the scale.
    column.precision = col->col_scale;
    column.scale = col->col_prec;
    // A calculated column (Access 2010 and newer) has an expression among its properties; its values are the
    // stored results, of the type its ResultType property names.
    if (mdb_col_get_prop(col, "Expression")) {
        column.calculated = true;
        const char* result = mdb_col_get_prop(col, "ResultType");
        // A missing ResultType, or one that is no number, gives 0, and the column keeps the type
        // from its own definition.
        const int resultType = result ? std::atoi(result) : 0;
        if (resultType > 0) {
            column.typeNumber = resultType;
            column.type = columnTypeOf(resultType);
        }
    }
    return column;
}

// The columns of def must have been loaded with mdb_read_columns first. The row count is the one
// kept in the table definition; no rows are read for it.
Table tableFrom(const QString& name, MdbTableDef* def)
{
    Table table;
    table.name = name;
    table.rowCount = def->num_rows;
    for (guint c = 0; c < def->num_cols; ++c)
        table.columns << columnFrom(static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c)));
    return table;
}

} // namespace

// The name follows the resolved type, so a calculated column shows the type of its result. Only
// Long looks at autoNumber as well, and Unknown falls through to the last line.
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
    case ColumnType::DateTimeExtended:
        return QStringLiteral("DATETIME_EXT");
    case ColumnType::Unknown:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

// Points descriptor 2 at a temporary file, which catches text the C library code writes to stderr.
// The redirection holds for the whole process, so other code's messages land there too until
// finish(). If it is inactive or cannot be set up, m_scratch stays null and finish() returns an
// empty text.
ComplaintCatcher::ComplaintCatcher(bool active)
{
    if (!active)
        return;
    // Text already buffered belongs to the real stderr and must leave before the descriptor
    // changes.
    std::fflush(stderr);
    m_scratch = std::tmpfile();
    if (!m_scratch)
        return;
    m_saved = ::dup(2);
    if (m_saved < 0 || ::dup2(::fileno(m_scratch), 2) < 0) {
        std::fclose(m_scratch);
        m_scratch = nullptr;
        return;
    }
    // The fault guard gets the same descriptor; finish() takes it back before the file is closed.
    faultguard::setComplaintFile(::fileno(m_scratch));
}

QString ComplaintCatcher::finish()
{
    // A second call finds no file and returns an empty text, so calling it again on an error path
    // does no harm.
    if (!m_scratch)
        return {};
    // Flushed while descriptor 2 still leads to the scratch file; after the switch this text would
    // go to the real stderr and be missed.
    std::fflush(stderr);
    faultguard::setComplaintFile(-1);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    // The writes left the shared file position at the end, so reading has to go back to the start.
    // At most the first 1024 bytes are kept.
    std::rewind(m_scratch);
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer, m_scratch);
    std::fclose(m_scratch);
    m_scratch = nullptr;
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n)).trimmed();
}

AccessFile::Private::~Private()
{
    // The definitions were read through the handle, so they are freed before it is closed. The
    // handle is null when opening failed.
    for (MdbTableDef* def : definitions)
        mdb_free_tabledef(def);
    if (mdb)
        mdb_close(mdb);
}

// Does not return. The message for the user names the file and the reason, and the library's own
// words travel separately in the exception.
void AccessFile::Private::fail(const QString& why, const QString& libraryText) const
{
    throw AccessError(QStringLiteral("Файл «%1» повреждён: %2. Возьмите неповреждённую копию файла или откройте его в "
                                     "Microsoft Access и выполните «Сжать и восстановить базу данных».")
                          .arg(shown(path), why),
                      libraryText);
}

void AccessFile::Private::failOnComplaint(ComplaintCatcher& catcher, const QString& where) const
{
    // This also ends the capture, so stderr is back in place before anything is thrown. Only the
    // first line of the complaint is passed on.
    const QString complaint = catcher.finish();
    if (!complaint.isEmpty())
        fail(where, complaint.section(QLatin1Char('\n'), 0, 0));
}

AccessFile::AccessFile(const QString& path, const Options& options) : d(std::make_unique<Private>())
{
    d->path = path;
    d->options = options;
    d->header = readHeader(path);
    // This comes before mdb_open, so that a file refused here does not reach libmdb.
    requireReadable(d->header, path);

    // libmdb converts names with iconv: to UTF-8, from the Jet 3 code page chosen here.
    ::setenv("MDBICONV", "UTF-8", 1);
    // Both variables must be set before mdb_open, where libmdb sets up its conversion. They belong
    // to the whole process and stay set afterwards. A code page of 0 in the options means the one
    // from the header.
    if (d->header.format == Format::Jet3)
        ::setenv("MDB_JET3_CHARSET",
                 codePageName(options.jet3CodePage ? options.jet3CodePage : d->header.codePage).toLatin1().constData(),
                 1);

    ComplaintCatcher catcher(options.catchComplaints);
    // Finishes the capture first, which restores stderr and supplies the library text for the
    // exception.
    const auto failNow = [&](const QString& why) {
        const QString complaint = catcher.finish();
        d->fail(why, complaint.section(QLatin1Char('\n'), 0, 0));
    };
    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!d->mdb)
        failNow(QStringLiteral("библиотека mdbtools не открывает его"));
    // Entries of every kind are requested, and the loop below picks out the tables.
    GPtrArray* catalog = mdb_read_catalog(d->mdb, MDB_ANY);
    if (!catalog || catalog->len == 0)
        failNow(QStringLiteral("каталог таблиц не читается"));
    MdbCatalogEntry* objects = nullptr;
    for (guint i = 0; i < d->mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        const QString name = QString::fromUtf8(entry->object_name);
        if (entry->object_type != MDB_TABLE)
            continue;
        // System tables are recognised by libmdb's own test or by name: "MSys" in any case, or a
        // leading "~". They are listed by name only, and their columns are not loaded here.
        if (mdb_is_system_table(entry) || name.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
            name.startsWith(QLatin1Char('~'))) {
            // Remembered for readLinks, which runs after the loop.
            if (name == QLatin1String("MSysObjects"))
                objects = entry;
            d->systemTables << name;
            continue;
        }
        MdbTableDef* def = mdb_read_table(entry);
        if (!def)
            failNow(QStringLiteral("описание таблицы «%1» не читается").arg(name));
        // Stored before its columns are read: if that fails, the exception destroys the private
        // part, which frees this definition with the others.
        d->definitions.push_back(def);
        if (!mdb_read_columns(def))
            failNow(QStringLiteral("колонки таблицы «%1» не читаются").arg(name));
        d->tables << tableFrom(name, def);
    }
    if (objects)
        d->readLinks(objects);
    // A call can succeed and still have printed a complaint, so any captured text rejects the
    // file. With catchComplaints off the text is empty and nothing is rejected here.
    d->failOnComplaint(catcher, QStringLiteral("каталог таблиц не читается"));
}

void AccessFile::Private::readLinks(MdbCatalogEntry* objectsEntry)
{
    // libmdb keeps only the low bits of an object's type, which a report shares with an ODBC link: the catalogue's
    // own table tells them apart.
    MdbTableDef* def = mdb_read_table(objectsEntry);
    if (!def)
        fail(QStringLiteral("каталог таблиц не читается"));
    // This definition is not in the definitions list, so the guard frees it on each way out,
    // including an exception from fail or from the row loop.
    struct Free
    {
        MdbTableDef* def;
        ~Free() { mdb_free_tabledef(def); }
    } free{def};
    if (!mdb_read_columns(def))
        fail(QStringLiteral("каталог таблиц не читается"));
    const Table objects = tableFrom(QStringLiteral("MSysObjects"), def);
    // The columns are found by name, not by a fixed position; -1 means not found.
    qsizetype name = -1;
    qsizetype type = -1;
    qsizetype database = -1;
    for (qsizetype c = 0; c < objects.columns.size(); ++c) {
        const QString& column = objects.columns.at(c).name;
        if (column == QLatin1String("Name"))
            name = c;
        else if (column == QLatin1String("Type"))
            type = c;
        else if (column == QLatin1String("Database"))
            database = c;
    }
    // Without Name or Type no link can be recognised, and the list stays empty. A missing Database
    // column is tolerated and leaves the link's database empty.
    if (name < 0 || type < 0)
        return;
    forEachRow(def, objects, [&](const std::vector<Value>& values) {
        // This is the full stored type, not the shortened one in libmdb's catalogue entry: 6 is
        // taken as an Access link, 4 as an ODBC link, and other rows are passed over.
        const qint64 kind = values[static_cast<size_t>(type)].integer;
        if (kind != kLinkedAccessType && kind != kLinkedOdbcType)
            return;
        LinkedTable link;
        link.name = values[static_cast<size_t>(name)].text;
        link.odbc = kind == kLinkedOdbcType;
        // For an ODBC link the database stays empty even when the column has a value.
        if (!link.odbc && database >= 0)
            link.database = values[static_cast<size_t>(database)].text;
        linkedTables << link;
    });
}

// Defined here because deleting Private through unique_ptr needs its complete type, which this
// file includes.
AccessFile::~AccessFile() = default;

// Like the other getters, it returns a reference into the private part, valid only while the
// AccessFile lives.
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

// Holds the names starting with "~" as well, not only those starting with "MSys".
const QStringList& AccessFile::systemTables() const
{
    return d->systemTables;
}

// Empty both when the file has no links and when its catalogue has no table named MSysObjects.
const QList<LinkedTable>& AccessFile::linkedTables() const
{
    return d->linkedTables;
}

} // namespace velentor::access
