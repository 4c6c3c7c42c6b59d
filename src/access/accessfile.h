#pragma once

// An Access file opened for reading through libmdb: its tables, their columns with Access types, and their rows
// streamed one at a time. libmdb's own text conversion is never used for values: every value is decoded here from
// the stored bytes (accessdecode.h), so characters outside the Basic Multilingual Plane, Single values, dates before
// 1900, long memos, NULL against '', extended dates and calculated columns all arrive as stored. A damaged file
// fails with AccessError rather than yielding fewer rows: libmdb's complaints are caught and every table's rows are
// counted against its definition.
//
// libmdb may crash on a crafted or badly damaged file; the window therefore reads Access files only in a child
// process (velentor-db import), which says so in Russian (faultguard.h).

#include "accessdecode.h"
#include "accessheader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velentor::access {

enum class ColumnType {
    Bool,
    Byte,
    Integer,
    Long,
    Money,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    Ole,
    Memo,
    Guid,
    Decimal,
    Complex,          // attachments and multi-valued fields: the key of their rows in a hidden table
    DateTimeExtended, // Access 2019's "Date/Time Extended"
    Unknown
};

struct Column
{
    QString name;
    ColumnType type = ColumnType::Unknown;
    bool autoNumber = false;
    int size = 0;
    int precision = 0;
    int scale = 0;
    int typeNumber = 0;      // as stored in the table's definition
    bool calculated = false; // a calculated column: `type` is its result's, its values the stored results
    // The names the test files' catalogues use: AUTO, LONG, INT, BYTE, TEXT, MEMO, DOUBLE, FLOAT, MONEY, NUMERIC,
    // DATE, BOOL, OLE, BINARY, GUID; DATETIME_EXT, COMPLEX and UNKNOWN beside them.
    QString typeName() const;
};

struct Table
{
    QString name;
    QList<Column> columns;
    qint64 rowCount = 0; // as the table's definition states; a file not compacted may hold more live rows
};

// A table whose rows live elsewhere: in another Access file, or on a server reached through ODBC.
struct LinkedTable
{
    QString name;
    bool odbc = false;
    QString database; // the other Access file, as the link names it; empty for ODBC (its connection is not kept)
};

// One value as stored. Single, Currency and Decimal keep their exact decimal text beside the number.
struct Value
{
    enum class Kind : unsigned char { Null, Integer, Real, Text, Bytes };
    // What the family is told about a value kept otherwise than as stored.
    enum class Note : unsigned char {
        None,
        Undecodable,  // stored bytes that make no text: kept whole, with U+FFFD for them (or as bytes)
        FinerThanKept // an extended date with digits below the millisecond, which the program rounds off
    };
    Kind kind = Kind::Null;
    Note note = Note::None;
    qint64 integer = 0;
    double real = 0;
    QString text;     // Text, Memo, GUID; the exact decimal of Single, Currency and Decimal
    QByteArray bytes; // OLE, binary and any type this reader does not know
    bool isNull() const { return kind == Kind::Null; }
};

class AccessFile
{
public:
    struct Options
    {
        // libmdb reports damage only by writing to stderr; while it works, stderr is caught and anything written
        // there fails the read. Off only where stderr must stay the terminal's (a sanitizer report).
        bool catchComplaints = true;
        // Jet 3 files: the code page of their texts; 0 takes the header's (CP1251 for a Cyrillic sort order).
        int jet3CodePage = 0;
    };

    // Checks the header (AccessError for an empty, truncated, non-Access or encrypted file), opens the file and
    // reads its catalogue. The password is not checked here; see Header::password.
    explicit AccessFile(const QString& path) : AccessFile(path, Options{}) {}
    AccessFile(const QString& path, const Options& options);
    ~AccessFile();
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    const Header& header() const;
    const QString& path() const;

    // The user tables in the catalogue's order, with their columns; Access's own tables (MSys…) are left out and
    // listed by systemTables().
    const QList<Table>& tables() const;
    const QStringList& systemTables() const;
    // Tables whose rows live in another file or on a server (linked Access tables and ODBC links).
    const QList<LinkedTable>& linkedTables() const;

    // Calls `row` for every live row of the table in stored order with one value per column. Fails with AccessError
    // when libmdb complains, a row cannot be read, or fewer rows are read than the definition holds (more are
    // read from a file that was not compacted since rows were added). Returns the number of rows read.
    qint64 readRows(const Table& table, const std::function<void(const std::vector<Value>&)>& row);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace velentor::access
