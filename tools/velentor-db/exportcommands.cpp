// velentor-db report and export: the report for the doctor and every table in open formats, without a window.
#include "commands.h"
#include "options.h"

#include "export/exporterror.h"
#include "export/pendingfile.h"
#include "report/reader.h"
#include "report/reportpdf.h"
#include "export/tableexport.h"

#include "store/connection.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace velentor::tools {

namespace {

// Exactly dd.MM.yyyy or yyyy-MM-dd, as dates are read everywhere in the program; invalid otherwise.
QDate parseDate(const QString& text)
{
    // Both patterns are static, so they are compiled once and shared by later calls.
    static const QRegularExpression russian(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}$"));
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // The pattern fixes the digit count and separators, and fromString then checks the calendar:
    // 31.02.2024 passes the pattern but still comes back invalid. Callers therefore test isValid()
    // rather than expect an error from here.
    if (russian.match(text).hasMatch())
        return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (iso.match(text).hasMatch())
        return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return {};
}

// Opens an existing database with its password and runs work on it, which returns the exit code; a failure is
// said on stderr.
int onDatabase(const QString& file, const std::function<int(store::Connection&)>& work)
{
    // No password means no attempt to open the file, and nothing is printed at this point.
    const auto password = passwordOfExisting(file);
    if (!password)
        return kExitFailure;
    // The connection lives inside the try block, so it is closed before either handler prints and
    // before the caller gets the exit code. The work must not keep a reference to it. Exceptions
    // of other types pass through to the caller.
    try {
        store::Connection connection;
        connection.open(file, *password);
        return work(connection);
    } catch (const exports::ExportError& e) {
        printErr(e.message());
    } catch (const store::StoreError& e) {
        // The reason is preferred because the sentence already names the file; the full message
        // stands in when the reason is empty.
        printErr(QStringLiteral("Не удалось прочитать базу данных «%1»: %2")
                     .arg(QDir::toNativeSeparators(file), e.reason().isEmpty() ? e.message() : e.reason()));
    }
    // Reached after either handler; success and refusals leave through the return of work.
    return kExitFailure;
}

// Ties a report section to its table. The person lookup and the chart lookup both walk this list,
// so a section missing from it takes part in neither.
struct PersonTable
{
    report::ReportSection section;
    // UTF-8 bytes from the source; turn them into a QString with fromUtf8, as the users below do.
    const char* table;
};

// The sections whose rows carry a person's name.
const PersonTable kPersonTables[] = {
    {report::ReportSection::Bak, "Таб_БАК"},
    {report::ReportSection::Oak, "Таб_ОАК"},
    {report::ReportSection::Oam, "Таб_ОАМ"},
    {report::ReportSection::Densitometry, "Таб_Ден"},
    {report::ReportSection::Reminders, "Таб_Напоминания"},
};

bool hasNameColumn(const store::Connection& connection, const QString& table)
{
    // Tested first so that a database without this table simply counts as having no names in it,
    // and columns() is not asked about a missing table.
    if (!connection.hasTable(table))
        return false;
    for (const store::ColumnInfo& c : connection.columns(table))
        if (c.name == QStringLiteral("Имя"))
            return true;
    return false;
}

// The tables the person is looked for in: those of the chosen sections that carry names, or, when only name-less
// journals are chosen, every table that does.
QStringList personTables(const store::Connection& connection, const QList<report::ReportSection>& sections)
{
    // Both lists fill in one pass, in the order of kPersonTables. With Bak and a journal chosen,
    // the result is just Таб_БАК; with the journal alone, chosen stays empty and the full list is
    // returned. The same fallback applies when the chosen sections' tables are absent or have no
    // name column.
    QStringList chosen, all;
    for (const PersonTable& t : kPersonTables) {
        const QString table = QString::fromUtf8(t.table);
        if (!hasNameColumn(connection, table))
            continue;
        all << table;
        if (sections.contains(t.section))
            chosen << table;
    }
    return chosen.isEmpty() ? all : chosen;
}

// Nothing (after saying so) when the person has no row in any of the tables: a typo must not give the doctor an
// empty report.
bool personKnown(const store::Connection& connection, const QString& person, const QStringList& tables)
{
    // Names are gathered while searching, so they are at hand for the error message; a hit in a
    // later table simply drops them.
    QStringList known;
    for (const QString& table : tables) {
        // A table name cannot be a bound parameter, so it goes in as a quoted identifier, while
        // the person's name is bound and may hold quotes or other SQL characters.
        store::Statement st(
            connection, QStringLiteral("SELECT 1 FROM %1 WHERE Имя = ? LIMIT 1").arg(store::quoteIdentifier(table)));
        st.bind(1, person);
        if (st.step())
            return true;
        // DISTINCT removes repeats within one table only; the contains() check below does it
        // across tables.
        store::Statement names(connection, QStringLiteral("SELECT DISTINCT Имя FROM %1 WHERE Имя IS NOT NULL AND "
                                                          "Имя <> '' ORDER BY Имя")
                                               .arg(store::quoteIdentifier(table)));
        while (names.step())
            if (!known.contains(names.columnText(0)))
                known << names.columnText(0);
    }
    // Both values go into one arg() call, which substitutes them in a single pass: a typed name
    // containing %2 stays as typed.
    QString message = QStringLiteral("Записей о человеке «%1» нет ни в одной из выбранных таблиц (%2); отчёт не "
                                     "записан. Имя сравнивается точно, с учётом регистра букв и пробелов.")
                          .arg(person, tables.join(QStringLiteral(", ")));
    if (!known.isEmpty()) {
        // Each table came back sorted by itself, so the merged list needs sorting again.
        known.sort();
        message += QStringLiteral("\nВ этих таблицах есть: %1.").arg(known.join(QStringLiteral(", ")));
    }
    printErr(message);
    // The caller turns this into a usage exit code, before anything is written.
    return false;
}

// The column names of the asked-for charts (a blank may stand for the underscore of a column name); nothing, after
// saying which one no chosen analysis table has.
std::optional<QStringList> chartColumns(const store::Connection& connection, const QStringList& asked,
                                        const QList<report::ReportSection>& sections)
{
    // Filled from the chosen analysis tables; the map beside it exists only to tell the user which
    // table to add when a column is found outside them.
    QStringList chosenColumns;
    QMap<QString, QString> elsewhere; // column -> an analysis table not chosen that has it
    for (const PersonTable& t : kPersonTables) {
        const QString table = QString::fromUtf8(t.table);
        // Sections with names but no analyses are passed over here, as are tables this database
        // lacks.
        if (!report::isAnalysisSection(t.section) || !connection.hasTable(table))
            continue;
        for (const store::ColumnInfo& column : connection.columns(table)) {
            const QString& name = column.name;
            // These four columns are not offered as charts; asking for one ends in the "not found"
            // message below.
            if (QStringList{QStringLiteral("Код"), QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Пол")}
                    .contains(name))
                continue;
            if (sections.contains(t.section))
                chosenColumns << name;
            else if (!elsewhere.contains(name))
                elsewhere.insert(name, table);
        }
    }
    QStringList result;
    for (const QString& typed : asked) {
        // The text is trimmed and its blanks replaced: " Общий белок " becomes "Общий_белок".
        QString underscored = typed.trimmed();
        underscored.replace(QLatin1Char(' '), QLatin1Char('_'));
        // The text as typed wins over the underscored form, so a column whose own name holds a
        // blank can still be reached.
        const QString found = chosenColumns.contains(typed)         ? typed
                              : chosenColumns.contains(underscored) ? underscored
                                                                    : QString();
        if (!found.isEmpty()) {
            // "Общий белок" and "Общий_белок" lead to the same column, which must be charted once.
            if (!result.contains(found))
                result << found;
            continue;
        }
        // The inner lookup is the default of the outer one: first as typed, then underscored, and
        // empty when neither is known.
        const QString other = elsewhere.value(typed, elsewhere.value(underscored));
        if (!other.isEmpty())
            printErr(QStringLiteral("Показатель «%1» есть только в таблице %2, а она не выбрана (--kinds); отчёт не "
                                    "записан.")
                         .arg(typed, other));
        else
            printErr(QStringLiteral("Показателя «%1» нет ни в одной из выбранных таблиц анализов; отчёт не записан. "
                                    "Название сравнивается точно (пробел можно писать вместо «_»).")
                         .arg(typed));
        // The first unknown name ends the search, so later ones are not reported in the same run.
        return std::nullopt;
    }
    // With no charts asked for this is an empty list, which the caller must keep apart from
    // nullopt: the first goes on to the report, the second stops it.
    return result;
}

} // namespace

// Everything that can be judged from the arguments alone is checked before the database is opened,
// so a mistyped option costs no password. The request is completed inside the database work, where
// the person, the charts and the default period are settled.
int commandReport(const QStringList& args)
{
    // Only --chart has the last flag set, and it is read below as a list of values; the other
    // options give one value or are just tested for presence.
    const QList<OptionSpec> specs = {
        {QStringLiteral("--person"), {}, true, false},
        {QStringLiteral("--from"), {}, true, false},
        {QStringLiteral("--to"), {}, true, false},
        {QStringLiteral("--all"), {}, false, false},
        {QStringLiteral("--kinds"), {}, true, false},
        {QStringLiteral("--chart"), {}, true, true},
        {QStringLiteral("--output"), QStringLiteral("-o"), true, false},
    };
    QString error;
    const auto parsed = parseOptions(args, specs, {QStringLiteral("ФАЙЛ")}, &error);
    if (!parsed)
        return usageError(error);
    const QString file = parsed->positional.at(0);
    report::ReportRequest request;
    request.person = parsed->value(QStringLiteral("--person"));
    if (request.person.isEmpty())
        return usageError(QStringLiteral("Не указано имя: --person ИМЯ."));
    const QString out = parsed->value(QStringLiteral("--output"));
    if (out.isEmpty())
        return usageError(QStringLiteral("Не указан файл отчёта: -o ОТЧЁТ.pdf."));
    request.sections = report::allReportSections();
    // The given list replaces the default of all sections instead of adding to it.
    if (parsed->has(QStringLiteral("--kinds"))) {
        request.sections.clear();
        // Empty parts are skipped, so a stray comma does no harm; a value of commas alone leaves
        // no section and is refused after the loop.
        for (const QString& key :
             parsed->value(QStringLiteral("--kinds")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            report::ReportSection s{};
            if (!report::reportSectionFromKey(key, &s))
                return usageError(QStringLiteral("Неизвестный раздел «%1».").arg(key.trimmed()));
            // A repeated key is kept once, at its first place.
            if (!request.sections.contains(s))
                request.sections << s;
        }
        if (request.sections.isEmpty())
            return usageError(QStringLiteral("Список разделов пуст."));
    }
    const bool wholeHistory = parsed->has(QStringLiteral("--all"));
    if (wholeHistory && (parsed->has(QStringLiteral("--from")) || parsed->has(QStringLiteral("--to"))))
        return usageError(QStringLiteral("--all (вся история) не сочетается с --from и --to."));
    // Each option is paired with a pointer into the request, so one loop parses and stores both
    // ends. An option not given leaves its date invalid, which is the sign used further down to
    // fill in the default.
    for (const auto& [option, target] :
         {std::pair{QStringLiteral("--from"), &request.from}, std::pair{QStringLiteral("--to"), &request.to}}) {
        if (!parsed->has(option))
            continue;
        const QString text = parsed->value(option);
        *target = parseDate(text);
        if (!target->isValid())
            return usageError(QStringLiteral("«%1» — не дата (дд.мм.гггг или гггг-мм-дд).").arg(text));
    }
    // The lambda holds references to locals of this function and changes the request; that works
    // because onDatabase runs it before returning.
    const int status = onDatabase(file, [&](store::Connection& connection) {
        // Person and charts are checked before the output folder is touched, so a refused request
        // removes no files there.
        if (!personKnown(connection, request.person, personTables(connection, request.sections)))
            return kExitUsage;
        const auto charts = chartColumns(connection, parsed->values.value(QStringLiteral("--chart")), request.sections);
        if (!charts)
            return kExitUsage;
        request.extraCharts = *charts;
        // Reports and exports killed part-way left hidden partial files there; they go first.
        exports::removeLeftoversIn(QFileInfo(out).absolutePath());
        // Read once, so that both ends of the period rest on the same day even if midnight passes.
        const QDate today = QDate::currentDate();
        if (wholeHistory) {
            // From the person's earliest record; with none before today the period is today.
            request.to = today;
            const QDate earliest = report::earliestReportDate(connection, request.person, request.sections);
            // A record dated after today would put the start behind the end, so it is treated like
            // having no record: the period is then today alone.
            request.from = earliest.isValid() && earliest <= request.to ? earliest : request.to;
        } else {
            // By default the last two years: what a doctor reads first.
            if (!request.to.isValid())
                request.to = today;
            if (!request.from.isValid())
                request.from = request.to.addYears(-2);
        }
        report::writeReport(connection, request, out);
        return kExitOk;
    });
    // Printed only after the work has succeeded and the connection is closed; the failure paths
    // have their own messages.
    if (status == kExitOk)
        printOut(QStringLiteral("Отчёт записан: %1").arg(QDir::toNativeSeparators(out)));
    return status;
}

// Writes the tables into an existing folder. Name clashes are collected for the whole set first,
// so a refusal leaves the folder as it was instead of half exported.
int commandExport(const QStringList& args)
{
    QString error;
    const auto parsed = parseOptions(args, {{QStringLiteral("--replace"), {}, false, false}},
                                     {QStringLiteral("ФАЙЛ"), QStringLiteral("ПАПКА")}, &error);
    if (!parsed)
        return usageError(error);
    const QString file = parsed->positional.at(0);
    const QString folder = parsed->positional.at(1);
    const bool replace = parsed->has(QStringLiteral("--replace"));
    // The folder is not created, and it is checked before the database is opened.
    if (!QFileInfo(folder).isDir()) {
        printErr(QStringLiteral("Папки «%1» нет.").arg(QDir::toNativeSeparators(folder)));
        return kExitFailure;
    }
    return onDatabase(file, [&](store::Connection& connection) {
        // A family's own files of the same name are never replaced without being asked.
        QStringList present;
        for (const QString& name : exports::exportFileNames(connection.tableNames())) {
            const QFileInfo target(QDir(folder).filePath(name));
            // exists() follows a link and says no when its target is gone, so a dangling link has
            // to be caught by isSymLink().
            if (target.exists() || target.isSymLink())
                present << QDir::toNativeSeparators(target.filePath());
        }
        // With --replace the list is still needed: it decides the wording for each file after the
        // export.
        if (!present.isEmpty() && !replace) {
            printErr(
                QStringLiteral("В папке «%1» уже есть файлы с теми же именами:\n  %2\nНичего не записано. Выберите "
                               "другую папку или добавьте --replace, чтобы заменить эти файлы.")
                    .arg(QDir::toNativeSeparators(folder), present.join(QStringLiteral("\n  "))));
            return kExitFailure;
        }
        // Comes after the clash check, so a refused export does not clean the folder either.
        exports::removeLeftoversIn(folder);
        for (const QString& path : exports::exportAllTables(connection, folder)) {
            const QString shown = QDir::toNativeSeparators(path);
            // Paths are compared as text in native separators, the form in which they were put
            // into the list.
            printOut(present.contains(shown) ? QStringLiteral("Заменено: %1").arg(shown)
                                             : QStringLiteral("Записано: %1").arg(shown));
        }
        return kExitOk;
    });
}

} // namespace velentor::tools
