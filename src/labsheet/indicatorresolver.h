#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Which indicator of a kind a name printed on a laboratory's sheet stands for.
namespace velentor::labsheet {

// Text -> the indicator (a column name of the kind's table) it names, or nothing. The recogniser asks it with the
// name as printed ("Гемоглобин (HGB)", "WBC", "Общий белок", "ktqrjwbns"); it tries the parts itself (the name
// without its bracket, the bracket alone), so an implementation answers for the text as given.
class IndicatorResolver
{
public:
    virtual ~IndicatorResolver() = default;
    virtual std::optional<QString> resolve(const QString& text) const = 0;
    // The kind's indicators, in the table's order.
    virtual const QStringList& indicators() const = 0;
};

// The resolver the program uses for a kind's indicators. It matches names with letter case, ё/е, blanks, '_' and
// '-' not minding, in either word order, a short list of the usual short names and synonyms of the standard
// indicators (HGB, WBC, АЛТ/ALT, ...), in either keyboard layout.
std::unique_ptr<IndicatorResolver> makeIndicatorResolver(const QStringList& indicators);

} // namespace velentor::labsheet
