#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

// The rules of the report's summary, as plain functions of plain values: what counts as out of range now, moved
// out or back, how old a value is, which journal entries are about the person, which reminders are still to do and
// which indicators get a chart.
namespace velentor::report {

// A value as the comparisons see it. `judged`: a reference applied to it (a known sex and bounds, or a T-score);
// `out`: it lay outside that reference.
struct Judged
{
    bool judged = false;
    bool out = false;
};

enum class Movement { None, MovedOut, BackInRange };

// The latest value against the one before it and against the latest of a year earlier: out of range now after
// being in range at either of them is MovedOut; in range now after being out at either is BackInRange. A value no
// reference judged compares with nothing.
Movement movement(Judged latest, std::optional<Judged> previous, std::optional<Judged> yearAgo);

// The whole years by which date lies before today when it is more than a year before it; 0 for a current value
// (dated within the last year, or later).
int staleYears(const QDate& date, const QDate& today);
// «1 год», «3 года», «5 лет», «11 лет», «21 год», «112 лет».
QString yearsText(int years);
// «3 года назад»; empty for 0.
QString ageText(int years);

// Whether a journal text names the person: the name occurs as whole words (letter case ignored, «ё» read as «е»),
// and not only as part of a longer name of the family («Анна» inside «Анна Петровна» names Анна Петровна alone).
// family: every name of the database; the person need not be among them.
bool namesPerson(const QString& text, const QString& person, const QStringList& family);

// A reminder is listed while it is not done (its mark empty or blank) and is dated a month before today or later.
bool reminderListed(double dateSerial, const QString& mark, const QDate& today);

// What decides an indicator's chart.
struct ChartCandidate
{
    int points = 0;         // values within the period
    bool outNow = false;    // out of range at its latest value
    bool asked = false;     // asked for in the dialog or on the command line
    double lastOutDate = 0; // day serial of its latest out-of-range value in the period; 0 when none
};

inline constexpr int kMinChartPoints = 3;
inline constexpr int kMaxCharts = 12;

struct ChartChoice
{
    std::vector<std::size_t> charted;   // indexes into the candidates, most recently out of range first
    std::vector<std::size_t> tooFew;    // asked for, but with fewer than kMinChartPoints values
    std::vector<std::size_t> overLimit; // would be charted, but the report already has its limit
};

// Charts go to indicators with at least kMinChartPoints values in the period that are out of range at their latest
// value or asked for; at most limit of them, the asked-for ones first, then the most recently out of range.
ChartChoice chooseCharts(const std::vector<ChartCandidate>& candidates, int limit = kMaxCharts);

// The measurement site of a densitometry T-score column, the part before its reference population:
// «Позв_L1_YA_Тпоказатель» → «Позв_L1»; empty for any other column.
QString tScoreSite(const QString& column);
// A site as the reader sees it: «Позвоночник L1», «Позвоночник L1-L4», «Шейка бедра левая».
QString tScoreSiteText(const QString& site);
// The column's reference population: «YA» (young adults) or «AM» (age-matched).
QString tScorePopulation(const QString& column);

} // namespace velentor::report
