/*
 * Takes one printed line apart, working on words rather than characters. The line is cut into
 * columns, then into words that remember whether they opened a column; the places where a value
 * could start are collected and one of them is chosen. The words before it are the name. What
 * follows is used up in a fixed order: marks, then the range, then the unit up to the next column,
 * then the remainder as a comment. The order matters, since the unit is simply what the range
 * leaves over.
 */
#include "sheetline.h"

#include "textnorm.h"

#include <QRegularExpression>

#include <optional>

namespace velentor::labsheet {

namespace {

struct Token
{
    QString text;
    bool columnStart = false; // the first token of a column
};

// Groups in here must stay non-capturing: readValueToken numbers its captures around this text,
// and one more would shift the mark and the glued unit. Blanks are not allowed inside, so "1 200"
// is two tokens.
const QString kNumber = QStringLiteral("[+\\-−]?\\d+(?:[.,]\\d+)?");

bool isComparator(const QString& t)
{
    static const QStringList list = {QStringLiteral("<"),     QStringLiteral(">"),     QStringLiteral("<="),
                                     QStringLiteral(">="),    QStringLiteral("≤"),     QStringLiteral("≥"),
                                     QStringLiteral("менее"), QStringLiteral("более"), QStringLiteral("меньше"),
                                     QStringLiteral("больше")};
    return list.contains(t.toLower());
}

QString comparatorSign(const QString& t)
{
    const QString l = t.toLower();
    if (l == QStringLiteral("<=") || l == QStringLiteral("≤"))
        return QStringLiteral("≤");
    if (l == QStringLiteral(">=") || l == QStringLiteral("≥"))
        return QStringLiteral("≥");
    if (l == QStringLiteral(">") || l == QStringLiteral("более") || l == QStringLiteral("больше"))
        return QStringLiteral(">");
    // Reached by "<", "менее" and "меньше". An unknown word is not reported, so pass only text
    // already recognised as a comparator.
    return QStringLiteral("<");
}

bool isFlag(const QString& t)
{
    // Compared with the case kept, which is why both "H" and "h" are listed; the words below are
    // compared in lower case.
    static const QStringList list = {
        QStringLiteral("↑"),  QStringLiteral("↓"),   QStringLiteral("▲"),   QStringLiteral("▼"),   QStringLiteral("*"),
        QStringLiteral("**"), QStringLiteral("!"),   QStringLiteral("H"),   QStringLiteral("L"),   QStringLiteral("HH"),
        QStringLiteral("LL"), QStringLiteral("(H)"), QStringLiteral("(L)"), QStringLiteral("(*)"), QStringLiteral("h"),
        QStringLiteral("l"),  QStringLiteral("↑↑"),  QStringLiteral("↓↓")};
    // A mark said in a word: "повышен", "ниже", "high".
    static const QStringList words = {QStringLiteral("повышен"), QStringLiteral("повышено"),
                                      QStringLiteral("понижен"), QStringLiteral("понижено"),
                                      QStringLiteral("выше"),    QStringLiteral("ниже"),
                                      QStringLiteral("high"),    QStringLiteral("low")};
    return list.contains(t) || words.contains(t.toLower());
}

// A value as one token: an optional sign of comparison, the number, an optional mark and an optional unit glued on
// ("<0,5", "6.2↑", "128*", "6,2%"). The glued unit is returned in `glued`.
struct ValueToken
{
    QString comparator;
    QString number;
    QString flag;
    QString glued;
};

std::optional<ValueToken> readValueToken(const QString& t)
{
    // The pattern must cover the whole token, and that keeps ranges and powers from being read as
    // values: "4.0-9.0" goes on with '-' after its first number and "10^9/л" with '^', and neither
    // can start a mark or a unit. The mark is tried before the unit, so "6.2H" gives the mark "H"
    // and no unit.
    static const QRegularExpression re(QStringLiteral("^([<>≤≥]=?)?(") + kNumber +
                                       QStringLiteral(")(↑↑|↓↓|↑|↓|▲|▼|\\*+|!|\\(H\\)|\\(L\\)|H|L)?([%\\p{L}×/].*)?$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    ValueToken v{m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
    // A unit glued on is a unit, not a word: "6,2%" and "128г/л", never "5ммоль" read with letters after a flag.
    if (!v.glued.isEmpty() && v.flag.isEmpty() && v.glued.front().isLetter() && v.glued.size() > 12)
        return std::nullopt;
    return v;
}

// "120 – 140", "4.0-9.0", "< 5", "до 5", "> 60", "от 3 до 5", "0 ... 5".
bool isRange(const QString& text)
{
    // Anchored at both ends, so a caller can try stretches of tokens and gets a yes only when the
    // range is all they hold. A lone number is no range. "от 3 до 5" is first tried as "от 3",
    // fails at the end anchor and then matches the last form. The order of the bounds is not
    // checked.
    static const QRegularExpression re(
        QStringLiteral("^(?:") + kNumber + QStringLiteral("\\s*(?:[-–—‒]|\\.{2,3}|…)\\s*") + kNumber +
            QStringLiteral("|(?:[<>≤≥]=?|до|менее|более|не более|не менее|меньше|больше|от|up to)\\s*") + kNumber +
            QStringLiteral("|от\\s*") + kNumber + QStringLiteral("\\s*до\\s*") + kNumber + QStringLiteral(")$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(text.trimmed()).hasMatch();
}

QString joined(const QList<Token>& tokens, qsizetype from, qsizetype to)
{
    QStringList parts;
    for (qsizetype i = from; i < to; ++i)
        parts << tokens[i].text;
    return parts.join(QLatin1Char(' '));
}

// "10" "9/л" as printed by a PDF that lost the superscript: one unit "10^9/л".
QString joinedUnit(const QList<Token>& tokens, qsizetype from, qsizetype to)
{
    QStringList parts;
    for (qsizetype i = from; i < to; ++i) {
        const QString& t = tokens[i].text;
        static const QRegularExpression power(QStringLiteral("^(?:[x×х*]?10)$"));
        static const QRegularExpression exponent(QStringLiteral("^\\^?(\\d{1,2})(/.*)$"));
        // The next token is looked at only inside the given stretch, so a power is not joined
        // across the end of the unit's column. The exponent must carry a slash: "x10" "12/л" gives
        // "10^12/л" with the times sign dropped, while "10" "9" stays two words.
        if (power.match(t).hasMatch() && i + 1 < to) {
            const QRegularExpressionMatch m = exponent.match(tokens[i + 1].text);
            if (m.hasMatch()) {
                parts << QStringLiteral("10^") + m.captured(1) + m.captured(2);
                ++i;
                continue;
            }
        }
        parts << t;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

namespace {

// CSV cells split at the separator outside quotes, a doubled quote inside them standing for one.
QStringList csvCells(const QString& line, QChar separator)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            if (quoted && i + 1 < line.size() && line.at(i + 1) == u'"') {
                cell += c;
                ++i;
            } else {
                // The quotes themselves are dropped, so a quoted 5,63 arrives as a plain number. A
                // quote that is never closed makes the rest of the line, separators included, part
                // of the last cell.
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

} // namespace

QStringList lineColumns(const QString& line)
{
    // The order decides: a line with a tab is split at tabs alone, so a ';' inside a spreadsheet's
    // cell stays there. Blanks must be plain by now, or a run of no-break ones would not count as
    // a boundary.
    if (line.contains(QLatin1Char('\t')))
        return line.split(QLatin1Char('\t'));
    if (line.contains(QLatin1Char(';')))
        return csvCells(line, QLatin1Char(';'));
    // A comma-separated row ("Лейкоциты,5.63,10^9/л", "WBC,\"5,63\""): only where the second cell is a number, so
    // that a name's own comma ("Лимфоциты, % 31,2") is not taken for one.
    if (line.contains(QLatin1Char(',')) && !line.contains(QStringLiteral("  "))) {
        const QStringList cells = csvCells(line, QLatin1Char(','));
        double ignored = 0;
        // "6,2" after a name is a decimal comma, not two cells.
        const QString name = cells.value(0).trimmed();
        // "Холестерин 6,2" splits into "Холестерин 6" and "2", and "2" is a number; only the digit
        // that ends the first cell shows that the comma was a decimal one.
        if (cells.size() >= 2 && !name.isEmpty() && !name.back().isDigit() &&
            textnorm::readNumber(cells[1].trimmed(), &ignored))
            return cells;
    }
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    return line.split(blanks);
}

LineParts splitLine(const QString& rawLine, const std::function<bool(const QString& name)>& knownName)
{
    LineParts parts;
    // Must come before the split. Blanks are replaced one for one, so two no-break blanks in a row
    // still mark a new column.
    const QString line = textnorm::plainBlanks(rawLine);
    QList<Token> tokens;
    for (const QString& column : lineColumns(line)) {
        bool first = true;
        // An empty column adds no token, and the next filled column still marks its own first
        // word.
        for (const QString& word : column.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            tokens.append({word, first});
            first = false;
        }
    }
    // A row's number before the name ("1.", "12)", a spreadsheet's first column).
    static const QRegularExpression ordinal(QStringLiteral("^\\d{1,3}[.)]?$"));
    // A number without '.' or ')' is dropped only when the name opens a new column. So "1.
    // Гемоглобин 128" and a tabbed "1", "Гемоглобин", "128" lose the 1, while "25 ОН витамин D 30"
    // with single blanks keeps its 25.
    if (tokens.size() > 2 && ordinal.match(tokens[0].text).hasMatch() && tokens[1].text.front().isLetter() &&
        (tokens[1].columnStart || !tokens[0].text.back().isDigit()))
        tokens.removeFirst();
    if (tokens.isEmpty())
        return parts;

    struct Candidate
    {
        qsizetype at;   // first token of the value
        qsizetype next; // first token after the value
        ValueToken value;
    };
    QList<Candidate> candidates;
    // Starts at the second token, so a value has at least one word of name before it; a line
    // holding just "128 г/л" ends up as a name without a value.
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        // A comparator standing apart is taken together with its number, and the candidate starts
        // at the comparator to keep it out of the name. The number is met again on the next turn
        // and added alone, but later in the list.
        if (isComparator(tokens[i].text) && i + 1 < tokens.size()) {
            if (auto v = readValueToken(tokens[i + 1].text); v && v->comparator.isEmpty()) {
                v->comparator = tokens[i].text;
                candidates.append({i, i + 2, *v});
                continue;
            }
        }
        if (auto v = readValueToken(tokens[i].text))
            candidates.append({i, i + 1, *v});
    }
    if (candidates.isEmpty()) {
        parts.name = joined(tokens, 0, tokens.size());
        return parts;
    }
    // Points into candidates, so that list must not change from here on.
    const Candidate* chosen = nullptr;
    for (const Candidate& c : candidates)
        if (knownName && knownName(joined(tokens, 0, c.at))) {
            chosen = &c;
            break;
        }
    for (const Candidate& c : candidates)
        if (!chosen && tokens[c.at].columnStart)
            chosen = &c;
    if (!chosen)
        chosen = &candidates.constFirst();

    parts.name = joined(tokens, 0, chosen->at);
    // The number is stored without regard to the comparator: "менее 0,5" gives the value 0.5, the
    // comparator "<" and the text "<0,5".
    parts.hasValue = textnorm::readNumber(chosen->value.number, &parts.value);
    parts.comparator = chosen->value.comparator.isEmpty() ? QString() : comparatorSign(chosen->value.comparator);
    parts.valueText = parts.comparator + chosen->value.number;
    parts.flag = chosen->value.flag;

    qsizetype j = chosen->next;
    // Further marks are passed over so that they don't end up in the unit; the first one is kept,
    // and a mark glued to the number comes before those standing apart.
    while (j < tokens.size() && isFlag(tokens[j].text)) {
        if (parts.flag.isEmpty())
            parts.flag = tokens[j].text;
        ++j;
    }
    QList<Token> rest = tokens.mid(j);
    // Put back only after the marks are skipped, so that in "6,2% ↑" both the mark and the unit
    // are found.
    if (!chosen->value.glued.isEmpty())
        rest.prepend({chosen->value.glued, false});

    // The range: the longest stretch at the end, else at the start, of what follows.
    qsizetype rangeFrom = -1, rangeTo = -1;
    // Growing `from` tries the longest tail first, which makes "от 3 до 5" win over its own tail
    // "до 5". For "г/л 120 – 140" the first try fails on the unit and the second gives the range.
    for (qsizetype from = 0; from < rest.size() && rangeFrom < 0; ++from)
        if (isRange(joined(rest, from, rest.size())))
            rangeFrom = from, rangeTo = rest.size();
    for (qsizetype to = rest.size(); to > 0 && rangeFrom < 0; --to)
        if (isRange(joined(rest, 0, to)))
            rangeFrom = 0, rangeTo = to;
    // Two bare numbers in columns of their own: the lower and the upper bound.
    if (rangeFrom < 0 && rest.size() >= 2) {
        double low = 0, high = 0;
        const qsizetype n = rest.size();
        // Both must open a column and stand in rising order: "120" and "140" become "120 – 140",
        // while "140" and "120" are left among the unit's tokens.
        if (rest[n - 2].columnStart && rest[n - 1].columnStart && textnorm::readNumber(rest[n - 2].text, &low) &&
            textnorm::readNumber(rest[n - 1].text, &high) && low <= high) {
            rangeFrom = n - 2, rangeTo = n;
            parts.range = rest[n - 2].text + QStringLiteral(" – ") + rest[n - 1].text;
        }
    }
    if (rangeFrom >= 0 && parts.range.isEmpty())
        parts.range = joined(rest, rangeFrom, rangeTo);
    // The range lies at one end of the rest, so one of the two pieces joined here is empty.
    QList<Token> unitTokens = rangeFrom < 0 ? rest : rest.mid(0, rangeFrom) + rest.mid(rangeTo);
    // The unit is its column; later columns are comments.
    qsizetype unitEnd = unitTokens.size();
    // Starts at 1 because the first token may open the unit's own column, which is not the end of
    // it.
    for (qsizetype k = 1; k < unitTokens.size(); ++k)
        if (unitTokens[k].columnStart) {
            unitEnd = k;
            break;
        }
    for (qsizetype k = 0; k < unitTokens.size(); ++k) {
        double ignored = 0;
        // A "10" with a token after it is passed over as the base of a split power, as in "10"
        // "9/л". The number found is only copied: it also stays in the unit or the comment.
        if (parts.secondValue.isEmpty() && textnorm::readNumber(unitTokens[k].text, &ignored) &&
            !(unitTokens[k].text == QStringLiteral("10") && k + 1 < unitTokens.size()))
            parts.secondValue = unitTokens[k].text;
    }
    parts.unit = joinedUnit(unitTokens, 0, unitEnd);
    parts.rest = joined(unitTokens, unitEnd, unitTokens.size());
    return parts;
}

} // namespace velentor::labsheet
