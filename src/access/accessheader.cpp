#include "accessheader.h"

#include "store/errorreason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <map>
#include <mutex>

namespace velentor::access {

namespace {

constexpr int kVersionOffset = 0x14;
constexpr int kMaskedStart = 0x18; // the header from here on is masked with a fixed RC4 key
constexpr int kCodePageOffset = 0x3c;
constexpr int kEncodingKeyOffset = 0x3e;
constexpr int kPasswordOffset = 0x42;
constexpr int kJet3LangOffset = 0x3a;
constexpr int kCreationDateOffset = 0x72; // Jet 4 masks its password once more with this date

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// RC4 with the fixed key every Jet and ACE file masks its header with.
void unmaskHeader(unsigned char* data, int length)
{
    static const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xff];
    }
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

bool hasSignature(const QByteArray& page)
{
    return page.size() >= 0x20 && page.at(0) == 0 &&
           (page.mid(4, 16) == QByteArray("Standard Jet DB\0", 16) ||
            page.mid(4, 16) == QByteArray("Standard ACE DB\0", 16));
}

QString notAccess(const QString& path)
{
    return QStringLiteral("Файл «%1» не является базой данных Access (формат .mdb или .accdb). Выберите файл базы "
                          "данных Access.")
        .arg(shown(path));
}

QString damaged(const QString& path, const QString& why)
{
    return QStringLiteral("Файл «%1» повреждён (%2) и не может быть прочитан. Возьмите неповреждённую копию файла "
                          "или откройте и сохраните его в Microsoft Access («Сжать и восстановить»).")
        .arg(shown(path), why);
}

} // namespace

QString libraryDetailMark()
{
    return QStringLiteral("Сообщение библиотеки mdbtools (на английском): ");
}

QString libraryDetailLine(const QString& detail)
{
    return libraryDetailMark() + detail.simplified();
}

QString Header::formatName() const
{
    switch (format) {
    case Format::Jet3:
        return QStringLiteral("Access 97 (Jet 3)");
    case Format::Jet4:
        return QStringLiteral("Access 2000–2003 (Jet 4)");
    case Format::Ace:
        return QStringLiteral("Access 2007 и новее (ACE)");
    }
    return {};
}

bool isAccessFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return hasSignature(file.read(0x20));
}

namespace {

// One code page as 256 characters. A byte the code page leaves undefined (0x81 in CP1252, 0x98 in CP1251) is
// what Windows makes of it: the C1 control of the same number, so no value is cut short at such a byte.
using CodePageTable = std::array<char16_t, 256>;

CodePageTable makeTable(int codePage)
{
    CodePageTable table{};
    const QByteArray from = codePageName(codePage).toLatin1();
    iconv_t cd = iconv_open("UTF-16LE", from.constData());
    for (int b = 0; b < 256; ++b) {
        table[static_cast<size_t>(b)] = static_cast<char16_t>(b);
        if (cd == reinterpret_cast<iconv_t>(-1))
            continue;
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && sizeof out - outLeft == 2)
            table[static_cast<size_t>(b)] =
                static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    return table;
}

const CodePageTable& tableFor(int codePage)
{
    static std::mutex guard;
    static std::map<QString, CodePageTable> tables;
    const QString name = codePageName(codePage);
    const std::lock_guard<std::mutex> lock(guard);
    auto it = tables.find(name);
    if (it == tables.end())
        it = tables.emplace(name, makeTable(codePage)).first;
    return it->second;
}

} // namespace

QString decodeCodePage(const QByteArray& bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    const CodePageTable& table = tableFor(codePage);
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char c : bytes)
        *to++ = QChar(table[static_cast<unsigned char>(c)]);
    return out;
}

QString codePageName(int codePage)
{
    if (codePage >= 1250 && codePage <= 1258)
        return QStringLiteral("CP%1").arg(codePage);
    if (codePage == 866)
        return QStringLiteral("CP866");
    return QStringLiteral("CP1252");
}

