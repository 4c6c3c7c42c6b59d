#pragma once

// The one option parser of velentor-db's commands: each command lists the options it takes, and gets its
// positional arguments and option values back, or a Russian message saying what is wrong with the call.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velentor::tools {

struct OptionSpec
{
    QString name;            // "--person"
    QString shortName;       // "-o", or empty
    bool takesValue = true;  // false: a flag such as "--all"
    bool repeatable = false; // true: every value is kept ("--chart")
};

struct ParsedOptions
{
    QStringList positional;
    QMap<QString, QStringList> values; // by OptionSpec::name; a flag given has one empty value
    bool has(const QString& name) const { return values.contains(name); }
    QString value(const QString& name) const { return values.value(name).value(0); }
};

// Reads "--opt VALUE", "--opt=VALUE", "-o VALUE" and "-o=VALUE" and flags; "--" ends the options. An unknown
// option, a missing value, a value given to a flag and an option given twice (unless repeatable) are errors, as
// are a count of positional arguments other than positionalNames has (how the usage calls them, e.g. {"ФАЙЛ",
// "ПАПКА"}).
std::optional<ParsedOptions> parseOptions(const QStringList& args, const QList<OptionSpec>& specs,
                                          const QStringList& positionalNames, QString* error);

} // namespace velentor::tools
