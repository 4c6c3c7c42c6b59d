/*
 * Turns the raw bytes of stored values into text, numbers and dates without touching a file. Money
 * and both decimal layouts are reduced to an unsigned magnitude, a scale and a sign, and share one
 * routine that writes exact digits, so no floating-point rounding enters. Input that does not fit
 * its layout gives an empty optional where the function returns one; damaged text is kept with
 * replacement characters instead. The functions share no state and can be called in any order.
 */
#include "accessdecode.h"

#include <charconv>
#include <cstring>
#include <string>

namespace velentor::access::decode {

namespace {

// Decimal holds up to 28 digits: 96 bits of magnitude; a calculated one up to 128 bits.
__extension__ typedef unsigned __int128 Magnitude;

constexpr char16_t kReplacement = 0xfffd;
constexpr size_t kExtendedDateSize = 42;
// Days from 1 January of year 1 to 30 December 1899, the day serials' zero.
constexpr double kExtendedDateZero = 693593;
// 31 December 9999, the last day Access keeps.
constexpr quint64 kLastExtendedDay = 3652058;
constexpr size_t kCalculatedHeader = 16;
// The 16 header bytes, 4 bytes of length and 3 trailing bytes: what a wrapper takes up around an
// empty result.
constexpr size_t kCalculatedExtra = 23;

quint32 le32(const unsigned char* p)
{
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit. 01 02 00 00 gives 513.
    return static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8) | (static_cast<quint32>(p[2]) << 16) |
           (static_cast<quint32>(p[3]) << 24);
}

// Digits of an unsigned magnitude with `scale` of them after the point, trailing zeros dropped.
QString decimalText(Magnitude magnitude, int scale, bool negative)
{
    std::string digits;
    while (magnitude > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    // Pads so that at least one digit stands before the point: magnitude 5 with scale 4 becomes
    // "00005" and ends as "0.0005". Zero produced no digits above and gets its "0" here.
    if (static_cast<int>(digits.size()) <= scale)
        digits.insert(0, static_cast<size_t>(scale) - digits.size() + 1, '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(scale));
    std::string fraction = digits.substr(digits.size() - static_cast<size_t>(scale));
    // 12500 with scale 4 splits into "1" and "2500", which gives "1.25"; an all-zero fraction
    // disappears together with its point.
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string result = whole;
    if (!fraction.empty())
        result += '.' + fraction;
    // A zero with the sign bit set reads "0", not "-0".
    if (negative && result != "0")
        result.insert(0, 1, '-');
    return QString::fromLatin1(result.data(), static_cast<qsizetype>(result.size()));
}

// Four-byte words, little-endian each, the most significant first.
Magnitude magnitudeOf(const unsigned char* words, size_t count)
{
    Magnitude magnitude = 0;
    // Each step moves the earlier words up by 32 bits, so four words fill the 128 bits exactly.
    for (size_t word = 0; word < count; ++word)
        magnitude = (magnitude << 32) | le32(words + 4 * word);
    return magnitude;
}

// Accepts ASCII digits only, with no sign or space. *value is written only when all n bytes are
// digits.
bool digitsAt(const unsigned char* p, size_t n, quint64* value)
{
    quint64 v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    *value = v;
    return true;
}

bool isHighSurrogate(char16_t c)
{
    return c >= 0xd800 && c <= 0xdbff;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xdc00 && c <= 0xdfff;
}

} // namespace

QString jet4Text(const unsigned char* data, size_t size, bool* lossy)
{
    std::u16string out;
    // No input byte yields more than one code unit, so size is enough for either form.
    out.reserve(size);
    bool lost = false;
    auto appendUtf16 = [&](const unsigned char* p, size_t n) {
        for (size_t i = 0; i + 1 < n; i += 2)
            out.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
        // A single byte left over cannot form a code unit: 41 00 42 gives "A" and U+FFFD.
        if (n % 2 != 0) {
            out.push_back(kReplacement);
            lost = true;
        }
    };
    if (size >= 2 && data[0] == 0xff && data[1] == 0xfe) {
        // Runs separated by 00 bytes, starting compressed.
        bool compressed = true;
        size_t runStart = 2;
        // Goes one step past the last byte so that the final run, which no 00 ends, is written
        // too. FF FE 41 42 00 10 04 00 43 gives "AB", then U+0410, then "C".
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
    // A surrogate needs its pair; alone it is no character, and the database would not keep it.
    for (size_t i = 0; i < out.size(); ++i) {
        if (isHighSurrogate(out[i]) && i + 1 < out.size() && isLowSurrogate(out[i + 1])) {
            // Steps over the low half of a good pair; examined on its own, it would be replaced.
            ++i;
        } else if (isHighSurrogate(out[i]) || isLowSurrogate(out[i])) {
            out[i] = kReplacement;
            lost = true;
        }
    }
    // Written in both cases, so the caller need not set it beforehand.
    if (lossy)
        *lossy = lost;
    return QString::fromUtf16(out.data(), static_cast<qsizetype>(out.size()));
}

QString shortestSingle(float value)
{
    // The shortest digits come from the scientific form: a fixed-notation printer writes every digit of a large
    // value (-8540981760 for the Single that reads -8540982000).
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    const bool negative = text.front() == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    // The exponent carries a sign and at least two digits, as in "e+09", which stoi reads as 9.
    const int exponent = std::stoi(text.substr(e + 1));
    if (digits == "0")
        return negative ? QStringLiteral("-0") : QStringLiteral("0");
    // 1e-7 is still written out as "0.0000001", while 1e21 takes the exponent form. Rebuilding the
    // exponent drops the plus sign and the padding: "1e+21" becomes "1e21".
    if (exponent < -7 || exponent >= 21) {
        std::string out = text.substr(0, e) + 'e' + std::to_string(exponent);
        return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
    }
    std::string out;
    const int point = exponent + 1; // digits before the point
    // The three cases by example: 5e-02 has point -1 and gives "0.05"; 8.540982e+09 has seven
    // digits and point 10, so three zeros follow; 5.1e+00 has point 1 and gives "5.1".
    if (point <= 0) {
        out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (point >= static_cast<int>(digits.size())) {
        out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<size_t>(point)) + '.' + digits.substr(static_cast<size_t>(point));
    }
    if (negative)
        out.insert(0, 1, '-');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString money(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // Negated as unsigned, because the lowest qint64 has no positive counterpart. -12500 gives
    // magnitude 12500 and the text "-1.25".
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(tenThousandths) : static_cast<quint64>(tenThousandths);
    return decimalText(magnitude, 4, negative);
}

QString decimal(const unsigned char* data17, int scale)
{
    // Reads 17 bytes without a length check, so the caller must supply them all. A first byte of
    // 80, a last word of 1250 and scale 2 give "-12.5".
    return decimalText(magnitudeOf(data17 + 1, 4), scale, (data17[0] & 0x80) != 0);
}

std::optional<ExtendedDate> extendedDate(const unsigned char* data, size_t size)
{
    // The colons at 19 and 39 confirm the layout before any digit is read; the two bytes after the
    // second one are not examined.
    if (size < kExtendedDateSize || data[19] != ':' || data[39] != ':')
        return std::nullopt;
    // At most 19 digits: they fit in 64 bits unsigned.
    quint64 days = 0;
    quint64 seconds = 0;
    quint64 ticks = 0;
    if (!digitsAt(data, 19, &days) || !digitsAt(data + 20, 12, &seconds) || !digitsAt(data + 32, 7, &ticks))
        return std::nullopt;
    if (seconds >= 86400 || days > kLastExtendedDay)
        return std::nullopt;
    ExtendedDate date;
    // 693594 days and 43200 seconds give 1 + 0.5 = 1.5, which is noon on 31 December 1899.
    date.serial = static_cast<double>(days) - kExtendedDateZero +
                  (static_cast<double>(seconds) + static_cast<double>(ticks) / 1e7) / 86400.0;
    // A millisecond is 10,000 ticks of 100 ns: 20000 ticks leave nothing over, 12345 leave 2345
    // and set the flag. The serial itself is not rounded here.
    date.finerThanMillisecond = ticks % 10000 != 0;
    return date;
}

std::optional<Span> calculatedResult(const unsigned char* data, size_t size)
{
    if (size < kCalculatedExtra)
        return std::nullopt;
    const quint32 length = le32(data + kCalculatedHeader);
    // The size check above keeps this subtraction from wrapping round. With 31 bytes a length of 8
    // just fits and 9 is refused.
    if (length > size - kCalculatedExtra)
        return std::nullopt;
    // The span points into the caller's buffer and is valid only as long as that buffer is.
    return Span{data + kCalculatedHeader + 4, length};
}

std::optional<QString> calculatedDecimal(const unsigned char* data, size_t size)
{
    // Windows' DECIMAL: two reserved bytes, the scale, the sign, then the 96-bit magnitude as its high 32 bits and
    // its low 64 bits, each little-endian.
    if (size < 16)
        return std::nullopt;
    const int scale = data[2];
    if (scale > 28)
        return std::nullopt;
    // Bytes 8 to 11 are the lowest word and 12 to 15 the middle one; bytes 4 to 7 go above both.
    const Magnitude low = (static_cast<Magnitude>(le32(data + 12)) << 32) | le32(data + 8);
    const Magnitude magnitude = (static_cast<Magnitude>(le32(data + 4)) << 64) | low;
    return decimalText(magnitude, scale, (data[3] & 0x80) != 0);
}

} // namespace velentor::access::decode
