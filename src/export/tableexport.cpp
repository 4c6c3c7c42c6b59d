/*
 * Turns database tables into CSV files and one workbook. exportAllTables runs the whole export: it
 * pairs table names with file names by index, writes the CSV files one after another, then passes
 * the same list to writeTablesWorkbook. Both writers take column declarations from columnsOf, step
 * through SELECT * and pick a cell's form by the value's SQLite storage class; the declared type
 * only decides whether a number is a date. Both write through a PendingFile and commit it as the
 * last step, so an exception before that leaves the file uncommitted.
 */
#include "tableexport.h"

#include "exporterror.h"
#include "pendingfile.h"
#include "xlsxfailure.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/sqlite.h"
#include "store/statement.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <xlsxwriter.h>

#include <cerrno>

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

namespace velentor::exports {

namespace {

// Writes through a buffer into the pending file; one system call per 1 MiB.
class BufferedOut
{
public:
    explicit BufferedOut(PendingFile& file) : m_file(file) { m_buffer.reserve(kSize + 4096); }
    void append(const char* data, std::size_t n)
    {
        m_buffer.append(data, n);
        if (m_buffer.size() >= kSize)
            flush();
    }
    void append(char c) { m_buffer.push_back(c); }
    // No destructor calls this, so the owner has to flush before committing the file; otherwise
    // the last bytes, fewer than kSize, would be missing.
    void flush()
    {
        m_file.write(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kSize = 1 << 20;
    PendingFile& m_file;
    std::string m_buffer;
};

void appendNumber(std::string& out, double value)
{
    char buffer[64];
    // Without a precision argument to_chars gives the shortest digits that read back as the same
    // double, with a point whatever the locale. That never needs 64 characters, so the error code
    // is not looked at.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<std::size_t>(r.ptr - buffer));
}

// A day serial as an ISO date, with the time only when it is not midnight; a serial no calendar holds as a number.
void appendIsoDate(std::string& out, double serial)
{
    const QDateTime dt = store::dayserial::toDateTime(serial);
    const QDate d = dt.date();
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) {
        appendNumber(out, serial);
        return;
    }
    const int ms = dt.time().msecsSinceStartOfDay();
    char buffer[40];
    int n = 0;
    if (ms == 0)
        n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    else
        n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(), d.day(),
                          dt.time().hour(), dt.time().minute(), dt.time().second());
    out.append(buffer, static_cast<std::size_t>(std::max(n, 0)));
}

// Checking single bytes works for UTF-8, since the bytes of a multi-byte character are all 0x80 or
// higher and cannot look like a comma, quote or line break.
bool needsQuotes(const char* text, int n)
{
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

// Inside quotes a quote is doubled: a"b becomes "a""b". Empty text adds nothing, so in the file it
// looks the same as NULL.
void appendCsvText(std::string& out, const char* text, int n)
{
    if (!needsQuotes(text, n)) {
        out.append(text, static_cast<std::size_t>(n));
        return;
    }
    out.push_back('"');
    for (int i = 0; i < n; ++i) {
        if (text[i] == '"')
            out.push_back('"');
        out.push_back(text[i]);
    }
    out.push_back('"');
}

// Two parallel lists in column order. The writers index isDate with the result column of SELECT *,
// so both must keep the table's own order and length.
struct TableColumns
{
    QStringList names;
    std::vector<bool> isDate;
};

TableColumns columnsOf(const store::Connection& connection, const QString& table)
{
    TableColumns t;
    for (const store::ColumnInfo& c : connection.columns(table)) {
        t.names << c.name;
        // This is the declared type only. SQLite can keep text in a column declared as a date,
        // which is why the writers look at the storage class of each value first.
        t.isDate.push_back(c.type == store::FieldType::Date);
    }
    return t;
}

QString selectAll(const QString& table)
{
    return QStringLiteral("SELECT * FROM %1").arg(store::quoteIdentifier(table));
}

} // namespace

QString csvNumber(double value)
{
    std::string s;
    appendNumber(s, value);
    return QString::fromStdString(s);
}

QString csvDate(double serial)
{
    std::string s;
    appendIsoDate(s, serial);
    return QString::fromStdString(s);
}

QString csvFileName(const QString& table)
{
    QString name = table;
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c == QLatin1Char(':'))
            c = QLatin1Char('_');
    // A leading dot would make the file hidden on Unix: ".x" becomes "_.x.csv".
    if (name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return name + QStringLiteral(".csv");
}

QStringList sheetNames(const QStringList& tables)
{
    QStringList result;
    QSet<QString> taken;
    for (const QString& table : tables) {
        QString base = table;
        for (QChar& c : base)
            if (QStringLiteral("[]:*?/\\").contains(c))
                c = QLatin1Char('_');
        if (base.startsWith(QLatin1Char('\'')))
            base[0] = QLatin1Char('_');
        if (base.isEmpty())
            base = QStringLiteral("Лист");
        QString name = base.left(31);
        // The suffix counts towards the 31 characters: if two names share their first 31, the
        // second becomes its first 29 plus "~2". Each try starts again from base, so suffixes do
        // not pile up.
        for (int n = 2; taken.contains(name.toLower()); ++n) {
            const QString suffix = QStringLiteral("~%1").arg(n);
            name = base.left(31 - suffix.size()) + suffix;
        }
        taken.insert(name.toLower());
        result << name;
    }
    return result;
}

void writeTableCsv(const store::Connection& connection, const QString& table, const QString& path)
{
    const TableColumns columns = columnsOf(connection, table);
    PendingFile file(path);
    BufferedOut out(file);
    std::string line;
    for (int c = 0; c < columns.names.size(); ++c) {
        if (c > 0)
            line.push_back(',');
        const QByteArray name = columns.names.at(c).toUtf8();
        appendCsvText(line, name.constData(), static_cast<int>(name.size()));
    }
    line.append("\r\n");
    store::Statement st(connection, selectAll(table));
    sqlite3_stmt* h = st.handle();
    const int count = st.columnCount();
    while (st.step()) {
        for (int c = 0; c < count; ++c) {
            if (c > 0)
                line.push_back(',');
            switch (sqlite3_column_type(h, c)) {
            // The comma is already written, so a NULL leaves an empty field and later values keep
            // their column.
            case SQLITE_NULL:
                break;
            // Outside date columns integers are printed from the 64-bit value, not through double,
            // so those beyond 2^53 keep all their digits.
            case SQLITE_INTEGER:
                if (columns.isDate[static_cast<std::size_t>(c)])
                    appendIsoDate(line, static_cast<double>(sqlite3_column_int64(h, c)));
                else
                    line.append(std::to_string(sqlite3_column_int64(h, c)));
                break;
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(h, c);
                if (columns.isDate[static_cast<std::size_t>(c)] && std::isfinite(v))
                    appendIsoDate(line, v);
                else
                    appendNumber(line, v);
                break;
            }
            default: {
                // Text as stored; a blob as its bytes, which CSV cannot tell apart.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(h, c));
                // sqlite3_column_bytes comes after sqlite3_column_text so that it gives the length
                // of the UTF-8 form. The length goes along explicitly, so text with a zero byte
                // inside is not cut short.
                appendCsvText(line, text ? text : "", sqlite3_column_bytes(h, c));
                break;
            }
            }
        }
        line.append("\r\n");
        if (line.size() > 256 * 1024) {
            out.append(line.data(), line.size());
            line.clear();
        }
    }
    // The remainder, which for an empty table is just the header. The order matters: line into the
    // buffer, buffer into the file, then commit.
    out.append(line.data(), line.size());
    out.flush();
    file.commit();
}

namespace {

// The spreadsheet's serial of a day serial, or none when it cannot hold the date (before March 1900, where the
// two counts differ by its phantom 29 February, or after 9999).
std::optional<double> spreadsheetSerial(double serial)
{
    constexpr double march1900 = 61;
    constexpr double afterYear9999 = 2958466;
    // The isfinite test is needed for NaN, which fails both comparisons and would pass as a date.
    // The upper bound is exclusive, so 2958465.5, noon on 31 December 9999, still fits.
    if (!std::isfinite(serial) || serial < march1900 || serial >= afterYear9999)
        return std::nullopt;
    return serial;
}

struct WorkbookFree
{
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

} // namespace

void writeTablesWorkbook(const store::Connection& connection, const QStringList& tables, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto check = [&](lxw_error error, const QString& where) {
        // errno is read first, because building the message may change it.
        const int errorNumber = errno;
        if (error != LXW_NO_ERROR)
            throw ExportError(where == shown ? QStringLiteral("Не удалось записать книгу «%1»: %2.")
                                                   .arg(shown, xlsxFailureText(error, errorNumber))
                                             : QStringLiteral("Не удалось записать книгу «%1» (лист %2): %3.")
                                                   .arg(shown, where, xlsxFailureText(error, errorNumber)));
    };
    // Declared before the workbook so that, on an exception, the workbook is freed first, stderr
    // is restored next and the pending file goes last.
    PendingFile out(path);
    const QuietStderr quiet;
    const QByteArray tempName = QFile::encodeName(out.tempPath());
    // Constant memory: rows go to temporary files as they are written, so a large table does not fill memory.
    lxw_workbook_options options{};
    // In this mode a row is written out once a later one begins, so cells must come in row order:
    // the headings in row 0, then r counting up.
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(workbook_new_opt(tempName.constData(), &options));
    if (!workbook)
        check(LXW_ERROR_MEMORY_MALLOC_FAILED, shown);
    lxw_format* dateFormat = workbook_add_format(workbook.get());
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format* dateTimeFormat = workbook_add_format(workbook.get());
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    lxw_format* headingFormat = workbook_add_format(workbook.get());
    format_set_bold(headingFormat);

    const QStringList names = sheetNames(tables);
    for (int t = 0; t < tables.size(); ++t) {
        const QString& table = tables.at(t);
        const QByteArray sheetName = names.at(t).toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetName.constData());
        if (!sheet)
            throw ExportError(QStringLiteral("Не удалось создать лист «%1» в книге «%2».").arg(names.at(t), shown));
        const TableColumns columns = columnsOf(connection, table);
        for (int c = 0; c < columns.names.size(); ++c)
            check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), columns.names.at(c).toUtf8().constData(),
                                         headingFormat),
                  table);
        store::Statement st(connection, selectAll(table));
        sqlite3_stmt* h = st.handle();
        const int count = st.columnCount();
        lxw_row_t r = 1;
        while (st.step()) {
            for (int c = 0; c < count; ++c) {
                const auto col = static_cast<lxw_col_t>(c);
                const bool isDate = columns.isDate[static_cast<std::size_t>(c)];
                switch (sqlite3_column_type(h, c)) {
                case SQLITE_NULL:
                    break;
                case SQLITE_INTEGER:
                case SQLITE_FLOAT: {
                    const double v = sqlite3_column_double(h, c);
                    if (isDate) {
                        if (const auto serial = spreadsheetSerial(v)) {
                            lxw_format* f = store::dayserial::hasTimeOfDay(v) ? dateTimeFormat : dateFormat;
                            check(worksheet_write_number(sheet, r, col, *serial, f), table);
                        } else {
                            // A date outside the range becomes ISO text: day serial 2 gives
                            // "1900-01-01".
                            check(worksheet_write_string(sheet, r, col, csvDate(v).toUtf8().constData(), nullptr),
                                  table);
                        }
                    } else if (std::isfinite(v)) {
                        // xlsx has no number for infinity, so such a value leaves its cell empty.
                        check(worksheet_write_number(sheet, r, col, v, nullptr), table);
                    }
                    break;
                }
                default: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(h, c));
                    if (text && *text)
                        check(worksheet_write_string(sheet, r, col, text, nullptr), table);
                    break;
                }
                }
            }
            ++r;
        }
    }
    // workbook_close writes the file and frees the workbook whatever it returns.
    errno = 0; // a file error of the close is told by its errno
    // release gives up ownership before the close, or the deleter would free the workbook a second
    // time. The commit has to wait for the close, as only then is the file complete.
    check(workbook_close(workbook.release()), shown);
    out.commit();
}

