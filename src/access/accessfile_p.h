#pragma once

// What the reader keeps of an open Access file, shared by its two halves: the catalogue (accessfile.cpp) and the
// rows (accessrows.cpp). Not for use outside src/access.

#include "accessfile.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <mdbtools.h>
#include <vector>

namespace velentor::access {

// libmdb tells of damage only on stderr. While it works, fd 2 is pointed at a scratch file; whatever lands there
// is the complaint. The fault guard reads the same file when libmdb brings the process down.
class ComplaintCatcher
{
public:
    explicit ComplaintCatcher(bool active);
    ~ComplaintCatcher() { finish(); }
    ComplaintCatcher(const ComplaintCatcher&) = delete;
    ComplaintCatcher& operator=(const ComplaintCatcher&) = delete;

    // Restores stderr; returns what was written meanwhile (at most its first kilobyte).
    QString finish();

private:
    FILE* m_scratch = nullptr;
    int m_saved = -1;
};

struct AccessFile::Private
{
    QString path;
    Header header;
    Options options;
    MdbHandle* mdb = nullptr;
    QList<Table> tables;
    QStringList systemTables;
    QList<LinkedTable> linkedTables;
    std::vector<MdbTableDef*> definitions; // parallel to tables

    ~Private();

    // "Файл «…» повреждён: <why>. <what to do>", with libmdb's own words as the detail.
    [[noreturn]] void fail(const QString& why, const QString& libraryText = {}) const;
    void failOnComplaint(ComplaintCatcher& catcher, const QString& where) const;

    // The linked tables, from the catalogue's own table MSysObjects.
    void readLinks(MdbCatalogEntry* objectsEntry);

    // Every live row of a table definition with one value per column of `table`; the number of rows read.
    qint64 forEachRow(MdbTableDef* def, const Table& table, const std::function<void(const std::vector<Value>&)>& row);

    // A text value: Jet 3 in its code page, Jet 4 and ACE as UTF-16 or compressed.
    QString text(const unsigned char* data, size_t size, bool* lossy) const;
    // A memo or OLE value: inline, on one long-value page, or a chain of them.
    QByteArray longValue(const unsigned char* field, size_t size, const Table& table, const Column& column) const;
    // One stored value of a column (not Yes/No, not NULL) into `value`.
    void decodeValue(const Column& column, const unsigned char* data, size_t size, const Table& table,
                     Value& value) const;
};

} // namespace velentor::access
