// Number and date text round trips of the record store against independent reference readings.
//
// The first byte picks the surface: 0 typed number text, 1 a stored double shown and read back, 2 a stored day
// serial shown and read back, 3 typed date text.

#include "fuzzsupport.h"
#include "store/dayserial.h"
#include "store/storeerror.h"
#include "store/textformat.h"

#include <QDate>
#include <QRegularExpression>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>

using namespace velentor;
using namespace velentor::store;
using fuzz::check;

namespace {

bool isAsciiDigit(QChar c)
{
    // Only the ten ASCII digits count; QChar::isDigit would also take digits of other scripts. The
    // conversion to Latin-1 in referenceNumber relies on this.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reference for typed numbers: a hand-written scan of sign, digits, one mark of either kind, exponent; then
// strtod on the same characters with '.' as the mark.
std::optional<double> referenceNumber(const QString& typed)
{
    const QString t = typed.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    // Digits on both sides of the mark share one count, so ",5" and "5," are numbers while a lone
    // "," is not.
    qsizetype digits = 0;
    // Remembers whether a digit before the exponent was other than 0. This later tells "0e5", a
    // true zero, from "1e-999", which strtod brings down to 0.
    bool nonZero = false;
    while (i < t.size() && isAsciiDigit(t[i])) {
        nonZero |= t[i] != QLatin1Char('0');
        ++i, ++digits;
    }
    // One mark at most: in "1.234,5" the scan stops at the comma, short of the end, and the text
    // is refused.
    if (i < t.size() && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))) {
        ++i;
        while (i < t.size() && isAsciiDigit(t[i])) {
            nonZero |= t[i] != QLatin1Char('0');
            ++i, ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        qsizetype expDigits = 0;
        while (i < t.size() && isAsciiDigit(t[i]))
            ++i, ++expDigits;
        // A bare "1e" or "1e+" is refused here; strtod would quietly read it as 1.
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    // The scan has reached the end, so the text holds only ASCII characters and nothing is lost in
    // Latin-1.
    QByteArray c = t.toLatin1();
    c.replace(',', '.');
    // Under a locale with a decimal comma strtod would stop at the '.', reading 12.5 as 12. The
    // locale object is made once and kept for the whole run.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr); // Qt set the process locale
    const double v = strtod_l(c.constData(), nullptr, cLocale);
    // Too large is refused; too small to be told from 0 as well, rather than silently becoming 0.
    if (!std::isfinite(v) || (v == 0 && nonZero))
        return std::nullopt;
    return v;
}

// NaN equals NaN here, though == says otherwise; 0 and -0 count as the same.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Parser and reference must agree on whether the text is a number, then on its exact value. An
// accepted value must also survive being shown and parsed again.
void typedNumber(const QString& text)
{
    double v = 0;
    const bool ok = textformat::tryParseNumber(text, &v);
    const auto ref = referenceNumber(text);
    check(ok == ref.has_value(),
          QStringLiteral("number «%1»: accepted %2, reference %3").arg(text).arg(ok).arg(ref.has_value()));
    if (!ok)
        return;
    check(sameNumber(v, *ref),
          QStringLiteral("number «%1»: %2, reference %3").arg(text).arg(v, 0, 'g', 17).arg(*ref, 0, 'g', 17));
    const QString shown = textformat::number(v);
    double back = 0;
    check(textformat::tryParseNumber(shown, &back) && back == v,
          QStringLiteral("number %1 shown as «%2» does not read back").arg(v, 0, 'g', 17).arg(shown));
}

// Takes a double of any bit pattern, so NaN, infinities and the smallest denormals come through
// here too.
void storedNumber(double v)
{
    const QString shown = textformat::number(v);
    double back = 0;
    const bool ok = textformat::tryParseNumber(shown, &back);
    // NaN and infinity have to be shown as something the parser refuses, or writing the shown text
    // back would store a different value.
    if (!std::isfinite(v)) {
        check(!ok, QStringLiteral("non-finite %1 shown as «%2» reads as a number").arg(v).arg(shown));
        return;
    }
    check(ok && back == v, QStringLiteral("number %1 shown as «%2» does not read back").arg(v, 0, 'g', 17).arg(shown));
    check(!shown.contains(QLatin1Char('.')) && !shown.contains(QLatin1Char(' ')),
          QStringLiteral("number %1 shown as «%2»: not the Russian form").arg(v, 0, 'g', 17).arg(shown));
}

void storedDate(double serial)
{
    // These calls come before the validity test on purpose: they must get through NaN and huge
    // serials as well, whatever they return.
    const QString shown = textformat::dateText(serial);
    (void)dayserial::wholeDay(serial);
    (void)dayserial::hasTimeOfDay(serial);
    // The upper bound is open, so 2958465.75, an evening on the last day, is still valid. Every
    // comparison with NaN is false, which makes NaN invalid.
    const bool valid = serial >= -657434.0 && serial < 2958466.0; // 01.01.0100 up to 31.12.9999, NaN not
    check(dayserial::isValid(serial) == valid, QStringLiteral("serial %1: validity").arg(serial, 0, 'g', 17));
    check(dayserial::toDateTime(serial).isValid() == valid && dayserial::toDate(serial).isValid() == valid,
          QStringLiteral("serial %1: conversions disagree on validity").arg(serial, 0, 'g', 17));
    if (!valid) {
        // NaN is shown as empty text, the other invalid serials as the fixed wording.
        check(shown == (std::isnan(serial) ? QString() : textformat::invalidDateText()),
              QStringLiteral("invalid serial %1 shown as «%2»").arg(serial, 0, 'g', 17).arg(shown));
        return;
    }
    // Rounded down, not towards zero: -1.25 lies in day -2, while a plain cast would give -1.
    check(dayserial::wholeDay(serial) == static_cast<int>(std::floor(serial)),
          QStringLiteral("serial %1: whole day").arg(serial, 0, 'g', 17));
    // A time of midnight is left out altogether, so a shown text never ends in 00:00:00.
    static const QRegularExpression form(QStringLiteral(R"(^\d\d\.\d\d\.\d\d\d\d( \d\d:\d\d:\d\d)?$)"));
    check(form.match(shown).hasMatch() && !shown.endsWith(QLatin1String(" 00:00:00")),
          QStringLiteral("serial %1 shown as «%2»").arg(serial, 0, 'g', 17).arg(shown));
    // The day shown is the serial's own day, or the next one when the time rounds up to midnight.
    const QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(serial)));
    const QDate shownDay = QDate::fromString(shown.left(10), QStringLiteral("dd.MM.yyyy"));
    // The next day is accepted only without a time. Serial 0.999999 is under a tenth of a second
    // before midnight, so 31.12.1899 alone is allowed for it.
    check(shownDay == day || (shownDay == day.addDays(1) && !shown.contains(QLatin1Char(':'))) ||
              (day.year() == 9999 && day.month() == 12 && day.day() == 31 && shownDay == day),
          QStringLiteral("serial %1 shown as «%2», its day is %3").arg(serial, 0, 'g', 17).arg(shown, day.toString()));
    double back = 0;
    try {
        back = textformat::parseDate(shown);
    } catch (const StoreError&) {
        fuzz::fail(QStringLiteral("serial %1 shown as «%2» is refused").arg(serial, 0, 'g', 17).arg(shown));
    }
    // The text holds whole seconds, so the serial may come back up to one second off, but showing
    // it again must give the same text.
    check(std::fabs(back - serial) <= 1.0 / 86400 && textformat::dateText(back) == shown,
          QStringLiteral("serial %1 shown as «%2» reads back as %3")
              .arg(serial, 0, 'g', 17)
              .arg(shown)
              .arg(back, 0, 'g', 17));
}