Header readHeader(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw AccessError(QStringLiteral("Файл «%1» не найден. Проверьте имя файла и папку.").arg(shown(path)));
    if (info.isDir())
        throw AccessError(QStringLiteral("«%1» — папка, а не файл базы данных Access. Выберите файл базы данных "
                                         "Access (.mdb или .accdb).")
                              .arg(shown(path)));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw AccessError(
            QStringLiteral("Не удалось открыть файл «%1»: %2. Проверьте, что у вас есть права на чтение этого файла.")
                .arg(shown(path), store::errorreason::systemErrorText(errno)));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    Header header;
    header.fileSize = file.size();
    if (header.fileSize == 0)
        throw AccessError(QStringLiteral("Файл «%1» пуст (0 байт): это не база данных Access. Возьмите другую копию "
                                         "файла.")
                              .arg(shown(path)));
    QByteArray page = file.read(2048);
    if (!hasSignature(page))
        throw AccessError(notAccess(path));
    const unsigned char version = static_cast<unsigned char>(page.at(kVersionOffset));
    if (version == 0) {
        header.format = Format::Jet3;
        header.pageSize = 2048;
    } else if (version == 1) {
        header.format = Format::Jet4;
    } else if (version <= 6) {
        header.format = Format::Ace;
    } else {
        throw AccessError(QStringLiteral("Файл «%1» — база данных Access неизвестной версии (%2); сохраните её в "
                                         "Microsoft Access в формате Access 2007–2016 (.accdb) или 2002–2003 (.mdb).")
                              .arg(shown(path))
                              .arg(version));
    }
    if (header.pageSize > 2048)
        page += file.read(header.pageSize - 2048);
    if (page.size() < header.pageSize || header.fileSize % header.pageSize != 0 ||
        header.fileSize < 3 * static_cast<qint64>(header.pageSize))
        throw AccessError(damaged(path, QStringLiteral("файл обрезан: %1 байт").arg(header.fileSize)));

    auto* bytes = reinterpret_cast<unsigned char*>(page.data());
    unmaskHeader(bytes + kMaskedStart, header.format == Format::Jet3 ? 126 : 128);

    const quint32 encodingKey = le32(bytes + kEncodingKeyOffset);
    // Jet files with a key are RC4-encoded page by page, which libmdb reads; an ACE file with a key is encrypted
    // with the password (Office encryption), which it cannot.
    header.encrypted = header.format == Format::Ace && encodingKey != 0;

    if (header.format == Format::Jet3) {
        const int cp = le16(bytes + kCodePageOffset);
        const int lang = le16(bytes + kJet3LangOffset);
        header.codePage = (cp >= 1250 && cp <= 1258) ? cp : ((lang & 0x3ff) == 0x19 ? 1251 : 1252);
        QByteArray raw(reinterpret_cast<const char*>(bytes + kPasswordOffset), 20);
        const int end = raw.indexOf('\0');
        if (end >= 0)
            raw.truncate(end);
        header.password = decodeCodePage(raw, header.codePage);
    } else if (!header.encrypted) {
        double created = 0;
        std::memcpy(&created, bytes + kCreationDateOffset, sizeof created);
        const auto dateMask = static_cast<quint32>(static_cast<qint32>(created));
        unsigned char mask[4] = {static_cast<unsigned char>(dateMask), static_cast<unsigned char>(dateMask >> 8),
                                 static_cast<unsigned char>(dateMask >> 16),
                                 static_cast<unsigned char>(dateMask >> 24)};
        char16_t text[20];
        int length = 0;
        for (; length < 20; ++length) {
            const unsigned char lo = bytes[kPasswordOffset + 2 * length] ^ mask[(2 * length) % 4];
            const unsigned char hi = bytes[kPasswordOffset + 2 * length + 1] ^ mask[(2 * length + 1) % 4];
            text[length] = static_cast<char16_t>(lo | (hi << 8));
            if (text[length] == 0)
                break;
        }
        header.password = QString::fromUtf16(text, length);
    }
    header.hasPassword = !header.password.isEmpty() || header.encrypted;
    return header;
}

void requireReadable(const Header& header, const QString& path)
{
    if (header.encrypted)
        throw AccessError(QStringLiteral("Файл «%1» зашифрован паролем Access 2007 и новее; такой файл не может быть "
                                         "прочитан. Откройте его в Microsoft Access, снимите пароль («Файл» → "
                                         "«Сведения» → «Расшифровать базу данных») и повторите.")
                              .arg(shown(path)));
}

bool passwordMatches(const Header& header, const QString& candidate)
{
    return header.password == candidate;
}

} // namespace velentor::access
