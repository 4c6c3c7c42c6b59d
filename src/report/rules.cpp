/*
 * Decides what the report's summary says about values, names, reminders and charts. The functions
 * keep no state and take today's date as an argument, so the same input gives the same answer.
 * Names are compared as lists of folded words, and the chart choice works on indexes, leaving the
 * caller's candidates where they are.
 */
#include "rules.h"

#include "store/dayserial.h"
#include "store/schema.h"
#include "store/textformat.h"

#include <algorithm>

namespace velentor::report {

Movement movement(Judged latest, std::optional<Judged> previous, std::optional<Judged> yearAgo)
{
    if (!latest.judged)
        return Movement::None;
    // Both can become true when the two earlier values differ; the latest value then decides. In
    // range now, in range before and out a year ago gives BackInRange.
    bool wasIn = false, wasOut = false;
    for (const std::optional<Judged>& earlier : {previous, yearAgo}) {
        if (!earlier || !earlier->judged)
            continue;
        wasIn = wasIn || !earlier->out;
        wasOut = wasOut || earlier->out;
    }
    if (latest.out && wasIn)
        return Movement::MovedOut;
    if (!latest.out && wasOut)
        return Movement::BackInRange;
    return Movement::None;
}

int staleYears(const QDate& date, const QDate& today)
{
    // A date exactly one year back still counts as current.
    if (!date.isValid() || !today.isValid() || date >= today.addYears(-1))
        return 0;
    // The difference of calendar years is one too many until the anniversary has passed: from 10
    // September 2020 to 1 March 2024 it is 4, but 10 September 2024 is still ahead, so the result
    // is 3.
    int years = today.year() - date.year();
    if (date.addYears(years) > today)
        --years;
    return std::max(years, 1);
}

QString yearsText(int years)
{
    return QStringLiteral("%1 %2").arg(years).arg(
        store::textformat::plural(years, QStringLiteral("год"), QStringLiteral("года"), QStringLiteral("лет")));
}

QString ageText(int years)
{
    return years > 0 ? yearsText(years) + QStringLiteral(" назад") : QString();
}

namespace {

// The words of a text, folded for comparison: letter case ignored, «ё» as «е».
QStringList words(const QString& text)
{
    // Anything but a letter, digit or combining mark ends a word, so a hyphenated name becomes two
    // words and matches the same name written with a space.
    QStringList out;
    QString word;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c.isMark()) {
            word += c;
        } else if (!word.isEmpty()) {
            out << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        out << word;
    // Case folding comes first, so that «Ё» is already «ё» when the single replacement runs.
    for (QString& w : out)
        w = w.toCaseFolded().replace(QChar(0x0451), QChar(0x0435)); // ё → е
    return out;
}

bool occursAt(const QStringList& text, qsizetype at, const QStringList& name)
{
    // The length test keeps the loop inside the text; an empty name occurs nowhere.
    if (name.isEmpty() || at + name.size() > text.size())
        return false;
    for (qsizetype k = 0; k < name.size(); ++k)
        if (text.at(at + k) != name.at(k))
            return false;
    return true;
}

} // namespace

bool namesPerson(const QString& text, const QString& person, const QStringList& family)
{
    const QStringList name = words(person);
    if (name.isEmpty())
        return false;
    const QStringList textWords = words(text);
    // The longer names of the family that contain the person's name: an occurrence inside one of them is theirs.
    std::vector<std::pair<QStringList, qsizetype>> longer; // words, where the person's name starts within them
    for (const QString& other : family) {
        const QStringList o = words(other);
        // A name with no more words than the person's cannot be a longer one; this also skips the
        // person's own entry in the family.
        if (o.size() <= name.size())
            continue;
        for (qsizetype k = 0; k + name.size() <= o.size(); ++k)
            if (occursAt(o, k, name))
                longer.push_back({o, k});
    }
    for (qsizetype at = 0; at < textWords.size(); ++at) {
        if (!occursAt(textWords, at, name))
            continue;
        // Steps back to where the longer name would begin and checks it there. For «Анна» with
        // «Анна Петровна» in the family, the text «Анна Петровна и Анна» is rejected at word 0 but
        // accepted at word 3. The first comparison prevents a negative start.
        const bool insideLonger = std::any_of(longer.begin(), longer.end(), [&](const auto& l) {
            return at >= l.second && occursAt(textWords, at - l.second, l.first);
        });
        if (!insideLonger)
            return true;
    }
    return false;
}

bool reminderListed(double dateSerial, const QString& mark, const QDate& today)
{
    if (!mark.trimmed().isEmpty() || !store::dayserial::isValid(dateSerial))
        return false;
    // Both sides go through wholeDay, so the time of day does not matter: on 15 May a reminder of
    // 15 April is listed, one of 14 April is not.
    return store::dayserial::wholeDay(dateSerial) >=
           store::dayserial::wholeDay(store::dayserial::fromDate(today.addMonths(-1)));
}

ChartChoice chooseCharts(const std::vector<ChartCandidate>& candidates, int limit)
{
    ChartChoice choice;
    std::vector<std::size_t> wanted;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ChartCandidate& c = candidates[i];
        if (!c.outNow && !c.asked)
            continue;
        // An indicator with too few points is reported back only if it was asked for; one that is
        // merely out of range is dropped without a trace.
        if (c.points >= kMinChartPoints)
            wanted.push_back(i);
        else if (c.asked)
            choice.tooFew.push_back(i);
    }
    const auto moreRecent = [&](std::size_t a, std::size_t b) {
        return candidates[a].lastOutDate > candidates[b].lastOutDate;
    };
    // Asked-for charts are never crowded out; the others queue by how recently they were out of range.
    std::stable_sort(wanted.begin(), wanted.end(), [&](std::size_t a, std::size_t b) {
        // This order decides who stays within the limit; the stable sort leaves equal dates in
        // candidate order.
        if (candidates[a].asked != candidates[b].asked)
            return candidates[a].asked;
        return moreRecent(a, b);
    });
    // A negative limit is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const std::size_t kept = std::min(wanted.size(), static_cast<std::size_t>(std::max(0, limit)));
    choice.charted.assign(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(kept));
    choice.overLimit.assign(wanted.begin() + static_cast<std::ptrdiff_t>(kept), wanted.end());
    std::sort(choice.overLimit.begin(), choice.overLimit.end());
    // The kept charts are sorted again by date alone, ties by index, so asked-for ones lose their
    // lead. If candidate 0 was last out on day 100 and candidate 1, asked for, on day 50, the
    // first sort gives 1, 0 and this one 0, 1; with a limit of 1 only candidate 1 is charted.
    std::stable_sort(choice.charted.begin(), choice.charted.end(),
                     [&](std::size_t a, std::size_t b) { return moreRecent(a, b) || (!moreRecent(b, a) && a < b); });
    return choice;
}

QString tScoreSite(const QString& column)
{
    if (!store::schema::isTScoreColumn(column))
        return {};
    QString site = column;
    site.chop(QStringLiteral("_Тпоказатель").size());
    // Both endings are three characters long; a column with neither keeps its whole remaining name
    // as the site.
    if (site.endsWith(QStringLiteral("_YA")) || site.endsWith(QStringLiteral("_AM")))
        site.chop(3);
    return site;
}

QString tScoreSiteText(const QString& site)
{
    QString text = site;
    // The prefix goes first, while its underscore is still there to match; the 5 is its length.
    if (text.startsWith(QStringLiteral("Позв_")))
        text = QStringLiteral("Позвоночник ") + text.mid(5);
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString tScorePopulation(const QString& column)
{
    // The marker needs an underscore on both sides, so it is looked for in the full column name,
    // not in the result of tScoreSite, which has it cut off.
    if (column.contains(QStringLiteral("_AM_")))
        return QStringLiteral("AM");
    if (column.contains(QStringLiteral("_YA_")))
        return QStringLiteral("YA");
    return {};
}

} // namespace velentor::report
