#include "accessimport.h"

#include "accessfile.h"

#include "dbfile/dbfile.h"
#include "export/exporterror.h"
#include "export/pendingfile.h"
#include "store/connection.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "store/standardschema.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace velentor::access {

using store::Connection;
using store::StoreError;

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString sqlType(const Column& column, bool key)
{
    if (key)
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    // The program shows a column named Дата as dates; a day serial kept in a number column is one.
    const bool number = column.type == ColumnType::Double || column.type == ColumnType::Single ||
                        column.type == ColumnType::Long || column.type == ColumnType::Integer;
    if (column.name == QLatin1String("Дата") && number)
        return QStringLiteral("DATETIME");
    switch (column.type) {
    case ColumnType::DateTime:
        return QStringLiteral("DATETIME");
    case ColumnType::Bool:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Complex:
        return QStringLiteral("INTEGER");
    case ColumnType::Money:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Decimal:
        return QStringLiteral("REAL");
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Guid:
        return QStringLiteral("TEXT");
    case ColumnType::Ole:
    case ColumnType::Binary:
    case ColumnType::Unknown:
        break;
    }
    return QStringLiteral("BLOB");
}

// The first column is the key when it is an AutoNumber: the new table keeps its values as rowids.
bool hasKey(const Table& table)
{
    return !table.columns.isEmpty() && table.columns.first().autoNumber;
}

// The columns from which a table of the schema holds indicators (analysis and reference tables); -1 otherwise.
int firstIndicatorColumn(const QString& table)
{
    if (store::standardschema::analysisTables().contains(table))
        return store::schema::kFirstIndicatorColumn;
    if (store::standardschema::referenceTables().contains(table))
        return 2;
    return -1;
}

