/*
 * Brings printed text to forms that can be compared or converted. A name goes through nameKey
 * first, since the sorted and look-alike forms expect its lower-case words parted by single
 * blanks. The blank and number helpers serve the splitting of a line.
 */
#include "textnorm.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace velentor::labsheet::textnorm {

QString nameKey(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (QChar c : text) {
        if (c == u'ё' || c == u'Ё')
            c = u'е';
        if (c.isSpace() || c == u'_' || c == u'-' || c == u'–' || c == u'—' || c == u'.' || c == u',' || c == u':' ||
            c == u';' || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'"' || c == u'«' || c == u'»') {
            // Only noted here and written before the next kept character, so runs give one blank
            // and none is left at either end.
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += c.toLower();
    }
    return out;
}

QString sortedKey(const QString& key)
{
    QStringList words = key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::sort(words.begin(), words.end());
    return words.join(QLatin1Char(' '));
}

QString skeleton(const QString& key)
{
    // Cyrillic letters written the same as a Latin one become that Latin letter.
    static const QHash<QChar, QChar> same = {
        {u'а', u'a'}, {u'в', u'b'}, {u'е', u'e'}, {u'к', u'k'}, {u'м', u'm'}, {u'н', u'h'},
        {u'о', u'o'}, {u'р', u'p'}, {u'с', u'c'}, {u'т', u't'}, {u'у', u'y'}, {u'х', u'x'},
    };
    QString out = key;
    // Only lower-case letters are in the table, so the key must be lowered first: "мсv" becomes
    // "mcv". Cyrillic words change too, so compare skeleton with skeleton.
    for (QChar& c : out)
        c = same.value(c, c);
    return out;
}

QString otherLayout(const QString& text)
{
    static const QString latin = QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,.`");
    static const QString cyrillic = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбюё");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar lower = c.toLower();
        qsizetype at = latin.indexOf(lower);
        if (at >= 0) {
            // Both strings must stay equal in length and order. Mapped letters come out in lower
            // case: "WBC" gives "цис". Punctuation keys count as letters (',' is 'б'), so nameKey
            // must not run before this.
            out += cyrillic.at(at);
            continue;
        }
        at = cyrillic.indexOf(lower);
        out += at >= 0 ? latin.at(at) : c;
    }
    return out;
}

QString plainBlanks(const QString& line)
{
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u == 0x00AD || u == 0x200B || u == 0x200C || u == 0x200D || u == 0xFEFF)
            continue;
        // Tabs are kept because lineColumns splits at them.
        if (u == u'\t') {
            out += c;
            continue;
        }
        out += (c.isSpace() || u == 0x00A0 || u == 0x2007 || u == 0x2009 || u == 0x202F) ? QChar(u' ') : c;
    }
    return out;
}

bool readNumber(const QString& text, double* value)
{
    static const QRegularExpression number(QStringLiteral("^[+\\-−]?\\d+(?:[.,]\\d+)?$"));
    if (!number.match(text).hasMatch())
        return false;
    QString t = text;
    t.replace(QChar(u'−'), QLatin1Char('-')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

} // namespace velentor::labsheet::textnorm