QStringList exportFileNames(const QStringList& tables)
{
    QStringList files;
    QSet<QString> names;
    for (const QString& table : tables) {
        // With tables "a/b" and "a:b" the first gets "a_b.csv" and the second "a_b~2.csv";
        // chopped(4) takes off ".csv" before the suffix goes on.
        QString name = csvFileName(table);
        // Two tables whose names differ only in characters a file name cannot hold keep separate files.
        for (int n = 2; names.contains(name.toLower()); ++n)
            name = csvFileName(table).chopped(4) + QStringLiteral("~%1.csv").arg(n);
        names.insert(name.toLower());
        files << name;
    }
    // Placed last, so index i still matches table i. It cannot clash with a table's file, whose
    // name ends in ".csv".
    files << kAllTablesWorkbook;
    return files;
}

QStringList exportAllTables(const store::Connection& connection, const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw ExportError(QStringLiteral("Папки «%1» нет.").arg(QDir::toNativeSeparators(folder)));
    const QStringList tables = connection.tableNames();
    const QStringList files = exportFileNames(tables);
    QStringList written;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QString path = dir.filePath(files.at(i));
        // An exception here ends the export, with the tables before this one already committed and
        // the workbook not begun.
        writeTableCsv(connection, tables.at(i), path);
        written << path;
    }
    const QString book = dir.filePath(kAllTablesWorkbook);
    writeTablesWorkbook(connection, tables, book);
    written << book;
    return written;
}

} // namespace velentor::exports