bool looksNumeric(const QString& text)
{
    for (QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

class Importer
{
public:
    Importer(AccessFile& source, const ImportOptions& options, ImportReport& report)
        : m_source(source), m_options(options), m_report(report)
    {
        m_total = rowsToImport(source);
        m_step = std::max<qint64>(1, m_total / 200);
    }

    void run(Connection& connection)
    {
        connection.exec(QStringLiteral("PRAGMA cache_size=-16384"));
        connection.beginTransaction();
        QStringList present;
        for (const Table& table : m_source.tables()) {
            if (table.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
                m_report.leftOut << QStringLiteral("«%1»: имя таблицы зарезервировано базой данных").arg(table.name);
                continue;
            }
            present << table.name;
            copyTable(connection, table);
        }
        for (const QString& required : store::standardschema::tableNames()) {
            bool found = false;
            for (const QString& name : present)
                found = found || name.compare(required, Qt::CaseInsensitive) == 0;
            if (found)
                continue;
            connection.exec(store::standardschema::createTableSql(required));
            TableReport created;
            created.name = required;
            created.created = true;
            created.notes << QStringLiteral(
                "таблицы не было в файле Access: создана пустая, со стандартными колонками");
            m_report.tables << created;
        }
        connection.commit();
        if (m_options.progress && (m_done % m_step != 0 || m_done == 0))
            m_options.progress(m_done, m_total);
        verify(connection);
    }

private:
    void copyTable(Connection& connection, const Table& table)
    {
        TableReport tableReport;
        tableReport.name = table.name;
        const bool key = hasKey(table);
        QStringList definitions;
        QStringList names;
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const Column& column = table.columns.at(c);
            definitions << store::quoteIdentifier(column.name) + QLatin1Char(' ') + sqlType(column, key && c == 0);
            names << store::quoteIdentifier(column.name);
        }
        if (table.columns.isEmpty()) {
            m_report.leftOut << QStringLiteral("«%1»: в таблице нет колонок").arg(table.name);
            return;
        }
        connection.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                            .arg(store::quoteIdentifier(table.name), definitions.join(QStringLiteral(", "))));

        const int fewest = store::schema::fewestColumns(table.name);
        if (fewest > 0 && table.columns.size() < fewest)
            tableReport.notes << QStringLiteral("колонок %1, а программе нужно не меньше %2: таблица перенесена, но "
                                                "программа не сможет с ней работать, пока колонки не будут добавлены")
                                     .arg(table.columns.size())
                                     .arg(fewest);
        if (store::standardschema::analysisTables().contains(table.name)) {
            const QStringList expected = {QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Пол")};
            for (int i = 0; i < 3 && i + 1 < table.columns.size(); ++i)
                if (table.columns.at(i + 1).name != expected.at(i))
                    tableReport.notes << QStringLiteral("колонка %1 называется «%2», а программа ждёт «%3»")
                                             .arg(i + 1)
                                             .arg(table.columns.at(i + 1).name, expected.at(i));
        }
        // Indicator columns kept as Text: their values stay text exactly as typed; named so the family knows.
        QList<int> textIndicators;
        const int firstIndicator = firstIndicatorColumn(table.name);
        if (firstIndicator >= 0)
            for (int c = firstIndicator; c < table.columns.size(); ++c)
                if (table.columns.at(c).type == ColumnType::Text || table.columns.at(c).type == ColumnType::Memo)
                    textIndicators << c;
        QHash<int, qint64> numericTexts;

        store::Statement insert(connection,
                                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(store::quoteIdentifier(table.name), names.join(QLatin1Char(',')),
                                         QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        sqlite3_stmt* st = insert.handle();
        tableReport.rowsRead = m_source.readRows(table, [&](const std::vector<Value>& values) {
            for (size_t i = 0; i < values.size(); ++i) {
                const Value& v = values[i];
                const int p = static_cast<int>(i) + 1;
                switch (v.kind) {
                case Value::Kind::Null:
                    sqlite3_bind_null(st, p);
                    break;
                case Value::Kind::Integer:
                    sqlite3_bind_int64(st, p, v.integer);
                    break;
                case Value::Kind::Real:
                    sqlite3_bind_double(st, p, v.real);
                    break;
                case Value::Kind::Text:
                    sqlite3_bind_text16(st, p, v.text.utf16(), static_cast<int>(v.text.size() * 2), SQLITE_STATIC);
                    break;
                case Value::Kind::Bytes:
                    sqlite3_bind_blob(st, p, v.bytes.constData(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
                    break;
                }
            }
            if (sqlite3_step(st) != SQLITE_DONE)
                connection.throwError(QStringLiteral("Строка таблицы «%1» не записана").arg(table.name));
            sqlite3_reset(st);
            ++tableReport.rowsWritten;
            for (int c : textIndicators)
                if (values[static_cast<size_t>(c)].kind == Value::Kind::Text &&
                    looksNumeric(values[static_cast<size_t>(c)].text))
                    ++numericTexts[c];
            if (++m_done % m_step == 0 && m_options.progress)
                m_options.progress(m_done, m_total);
        });
        for (int c : textIndicators)
            tableReport.notes << QStringLiteral("колонка «%1» в файле Access текстовая: значения перенесены как текст, "
                                                "точно как введены (с цифрами: %2); на графиках и в сравнении с "
                                                "нормой они не участвуют")
                                     .arg(table.columns.at(c).name)
                                     .arg(numericTexts.value(c));
        m_report.tables << tableReport;
    }

    void verify(Connection& connection)
    {
        QStringList integrity;
        {
            store::Statement st(connection, QStringLiteral("PRAGMA integrity_check"));
            while (st.step())
                integrity << st.columnText(0);
        }
        if (integrity != QStringList{QStringLiteral("ok")})
            throw StoreError(QStringLiteral("новый файл не прошёл проверку целостности (%1)")
                                 .arg(integrity.join(QStringLiteral(", "))));
        for (const TableReport& t : m_report.tables) {
            store::Statement st(connection,
                                QStringLiteral("SELECT count(*) FROM %1").arg(store::quoteIdentifier(t.name)));
            st.step();
            if (st.columnInt(0) != t.rowsRead || t.rowsWritten != t.rowsRead)
                throw StoreError(QStringLiteral("в таблице «%1» нового файла %2 строк, а в файле Access %3")
                                     .arg(t.name)
                                     .arg(st.columnInt(0))
                                     .arg(t.rowsRead));
        }
    }

    AccessFile& m_source;
    const ImportOptions& m_options;
    ImportReport& m_report;
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_step = 1;
};

} // namespace

qint64 ImportReport::rowsWritten() const
{
    qint64 n = 0;
    for (const TableReport& t : tables)
        n += t.rowsWritten;
    return n;
}

QString ImportReport::text() const
{
    QStringList lines;
    lines << QStringLiteral("Перенос базы данных Access «%1»").arg(shown(source));
    lines << QStringLiteral("в новую базу данных Velentor «%1»").arg(shown(target));
    lines << QStringLiteral("Формат файла Access: %1; пароль базы данных: %2.")
                 .arg(formatName, sourceHadPassword ? QStringLiteral("есть") : QStringLiteral("нет"));
    lines << (encrypted ? QStringLiteral("Новый файл зашифрован паролем.")
                        : QStringLiteral("Новый файл без пароля: он не зашифрован."));
    lines << QString();
    lines << QStringLiteral("Таблицы:");
    for (const TableReport& t : tables) {
        if (t.created)
            lines << QStringLiteral("  %1: создана пустой").arg(t.name);
        else
            lines << QStringLiteral("  %1: прочитано строк %2, записано %3")
                         .arg(t.name)
                         .arg(t.rowsRead)
                         .arg(t.rowsWritten);
        for (const QString& note : t.notes)
            lines << QStringLiteral("    — ") + note;
    }
    if (!leftOut.isEmpty()) {
        lines << QString();
        lines << QStringLiteral("Не перенесено:");
        for (const QString& item : leftOut)
            lines << QStringLiteral("  ") + item;
    }
    lines << QString();
    qint64 copied = 0;
    for (const TableReport& t : tables)
        copied += t.created ? 0 : 1;
    lines << QStringLiteral("Итого: перенесено таблиц %1, строк %2.").arg(copied).arg(rowsWritten());
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

qint64 rowsToImport(const AccessFile& source)
{
    qint64 total = 0;
    for (const Table& table : source.tables())
        if (!table.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            total += table.rowCount;
    return total;
}

QString defaultReportPath(const QString& target)
{
    const QFileInfo info(target);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + QStringLiteral("-импорт.txt"));
}

ImportResult importAccess(AccessFile& source, const QString& target, const QString& password,
                          const ImportOptions& options)
{
    ImportResult result;
    ImportReport& report = result.report;
    report.source = source.path();
    report.target = target;
    report.formatName = source.header().formatName();
    report.sourceHadPassword = source.header().hasPassword;
    report.encrypted = !password.isEmpty();
    if (!source.systemTables().isEmpty())
        report.leftOut << QStringLiteral(
                              "служебные таблицы Access (%1): они принадлежат самому Access, записей семьи в "
                              "них нет")
                              .arg(source.systemTables().join(QStringLiteral(", ")));

    if (!source.linkedTables().isEmpty())
        report.leftOut << QStringLiteral("связанные таблицы (%1): их строки хранятся в другом файле, не в этом; "
                                         "перенесите тот файл отдельно")
                              .arg(source.linkedTables().join(QStringLiteral(", ")));
    std::unique_ptr<exports::PendingFile> pendingReport;
    try {
        dbfile::buildDatabase(
            target, password,
            [&](Connection& connection) {
                Importer importer(source, options, report);
                importer.run(connection);
            },
            [&]() {
                if (options.reportPath.isEmpty())
                    return;
                // Written whole before the database is placed, renamed into place after it.
                exports::removeLeftovers(options.reportPath);
                pendingReport = std::make_unique<exports::PendingFile>(options.reportPath);
                const QByteArray text = report.text().toUtf8();
                pendingReport->write(text.constData(), text.size());
            });
    } catch (const StoreError& e) {
        // A full disk is said in Russian with what to do; the engine's own words would be English.
        const QString why =
            e.cause() == store::ErrorCause::DiskFull && !e.reason().isEmpty() ? e.reason() : e.message();
        throw StoreError(QStringLiteral("База данных «%1» не создана: %2").arg(shown(target), why));
    } catch (const AccessError& e) {
        throw AccessError(QStringLiteral("База данных «%1» не создана. %2").arg(shown(target), e.message()));
    } catch (const exports::ExportError& e) {
        throw StoreError(
            QStringLiteral("База данных «%1» не создана: отчёт не записан: %2").arg(shown(target), e.message()));
    }
    if (pendingReport) {
        try {
            pendingReport->commit();
        } catch (const exports::ExportError& e) {
            result.reportProblem =
                QStringLiteral("Отчёт «%1» не записан: %2").arg(shown(options.reportPath), e.message());
        }
    }
    return result;
}

} // namespace velentor::access
