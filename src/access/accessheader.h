#pragma once

// The first page of an Access file, read without libmdb: whether it is one, its format, its database password and
// whether its content is encrypted. Cheap and safe on any file, so the window may call it in-process.

#include <QString>

#include <stdexcept>

namespace velentor::access {

// A failure to read an Access file; the message is Russian and names the file. The detail, when there is one, is
// what the reading library itself said (in English), to be shown after the message and marked as such.
class AccessError : public std::runtime_error
{
public:
    explicit AccessError(const QString& message, const QString& detail = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail)
    {
    }
    const QString& message() const { return m_message; }
    const QString& detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

// How a library's own words follow a Russian message: on a line of their own that starts with this mark.
QString libraryDetailMark();
QString libraryDetailLine(const QString& detail);

enum class Format { Jet3, Jet4, Ace };

struct Header
{
    Format format = Format::Jet4;
    int pageSize = 4096;
    qint64 fileSize = 0;
    bool hasPassword = false;
    QString password;       // the database password, unmasked; empty when there is none
    bool encrypted = false; // the pages are encrypted in a way libmdb cannot read (an ACE file with a password)
    int codePage = 1252;    // Jet 3 only: the single-byte code page of its texts
    QString formatName() const;
};

// True when the file's first page says "Standard Jet DB" or "Standard ACE DB".
bool isAccessFile(const QString& path);

// Reads and checks the first page: AccessError (naming the file and what to do) for a missing, empty, truncated
// or non-Access file. An encrypted ACE file is returned with `encrypted` set; see requireReadable.
Header readHeader(const QString& path);

// AccessError when libmdb cannot read the file's content (encrypted).
void requireReadable(const Header& header, const QString& path);

// Access compares database passwords exactly.
bool passwordMatches(const Header& header, const QString& candidate);

// The Jet 3 code page named in the header, or CP1251 for a Cyrillic sort order, else CP1252.
QString codePageName(int codePage);
// Single-byte text of a Jet 3 file in its code page. A byte the code page leaves undefined becomes the C1 control
// of the same number (U+0081 for 0x81 in CP1252, U+0098 for 0x98 in CP1251), as Windows decodes it.
QString decodeCodePage(const QByteArray& bytes, int codePage);

} // namespace velentor::access
