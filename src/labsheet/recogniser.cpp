/*
 * Reads a laboratory sheet line by line into indicator values and gives back the other lines that
 * hold a letter or digit, with the reason each was not taken. In recogniseSheet a line is tried as
 * the patient's name, then as a date, then split into name, value and unit, and the name goes
 * through resolveWith to the setup's resolvers. Only a line that passes the checks for doubt,
 * bounds, unit and repeats becomes a value. Counts of lines and headings then show whether the
 * sheet is of another kind. Decoding the bytes comes before this; reason texts, person matching
 * and number formatting come after.
 */
#include "recogniser.h"

#include "sheetline.h"
#include "textnorm.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <optional>

namespace velentor::labsheet {

namespace {

using Reason = LeftLine::Reason;

// What a name or a unit says about a count that may be given as a share or as an absolute number;
// None means neither was said.
enum class Hint { None, Percent, Absolute };

// The ways a printed name is tried: as printed, without the "%"/"абс." after it, its bracket alone and the name
// without the bracket, the part before a comma.
QStringList nameVariants(const QString& printed, Hint* hint)
{
    QString name = printed.trimmed();
    static const QRegularExpression tail(QStringLiteral("[,:\\s]*(%|#|абс\\.?|абсолютн\\S*|отн\\.?|\\(%\\)|\\(#\\)|"
                                                        "\\(абс\\.?\\)|кол-во)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The order matters: resolveWith stops at the first variant it can place, so the fullest form
    // of the name stands first and the shortened ones follow.
    QStringList variants{name};
    QRegularExpressionMatch m = tail.match(name);
    // Marks are taken off the end one by one, as a name may carry several. A match at position 0
    // is refused, since a name that is nothing but a mark would become empty.
    while (m.hasMatch() && m.capturedStart() > 0) {
        const QString mark = m.captured(1).toLower();
        // Only the first mark taken off, the last one printed, sets the hint; marks further in do
        // not override it.
        if (hint && *hint == Hint::None)
            *hint = (mark.contains(QLatin1Char('%')) || mark.startsWith(QStringLiteral("отн"))) ? Hint::Percent
                                                                                                : Hint::Absolute;
        name = name.left(m.capturedStart()).trimmed();
        variants << name;
        m = tail.match(name);
    }
    static const QRegularExpression bracket(QStringLiteral("\\(([^()]*)\\)"));
    const QString base = variants.constLast();
    // "Нейтрофилы (NEUT), %" first loses its mark, then gives "Нейтрофилы" from outside the
    // bracket and "NEUT" from inside it, so either name can be found.
    QString outside = base;
    outside.remove(bracket);
    outside = outside.simplified();
    if (!outside.isEmpty() && outside != base)
        variants << outside;
    for (auto it = bracket.globalMatch(base); it.hasNext();) {
        const QString inside = it.next().captured(1).trimmed();
        if (!inside.isEmpty())
            variants << inside;
    }
    // A bracket cut off where a PDF's cell wrapped the name: "MCV (ср. объем".
    const qsizetype open = base.indexOf(QLatin1Char('('));
    if (open > 0)
        variants << base.left(open).trimmed();
    const qsizetype comma = base.indexOf(QLatin1Char(','));
    if (comma > 0)
        variants << base.left(comma).trimmed();
    variants.removeDuplicates();
    return variants;
}

// An empty indicator means that no variant of the name was known to the resolver.
struct Resolution
{
    QString indicator;
    bool ambiguous = false; // fits a % and an absolute indicator, and the line does not say which
};

// Asks the resolver for each variant with " процент" and " абс" added as well as plain. A mark
// printed in the name outweighs the unit's hint, which is used only when the name has none.
Resolution resolveWith(const IndicatorResolver& resolver, const QString& printed, Hint unitHint)
{
    Hint hint = Hint::None;
    const QStringList variants = nameVariants(printed, &hint);
    if (hint == Hint::None)
        hint = unitHint;
    for (const QString& v : variants) {
        const std::optional<QString> percent = resolver.resolve(v + QStringLiteral(" процент"));
        const std::optional<QString> absolute = resolver.resolve(v + QStringLiteral(" абс"));
        if (hint == Hint::Percent && percent)
            return {*percent};
        if (hint == Hint::Absolute && absolute)
            return {*absolute};
        // A plain name the resolver knows settles the matter before any doubt between share and
        // absolute number can arise.
        if (const std::optional<QString> plain = resolver.resolve(v))
            return {*plain};
        // Reached only without a hint, as either hint would have returned above. The percent
        // indicator is given merely to name the line; callers must look at ambiguous before using
        // it.
        if (percent && absolute)
            return {*percent, true};
        if (percent || absolute)
            return {percent ? *percent : *absolute};
    }
    return {};
}

// Tells share from absolute number by the unit. "10^9/л" gives Absolute, while "10^12/л" or "г/л"
// gives None, so those names are resolved without a preference.
Hint unitHint(const QString& unit)
{
    const QString u = normalUnit(unit);
    if (u == QStringLiteral("%"))
        return Hint::Percent;
    if (u.startsWith(QStringLiteral("10^9")) || u.startsWith(QStringLiteral("тыс/")) ||
        u.startsWith(QStringLiteral("10^3/")) || u == QStringLiteral("/нл"))
        return Hint::Absolute;
    return Hint::None;
}

// ---- the sheet's date and patient

const QStringList kMonths = {QStringLiteral("январ"),  QStringLiteral("феврал"), QStringLiteral("март"),
                             QStringLiteral("апрел"),  QStringLiteral("ма"),     QStringLiteral("июн"),
                             QStringLiteral("июл"),    QStringLiteral("август"), QStringLiteral("сентябр"),
                             QStringLiteral("октябр"), QStringLiteral("ноябр"),  QStringLiteral("декабр")};

// The first date written in the line, or an invalid one.
QDate dateIn(const QString& line)
{
    // The look-arounds refuse a piece of a longer run of digits, such as an order number. The day
    // comes first here, unlike in the ISO form below.
    static const QRegularExpression numeric(
        QStringLiteral("(?<!\\d)(\\d{1,2})[./](\\d{1,2})[./](\\d{4}|\\d{2})(?!\\d)"));
    static const QRegularExpression iso(QStringLiteral("(?<!\\d)(\\d{4})-(\\d{2})-(\\d{2})(?!\\d)"));
    static const QRegularExpression words(QStringLiteral("(?<!\\d)(\\d{1,2})\\s+([а-яё]+)\\s+(\\d{4})"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (const auto m = numeric.match(line); m.hasMatch()) {
        int year = m.captured(3).toInt();
        // "05.03.24" is read as 5 March 2024: a two-digit year is put in this century.
        if (m.captured(3).size() == 2)
            year += 2000;
        // An impossible date such as 31.02.2024 comes out invalid, and the other forms are then
        // not tried.
        return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    if (const auto m = iso.match(line); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (const auto m = words.match(line); m.hasMatch()) {
        const QString month = m.captured(2).toLower();
        for (int i = 0; i < kMonths.size(); ++i) {
            // The stem "ма" would also fit "март" and other words, so May is accepted only as the
            // whole word "мая" or "май". For the other months the stem covers every case ending,
            // and i + 1 is the month's number.
            const bool may = i == 4 && (month == QStringLiteral("мая") || month == QStringLiteral("май"));
            if (may || (i != 4 && month.startsWith(kMonths[i])))
                return QDate(m.captured(3).toInt(), i + 1, m.captured(1).toInt());
        }
    }
    return {};
}

// Expects lower-case text. A line that speaks of age counts too, so a date on it is never taken
// for the day of the examination.
bool isBirthDateLine(const QString& lower)
{
    return lower.contains(QStringLiteral("рожд")) || lower.contains(QStringLiteral("д.р")) ||
           lower.contains(QStringLiteral("г.р")) || lower.contains(QStringLiteral("birth")) ||
           lower.contains(QStringLiteral("возраст"));
}

// How surely a dated line gives the day of the examination: the sample's day first.
int datePriority(const QString& lower)
{
    for (const char16_t* word : {u"взят", u"забор", u"сбор", u"отбор", u"collect", u"sampl"})
        if (lower.contains(QString::fromUtf16(word)))
            return 4;
    for (const char16_t* word : {u"поступ", u"регистрац", u"заказ", u"направлен"})
        if (lower.contains(QString::fromUtf16(word)))
            return 3;
    if (lower.contains(QStringLiteral("дата")) || lower.contains(QStringLiteral("date")))
        return 2;
    // A dated line without any known word still ranks above 0, the starting rank in
    // recogniseSheet, so it serves when nothing better is found.
    return 1;
}

// "Пациент: Петрова Ольга Ивановна   Пол: Ж" -> "Петрова Ольга Ивановна".
QString personIn(const QString& line)
{
    static const QRegularExpression label(
        QStringLiteral("^\\s*(?:пациент(?:ка)?|ф\\.?\\s*и\\.?\\s*о\\.?(?:\\s*пациента)?|фио(?:\\s*пациента)?|"
                       "patient(?:\\s*name)?|name)\\s*[:\\-]?\\s*(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = label.match(line);
    if (!m.hasMatch())
        return {};
    // Only the first column after the label is kept, so what the sheet prints in the next column
    // does not become part of the name.
    QString rest = lineColumns(m.captured(1)).value(0);
    // Cuts off a following label that is parted by a mere blank. Unicode properties make \b work
    // for Cyrillic: "Петрова Ольга Пол: Ж" loses its end, while "Петрова Полина" stays whole.
    static const QRegularExpression stop(
        QStringLiteral("\\s(?:пол|возраст|дата|д\\.р|г\\.р|№|тел|sex|age|birth|dob)\\b.*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    rest.remove(stop);
    rest = rest.trimmed();
    while (rest.endsWith(QLatin1Char(',')) || rest.endsWith(QLatin1Char(';')))
        rest.chop(1);
    // A name has letters, and no more than a few words.
    if (!rest.contains(QRegularExpression(QStringLiteral("\\p{L}{2,}"))) || rest.split(QLatin1Char(' ')).size() > 5)
        return {};
    return rest;
}

// ---- headings

// The kind a heading names: "Общий анализ крови" -> ОАК.
QString kindOfTitle(const QString& lower)
{
    static const QRegularExpression urine(QStringLiteral("мочи|urinalysis|\\bоам\\b"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression biochemistry(QStringLiteral("биохим|biochem|\\bбак\\b"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression count(QStringLiteral("анализ крови|гемограмм|лейкоцитарная формула|blood count|"
                                                         "\\bоак\\b"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    // Urine and biochemistry are tested before the blood count, because "Биохимический анализ
    // крови" also contains "анализ крови". The names returned must equal the setup's kindName
    // strings, or the headings add nothing to the score in recogniseSheet.
    if (urine.match(lower).hasMatch())
        return QStringLiteral("ОАМ");
    if (biochemistry.match(lower).hasMatch())
        return QStringLiteral("БАК");
    if (count.match(lower).hasMatch())
        return QStringLiteral("ОАК");
    return {};
}

bool isColumnCaptions(const QString& lower)
{
    // One caption word anywhere in the lower-case line is enough. The answer only chooses between
    // Header and Unread for a line that gave nothing else.
    int hits = 0;
    for (const char16_t* word : {u"исследован", u"показател", u"результат", u"единиц", u"ед. изм", u"ед.изм",
                                 u"референс", u"норм", u"тест", u"test", u"result", u"unit", u"reference", u"range",
                                 u"комментари", u"флаг", u"значени", u"параметр", u"анализ"})
        hits += lower.contains(QString::fromUtf16(word)) ? 1 : 0;
    return hits >= 1;
}

} // namespace

// The pointer leads into values and holds only while that list is unchanged. recogniseSheet stores
// an indicator once, so the first match is the only one.
const RecognisedValue* SheetRecognition::valueOf(const QString& indicator) const
{
    for (const RecognisedValue& v : values)
        if (v.indicator == indicator)
            return &v;
    return nullptr;
}

// The setup's resolver and that of each other kind must be set, as they are used without a check;
// units may be null.
SheetRecognition recogniseSheet(const QString& text, const RecogniserSetup& setup)
{
    SheetRecognition result;
    // "\r\n" stands first among the alternatives so that a Windows line end counts once and the
    // line numbers stay true to the text.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    int datePriorityFound = 0;
    int thisOnly = 0;
    QHash<QString, int> otherOnly;
    QHash<QString, int> titles;
    QHash<QString, int> firstLineOf; // indicator -> line it was read from

    // Tells splitLine whether a piece of text is a name, in this kind or another. An ambiguous
    // name counts as known too.
    const auto known = [&](const QString& name) {
        if (!resolveWith(*setup.resolver, name, Hint::None).indicator.isEmpty())
            return true;
        for (const KindResolver& k : setup.otherKinds)
            if (!resolveWith(*k.resolver, name, Hint::None).indicator.isEmpty())
                return true;
        return false;
    };
    // The first kind in the setup's order that knows the name wins; an empty string means none
    // does.
    const auto otherKindOf = [&](const QString& name, Hint hint) {
        for (const KindResolver& k : setup.otherKinds)
            if (!resolveWith(*k.resolver, name, hint).indicator.isEmpty())
                return k.kindName;
        return QString();
    };

    // A name alone on its line whose value comes on the next one, as a web page's cards copy: the left entry it
    // made, and its text.
    qsizetype pendingLeft = -1;
    QString pendingText;
    // Also fits a bound or a signed number, so "< 0,5" under a lone name is joined to it, while
    // "отрицательно" is not.
    static const QRegularExpression startsWithValue(QStringLiteral("^[<>≤≥]?\\s*[+\\-−]?\\d"));

    for (int index = 0; index < lines.size(); ++index) {
        QString raw = lines[index];
        QString plain = textnorm::plainBlanks(raw).trimmed();
        // Rules and rows of dashes vanish without an entry. As they skip the reset of pendingLeft,
        // a name still finds its value across blank lines.
        if (plain.isEmpty() || !plain.contains(QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]"))))
            continue;
        int lineNumber = index + 1;
        // Joined unless the line reads whole by itself ("1. Эритроциты 4,5" after a name alone).
        if (pendingLeft >= 0 && pendingLeft == result.left.size() - 1 && startsWithValue.match(plain).hasMatch() &&
            !dateIn(plain).isValid() && !known(splitLine(plain, known).name)) {
            lineNumber = result.left[pendingLeft].line;
            raw = result.left[pendingLeft].text + QLatin1Char('\n') + raw;
            plain = pendingText + QLatin1Char('\t') + plain;
            result.left.removeAt(pendingLeft);
        }
        // A name waits for the next line with text and no longer; only the NoValue case below sets
        // this again.
        pendingLeft = -1;
        const QString lower = plain.toLower();
        // Captures lineNumber and raw by reference after any joining, so an entry for a joined
        // pair shows the name's line and both texts.
        const auto leave = [&](Reason reason, const QString& indicator = {}, const QString& detail = {}) {
            result.left.append({lineNumber, raw, reason, indicator, detail});
        };

        const QString person = personIn(plain);
        if (!person.isEmpty()) {
            // The first name found stays; later lines with a name are only set aside. A date on
            // such a line is not looked at.
            if (result.person.isEmpty())
                result.person = person;
            leave(Reason::SheetPerson);
            continue;
        }
        // Dates are dealt with before splitLine, so that their digits are not taken for an
        // indicator's value.
        const QDate date = dateIn(plain);
        if (date.isValid()) {
            if (isBirthDateLine(lower)) {
                leave(Reason::SheetPerson);
                continue;
            }
            const int priority = datePriority(lower);
            // "Дата выдачи 12.03.2024" ranks 2 and gives way to a later "Дата взятия 10.03.2024",
            // which ranks 4. Among equal ranks the earlier line stays.
            if (priority > datePriorityFound) {
                datePriorityFound = priority;
                result.date = date;
                result.dateLine = raw;
            }
            leave(Reason::SheetDate);
            continue;
        }

        const LineParts parts = splitLine(plain, known);
        if (!parts.hasValue) {
            const Resolution here = resolveWith(*setup.resolver, parts.name, Hint::None);
            if (!here.indicator.isEmpty()) {
                leave(Reason::NoValue, here.indicator);
                // Only a name that fills its line waits for a value. Where words follow a known
                // name, as below, those words are the result and nothing is awaited.
                pendingLeft = result.left.size() - 1;
                pendingText = plain;
                continue;
            }
            // A known name followed by words ("Белок отрицательно"): the longest known start.
            const QStringList words = parts.name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QString found;
            for (qsizetype n = words.size() - 1; n > 0 && found.isEmpty(); --n)
                found = resolveWith(*setup.resolver, words.mid(0, n).join(QLatin1Char(' ')), Hint::None).indicator;
            if (!found.isEmpty()) {
                leave(Reason::NoValue, found);
                continue;
            }
            const QString title = kindOfTitle(lower);
            // Longer lines that mention an analysis are running text and must not count towards
            // the sheet's kind.
            if (!title.isEmpty() && words.size() <= 8) {
                ++titles[title];
                leave(Reason::Header, {}, title);
                continue;
            }
            leave(isColumnCaptions(lower) ? Reason::Header : Reason::Unread);
            continue;
        }

        const Hint hint = unitHint(parts.unit);
        const Resolution here = resolveWith(*setup.resolver, parts.name, hint);
        // Looked up even when this kind knows the name, since only lines that fit a single kind
        // may weigh in the score at the end.
        const QString other = otherKindOf(parts.name, hint);
        if (here.indicator.isEmpty()) {
            if (!other.isEmpty()) {
                ++otherOnly[other];
                leave(Reason::OtherKind, {}, other);
                continue;
            }
            // A known name whose value is no number ("Лейкоциты 1-2 в п/зр 0 - 5"): said as such.
            const QStringList words = plain.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QString found;
            // Tries the beginning of the whole line, from six words down to one. In the example
            // above there are seven words, so it starts at six and reaches "Лейкоциты" at n = 1.
            for (qsizetype n = std::min<qsizetype>(words.size() - 1, 6); n > 0 && found.isEmpty(); --n)
                found = resolveWith(*setup.resolver, words.mid(0, n).join(QLatin1Char(' ')), Hint::None).indicator;
            if (!found.isEmpty())
                leave(Reason::NoValue, found);
            else
                leave(Reason::UnknownIndicator);
            continue;
        }
        // Counted before the checks below: a line may be too doubtful to give a value and still
        // show which kind of sheet it belongs to.
        if (other.isEmpty())
            ++thisOnly;
        // From here the checks run from name to value to unit, and the first that fails gives the
        // reason. None of them marks the indicator as read, so a later clear line can still fill
        // it.
        if (here.ambiguous) {
            leave(Reason::Ambiguous, here.indicator);
            continue;
        }
        if (!parts.secondValue.isEmpty()) {
            leave(Reason::TwoValues, here.indicator, parts.secondValue);
            continue;
        }
        if (!parts.comparator.isEmpty()) {
            leave(Reason::Bound, here.indicator, parts.valueText);
            continue;
        }
        const UnitReading unit = setup.units ? setup.units->read(here.indicator, parts.unit) : UnitReading{};
        if (unit.state == UnitReading::State::Unknown) {
            // The detail packs the printed unit and the indicator's own one with a line break
            // between; reasonText takes them apart again and relies on this order.
            leave(Reason::UnknownUnit, here.indicator, parts.unit + QLatin1Char('\n') + unit.ownUnit);
            continue;
        }
        // The first accepted value stays, and the detail carries its line number for the reason's
        // text.
        if (const auto it = firstLineOf.constFind(here.indicator); it != firstLineOf.cend()) {
            leave(Reason::Repeated, here.indicator, QString::number(*it));
            continue;
        }
        firstLineOf.insert(here.indicator, lineNumber);
        RecognisedValue v;
        v.line = lineNumber;
        v.text = raw;
        v.indicator = here.indicator;
        v.printedName = parts.name;
        v.valueText = parts.valueText;
        v.printedValue = parts.value;
        v.converted = unit.state == UnitReading::State::Converted;
        // A printed 5.5 with a factor of 0.0555 gives 0.30525, kept as 0.305 after the rounding
        // below. An unconverted value is stored exactly as read.
        v.value = v.converted ? parts.value * unit.factor : parts.value;
        if (v.converted) // to the precision a laboratory prints
            v.value = std::round(v.value * 1000.0) / 1000.0;
        v.unit = parts.unit;
        v.ownUnit = unit.ownUnit;
        v.range = parts.range;
        v.flag = parts.flag;
        result.values.append(v);
    }

    // Which kind the sheet is: its lines that fit one kind alone, and its headings, each heading as three lines.
    const int thisScore = thisOnly + 3 * titles.value(setup.kindName);
    int bestScore = thisScore;
    for (const KindResolver& k : setup.otherKinds) {
        const int score = otherOnly.value(k.kindName) + 3 * titles.value(k.kindName);
        // A tie stays with the kind asked for, and a heading alone is not enough: at least one
        // line must belong to the other kind. The values already read are kept either way.
        if (score > bestScore && otherOnly.value(k.kindName) > 0) {
            bestScore = score;
            result.otherKind = k.kindName;
        }
    }
    return result;
}

QString reasonText(const LeftLine& line)
{
    switch (line.reason) {
    case Reason::Header:
        return line.detail.isEmpty() ? QStringLiteral("заголовок")
                                     : QStringLiteral("заголовок («%1»)").arg(line.detail);
    case Reason::SheetDate:
        return QStringLiteral("строка с датой");
    case Reason::SheetPerson:
        return QStringLiteral("данные пациента");
    case Reason::NoValue:
        return QStringLiteral("«%1»: нет числового значения").arg(line.indicator);
    case Reason::Bound:
        return QStringLiteral("«%1»: «%2» — граница, а не число; не вписано, впишите сами при необходимости")
            .arg(line.indicator, line.detail);
    case Reason::UnknownIndicator:
        return QStringLiteral("показатель не найден");
    case Reason::TwoValues:
        return QStringLiteral("«%1»: в строке два значения (второе — %2); не вписано").arg(line.indicator, line.detail);
    case Reason::UnknownUnit: {
        // The part before the line break is the printed unit, the rest the indicator's own. An
        // empty rest means there is no own unit to name, hence the shorter wording.
        const QString unit = line.detail.section(QLatin1Char('\n'), 0, 0);
        const QString own = line.detail.section(QLatin1Char('\n'), 1);
        return own.isEmpty() ? QStringLiteral("«%1»: неизвестная единица «%2»; не вписано").arg(line.indicator, unit)
                             : QStringLiteral("«%1»: единица «%2» не подходит (показатель хранится в «%3»); не вписано")
                                   .arg(line.indicator, unit, own);
    }
    case Reason::OtherKind:
        return QStringLiteral("показатель анализа «%1»").arg(line.detail);
    case Reason::Ambiguous:
        return QStringLiteral("неясно, проценты это или абсолютное число; не вписано");
    case Reason::Repeated:
        return QStringLiteral("«%1» уже прочитан из строки %2; не вписано").arg(line.indicator, line.detail);
    case Reason::Unread:
        break;
    }
    return QStringLiteral("не распознано");
}

QString matchPerson(const QString& sheetPerson, const QStringList& persons)
{
    // An empty key on either side settles nothing: it ends the search here, and a listed person
    // without words is skipped below.
    const QStringList sheetWords = textnorm::nameKey(sheetPerson).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (sheetWords.isEmpty())
        return {};
    QString found;
    for (const QString& person : persons) {
        const QStringList words = textnorm::nameKey(person).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        // Goes over the listed name's words only, so a patronymic printed on the sheet but missing
        // from the list does no harm.
        bool all = true;
        bool fullWord = false;
        for (const QString& w : words) {
            if (sheetWords.contains(w)) {
                fullWord = true;
                continue;
            }
            // An initial is a one-letter word on the sheet: "о" stands for "ольга". It never sets
            // fullWord, so initials alone cannot pick a person.
            bool initial = false;
            for (const QString& s : sheetWords)
                initial = initial || (s.size() == 1 && w.startsWith(s));
            all = all && initial;
        }
        if (!all || !fullWord)
            continue;
        // Two different people who fit give no answer rather than a guess; the same name listed
        // twice is no conflict.
        if (!found.isEmpty() && found != person)
            return {};
        found = person;
    }
    return found;
}

QString decodeSheetText(const QByteArray& bytes)
{
    // The mark is tested first, as it settles both the encoding and the byte order; its two bytes
    // are dropped before decoding.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QString(utf16(bytes.mid(2)));
    }
    // Stateless makes a sequence cut off at the end count as an error, so text in another encoding
    // is not accepted as UTF-8 because of its last bytes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Assigning to a QString carries out the decoding, so hasError has an answer only after this
    // line.
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    // Whether this encoding is available depends on how Qt was built. Without it, Latin-1 below
    // still keeps digits and Latin letters, though not the Cyrillic ones.
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid())
        return cp1251(bytes);
    return QString::fromLatin1(bytes);
}

QString formText(double value)
{
    QLocale russian(QLocale::Russian, QLocale::Russia);
    // Without this, thousands would be parted by a blank: 1200 must read "1200".
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    // Twelve significant digits hide binary noise, so 0.1 + 0.2 shows as "0,3", and 'g' drops
    // trailing zeros. Very large or very small numbers turn to exponent form.
    return russian.toString(value, 'g', 12);
}

} // namespace velentor::labsheet
