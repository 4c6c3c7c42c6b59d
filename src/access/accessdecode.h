#pragma once

// Decoding the stored bytes of Access values, with no libmdb: texts, numbers, the extended date and the wrapper of a
// calculated column's stored result. Shared by the reader and the tests.

#include <QString>

#include <cstddef>
#include <optional>

namespace velentor::access::decode {

// Jet 4 / ACE text: UTF-16LE, or Access's compressed form (FF FE, then runs of one-byte characters switched with 00
// to runs of UTF-16LE and back). Bytes that make no character (half a code unit at a run's end, a surrogate without
// its pair) become U+FFFD and set *lossy; the rest of the value is kept.
QString jet4Text(const unsigned char* data, size_t size, bool* lossy = nullptr);

// The shortest decimal that reads back as the given Single, in plain positional notation from 1e-7 to 1e21
// ("-8540982000", "5.1"), otherwise as mantissa and exponent ("1e-45").
QString shortestSingle(float value);

// Currency: a signed 64-bit count of ten-thousandths; Decimal: sign byte and 16 bytes of magnitude with `scale`
// digits after the point. Both as exact decimal text without trailing zeros.
QString money(qint64 tenThousandths);
QString decimal(const unsigned char* data17, int scale);

// Access 2019's "Date/Time Extended": 42 ASCII bytes, the days since 1 January of year 1 (19 digits), ':', the
// seconds of the day (12 digits) and their fraction in units of 100 ns (7 digits), then ":7" and a zero byte.
struct ExtendedDate
{
    double serial = 0; // as a Date/Time value: days since 30 December 1899, the time of day as fraction
    // Digits below the millisecond: the program keeps dates and times to the millisecond, so they are rounded off.
    bool finerThanMillisecond = false;
};
std::optional<ExtendedDate> extendedDate(const unsigned char* data, size_t size);

// A calculated column (Access 2010 and newer) stores its result wrapped: 16 bytes, the result's length (32 bits),
// the result, and three bytes more. Returns the result's place in `data`, or nothing when the wrapper does not fit.
struct Span
{
    const unsigned char* data = nullptr;
    size_t size = 0;
};
std::optional<Span> calculatedResult(const unsigned char* data, size_t size);

// A calculated Decimal result, stored as Windows' DECIMAL: two reserved bytes, the scale, the sign (0x80: negative),
// then the 96-bit magnitude as its high 32 bits and its low 64 bits, each little-endian. Nothing when it does not
// fit.
std::optional<QString> calculatedDecimal(const unsigned char* data, size_t size);

} // namespace velentor::access::decode
