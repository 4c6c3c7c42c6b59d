/*
 * Sorts a command's arguments into positional ones and option values in one pass from left to
 * right, looking each option up in the list the command supplies. Values are filed under the long
 * name, whichever spelling was typed. The first mistake ends the pass with a message in *error;
 * the count of positional arguments is checked last.
 */
#include "options.h"

namespace velentor::tools {

namespace {

// The result points into specs, so it is valid only as long as that list lives.
const OptionSpec* findSpec(const QList<OptionSpec>& specs, const QString& given)
{
    for (const OptionSpec& s : specs)
        if (given == s.name || (!s.shortName.isEmpty() && given == s.shortName))
            return &s;
    return nullptr;
}

} // namespace

std::optional<ParsedOptions> parseOptions(const QStringList& args, const QList<OptionSpec>& specs,
                                          const QStringList& positionalNames, QString* error)
{
    ParsedOptions parsed;
    bool optionsEnded = false;
    const auto fail = [error](const QString& message) {
        *error = message;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // A lone "-" is positional, and so is everything after "--".
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            parsed.positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Only the first "=" splits, so "--person=a=b" gives the value "a=b".
        const qsizetype equals = a.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? a : a.left(equals);
        const OptionSpec* spec = findSpec(specs, name);
        if (!spec)
            return fail(QStringLiteral("Неизвестный параметр «%1».").arg(name));
        QString value;
        if (!spec->takesValue) {
            if (equals >= 0)
                return fail(QStringLiteral("Параметр «%1» пишется без значения.").arg(name));
        } else if (equals >= 0) {
            value = a.mid(equals + 1);
        } else {
            if (i + 1 >= args.size())
                return fail(QStringLiteral("После «%1» нужно значение.").arg(name));
            // The next argument is taken whatever it looks like, and ++i keeps the loop from
            // reading it again.
            value = args.at(++i);
        }
        if (spec->takesValue && value.isEmpty())
            return fail(QStringLiteral("После «%1» нужно значение, а оно пустое.").arg(name));
        if (parsed.values.contains(spec->name) && !spec->repeatable)
            return fail(QStringLiteral("Параметр «%1» указан дважды; укажите его один раз.").arg(spec->name));
        parsed.values[spec->name] << value;
    }
    // With one of two arguments given, index 1 names the missing one.
    if (parsed.positional.size() < positionalNames.size())
        return fail(QStringLiteral("Не указан аргумент %1.").arg(positionalNames.at(parsed.positional.size())));
    if (parsed.positional.size() > positionalNames.size())
        return fail(QStringLiteral("Лишний аргумент «%1».").arg(parsed.positional.at(positionalNames.size())));
    return parsed;
}

} // namespace velentor::tools
