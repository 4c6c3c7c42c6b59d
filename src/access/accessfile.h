#pragma once

// An Access file opened for reading through libmdb: its tables, their columns with Access types, and their rows
// streamed one at a time. libmdb's own text conversion is never used for values: every value is decoded here from
// the stored bytes, so characters outside the Basic Multilingual Plane, Single values, dates before 1900, long memos
// and NULL against '' all arrive exactly as stored. A damaged file fails with AccessError rather than yielding fewer
// rows: libmdb's complaints are caught and every table's rows are counted against its definition.
//
// libmdb may crash on a crafted or badly damaged file; the window therefore reads Access files only in a child
// process (velentor-db import).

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
    Complex,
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
    // The names the test files' catalogues use: AUTO, LONG, INT, BYTE, TEXT, MEMO, DOUBLE, FLOAT, MONEY, NUMERIC,
    // DATE, BOOL, OLE, BINARY, GUID.
    QString typeName() const;
};

struct Table
{
    QString name;
    QList<Column> columns;
    qint64 rowCount = 0; // as the table's definition states
};

// One value as stored. Single, Currency and Decimal keep their exact decimal text beside the number.
struct Value
{
    enum class Kind : unsigned char { Null, Integer, Real, Text, Bytes };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QString text;     // Text, Memo, GUID; the exact decimal of Single, Currency and Decimal
    QByteArray bytes; // OLE and binary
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
    // Tables whose rows live in another file; their names only.
    const QStringList& linkedTables() const;

    // Calls `row` for every row of the table in stored order with one value per column. Fails with AccessError when
    // libmdb complains, a row cannot be decoded, or fewer or more rows are read than the definition holds.
    // Returns the number of rows read.
    qint64 readRows(const Table& table, const std::function<void(const std::vector<Value>&)>& row);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Decoding of stored bytes, shared with the tests.
namespace decode {
// Jet 4 / ACE text: UTF-16LE, or Access's compressed form (FF FE, then runs of one-byte characters switched with
// 00 to runs of UTF-16LE and back).
QString jet4Text(const unsigned char* data, size_t size);
// The shortest decimal that reads back as the given Single.
QString shortestSingle(float value);
// Currency: a signed 64-bit count of ten-thousandths; Decimal: sign byte and 16 bytes of magnitude with `scale`
// digits after the point. Both as exact decimal text without trailing zeros.
QString money(qint64 tenThousandths);
QString decimal(const unsigned char* data17, int scale);
} // namespace decode

} // namespace velentor::access
