#pragma once

// The first page of an Access file, read without libmdb: whether it is one, its format, its database password and
// whether its content is encrypted. Cheap and safe on any file, so the window may call it in-process.

#include <QString>

#include <stdexcept>

namespace velentor::access {

// A failure to read an Access file; the message is Russian and names the file.
class AccessError : public std::runtime_error
{
public:
    explicit AccessError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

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
// Single-byte text of a Jet 3 file in its code page.
QString decodeCodePage(const QByteArray& bytes, int codePage);

} // namespace velentor::access
