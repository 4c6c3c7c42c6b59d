// velentor-db report and export: the report for the doctor and every table in open formats, without a window.
#include "commands.h"

#include "export/exporterror.h"
#include "export/report.h"
#include "export/reportpdf.h"
#include "export/tableexport.h"

#include "store/connection.h"
#include "store/storeerror.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <functional>

namespace velentor::tools {

namespace {

// dd.MM.yyyy or ISO yyyy-MM-dd; invalid otherwise.
QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

int usageError(const QString& message, const QString& usage)
{
    printErr(message + QStringLiteral("\n\n") + usage);
    return kExitUsage;
}

// Opens an existing database with its password and runs work on it; a failure is said on stderr.
int onDatabase(const QString& file, const std::function<void(store::Connection&)>& work)
{
    const auto password = passwordOfExisting(file);
    if (!password)
        return kExitFailure;
    try {
        store::Connection connection;
        connection.open(file, *password);
        work(connection);
    } catch (const exports::ExportError& e) {
        printErr(e.message());
        return kExitFailure;
    } catch (const store::StoreError& e) {
        printErr(QStringLiteral("Не удалось прочитать базу данных «%1»: %2").arg(file, e.message()));
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace

int commandReport(const QStringList& args, const QString& usage)
{
    if (args.isEmpty() || args.at(0).startsWith(QLatin1String("-")))
        return usageError(QStringLiteral("Не указан файл базы данных."), usage);
    const QString file = args.at(0);
    exports::ReportRequest request;
    QString out, fromText, toText;
    bool havePerson = false;
    request.sections = exports::allReportSections();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (i + 1 >= args.size())
            return usageError(QStringLiteral("После «%1» нужно значение.").arg(a), usage);
        const QString value = args.at(++i);
        if (a == QLatin1String("--person")) {
            request.person = value;
            havePerson = true;
        } else if (a == QLatin1String("--from")) {
            fromText = value;
        } else if (a == QLatin1String("--to")) {
            toText = value;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            out = value;
        } else if (a == QLatin1String("--chart")) {
            request.extraCharts << value;
        } else if (a == QLatin1String("--kinds")) {
            request.sections.clear();
            for (const QString& key : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                exports::ReportSection s{};
                if (!exports::reportSectionFromKey(key, &s))
                    return usageError(QStringLiteral("Неизвестный раздел «%1».").arg(key.trimmed()), usage);
                if (!request.sections.contains(s))
                    request.sections << s;
            }
            if (request.sections.isEmpty())
                return usageError(QStringLiteral("Список разделов пуст."), usage);
        } else {
            return usageError(QStringLiteral("Неизвестный параметр «%1».").arg(a), usage);
        }
    }
    if (!havePerson || request.person.isEmpty())
        return usageError(QStringLiteral("Не указано имя: --person ИМЯ."), usage);
    if (out.isEmpty())
        return usageError(QStringLiteral("Не указан файл отчёта: -o ОТЧЁТ.pdf."), usage);
    for (const auto& [text, target] : {std::pair{&fromText, &request.from}, std::pair{&toText, &request.to}}) {
        if (text->isEmpty())
            continue;
        *target = parseDate(*text);
        if (!target->isValid())
            return usageError(QStringLiteral("«%1» — не дата (дд.мм.гггг или гггг-мм-дд).").arg(*text), usage);
    }
    const int status = onDatabase(file, [&](store::Connection& connection) {
        if (!request.to.isValid())
            request.to = QDate::currentDate();
        // From the person's earliest record; with none (or none before the to-date) the period is the to-day.
        if (!request.from.isValid()) {
            const QDate earliest = exports::earliestReportDate(connection, request.person, request.sections);
            request.from = earliest.isValid() && earliest <= request.to ? earliest : request.to;
        }
        exports::writeReport(connection, request, out);
    });
    if (status == kExitOk)
        printOut(QStringLiteral("Отчёт записан: %1").arg(out));
    return status;
}

int commandExport(const QString& file, const QString& folder)
{
    if (!QFileInfo(folder).isDir()) {
        printErr(QStringLiteral("Папки «%1» нет.").arg(folder));
        return kExitFailure;
    }
    return onDatabase(file, [&](store::Connection& connection) {
        for (const QString& path : exports::exportAllTables(connection, folder))
            printOut(QStringLiteral("Записано: %1").arg(QDir::toNativeSeparators(path)));
    });
}

} // namespace velentor::tools