// Reference for typed dates: the shown form dd.MM.yyyy (day and month may have one digit) or yyyy-MM-dd, then
// optionally a time H:mm[:ss] (after spaces) or HH:mm[:ss] (after one ' ' or 'T' in the ISO form).
std::optional<double> referenceDate(const QString& typed)
{
    const QString t = typed.trimmed();
    // Checked before toInt, which would also accept a sign such as "+5".
    const auto digitsOnly = [](const QString& s, int minLen, int maxLen) {
        if (s.size() < minLen || s.size() > maxLen)
            return false;
        for (QChar c : s)
            if (!isAsciiDigit(c))
                return false;
        return true;
    };
    QString datePart = t, timePart;
    // The length is tested first so that t[4] exists. In "2024-01-06" that character is '-', in
    // "06.01.2024" it is '1'.
    bool iso = t.size() >= 10 && t[4] == QLatin1Char('-');
    if (iso) {
        datePart = t.left(10);
        if (t.size() > 10) {
            if (t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T'))
                return std::nullopt;
            // Exactly one separator is dropped; a second space stays in the hour, making it three
            // characters long, and the time is refused below.
            timePart = t.mid(11);
            if (timePart.isEmpty())
                return std::nullopt;
        }
    } else {
        qsizetype blank = 0;
        while (blank < t.size() && t[blank] != QLatin1Char(' '))
            ++blank;
        datePart = t.left(blank);
        if (blank < t.size()) {
            while (blank < t.size() && t[blank] == QLatin1Char(' '))
                ++blank;
            timePart = t.mid(blank);
            if (timePart.isEmpty())
                return std::nullopt;
        }
    }
    // "2024.01.06" is split at its dots but then refused, because its first part has four digits
    // where a day may have two.
    const QStringList d = datePart.split(iso ? QLatin1Char('-') : QLatin1Char('.'));
    if (d.size() != 3)
        return std::nullopt;
    // Starts out invalid and stays so when the parts fit neither form, so one test below covers
    // wrong shapes and impossible days such as 31.02.
    QDate date;
    if (iso && digitsOnly(d[0], 4, 4) && digitsOnly(d[1], 2, 2) && digitsOnly(d[2], 2, 2))
        date = QDate(d[0].toInt(), d[1].toInt(), d[2].toInt());
    else if (!iso && digitsOnly(d[0], 1, 2) && digitsOnly(d[1], 1, 2) && digitsOnly(d[2], 4, 4))
        date = QDate(d[2].toInt(), d[1].toInt(), d[0].toInt());
    // The year limit matches the first valid day in storedDate, 01.01.0100.
    if (!date.isValid() || date.year() < 100)
        return std::nullopt;
    int seconds = 0;
    // Null means that no time was typed, which leaves the serial at midnight.
    if (!timePart.isNull()) {
        const QStringList h = timePart.split(QLatin1Char(':'));
        if (h.size() < 2 || h.size() > 3 || !digitsOnly(h[0], iso ? 2 : 1, 2) || !digitsOnly(h[1], 2, 2) ||
            (h.size() == 3 && !digitsOnly(h[2], 2, 2)))
            return std::nullopt;
        const int hh = h[0].toInt(), mm = h[1].toInt(), ss = h.size() == 3 ? h[2].toInt() : 0;
        if (hh > 23 || mm > 59 || ss > 59)
            return std::nullopt;
        seconds = (hh * 60 + mm) * 60 + ss;
    }
    // Day 0 is 30.12.1899, so "06.01.2024 12:00" gives 45297.5. Time is added before day 0 too:
    // 29.12.1899 06:00 is -1 + 0.25 = -0.75.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date)) + seconds / 86400.0;
}

void typedDate(const QString& text)
{
    std::optional<double> got;
    try {
        got = textformat::parseDate(text);
    } catch (const StoreError&) {
    }
    const auto ref = referenceDate(text);
    check(got.has_value() == ref.has_value(),
          QStringLiteral("date «%1»: accepted %2, reference %3").arg(text).arg(got.has_value()).arg(ref.has_value()));
    if (!got)
        return;
    // A millionth of a second of slack, for sums of day and time rounded differently.
    check(std::fabs(*got - *ref) < 1e-6 / 86400,
          QStringLiteral("date «%1»: %2, reference %3").arg(text).arg(*got, 0, 'g', 17).arg(*ref, 0, 'g', 17));
    storedDate(*got);
    // Stricter than storedDate: a typed date has whole seconds, so nothing may be lost and the
    // serial must come back bit for bit equal in value.
    check(textformat::parseDate(textformat::dateText(*got)) == *got,
          QStringLiteral("date «%1» does not read back exactly").arg(text));
}

// Reads the first eight bytes as the bits of a double. Missing bytes count as 0, so empty input
// gives 0.0, and further bytes are ignored.
double asDouble(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, std::min(size, sizeof bits));
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initQt(argc, argv);
    // The store's forms must not follow the process locale: fuzz under one with two-digit years.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // Any first byte picks a surface: 6 gives 6 % 4 = 2, a stored day serial. That byte is then
    // skipped and is not part of the tested value.
    const std::uint8_t mode = data[0] % 4;
    ++data, --size;
    switch (mode) {
    case 0:
        typedNumber(fuzz::utf8(data, size));
        break;
    case 1:
        storedNumber(asDouble(data, size));
        break;
    case 2:
        storedDate(asDouble(data, size));
        break;
    default:
        typedDate(fuzz::utf8(data, size));
        break;
    }
    return 0;
}
