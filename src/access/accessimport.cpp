#include "accessimport.h"
#include "accessimport_p.h"

#include "accessfile.h"

#include "dbfile/dbfile.h"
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

#include <algorithm>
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
    case ColumnType::DateTimeExtended:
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

// What a column's values gave to say, counted while they are copied.
struct ColumnTally
{
    qint64 values = 0;          // not NULL
    qint64 undecodableText = 0; // kept with U+FFFD
    qint64 undecodableBytes = 0;
    qint64 finerThanKept = 0;
    QStringList rows; // the first rows with an undecodable value, by key (or number)
};

constexpr int kRowsNamed = 10;

QString rowsNamed(const ColumnTally& tally, bool byKey)
{
    const qint64 all = tally.undecodableText + tally.undecodableBytes;
    QString text = (byKey ? QStringLiteral("ключи строк: ") : QStringLiteral("номера строк по порядку: ")) +
                   tally.rows.join(QStringLiteral(", "));
    if (all > tally.rows.size())
        text += QStringLiteral(" и ещё %1").arg(all - tally.rows.size());
    return text;
}

// The names of the columns that pass `test`, each in «».
template <typename Test> QString columnsWhere(const Table& table, Test test)
{
    QStringList names;
    for (const Column& column : table.columns)
        if (test(column))
            names << QStringLiteral("«%1»").arg(column.name);
    return names.join(QStringLiteral(", "));
}

// The notes on a table's kinds of column that arrive otherwise than Access shows them.
QStringList columnKindNotes(const Table& table)
{
    QStringList notes;
    const QString calculated = columnsWhere(table, [](const Column& c) { return c.calculated; });
    if (!calculated.isEmpty())
        notes << QStringLiteral("вычисляемые колонки (по формулам Access): %1 — перенесены значения, сохранённые в "
                                "файле; в новой базе это обычные колонки, и сами они больше не пересчитываются")
                     .arg(calculated);
    const QString complex = columnsWhere(table, [](const Column& c) { return c.type == ColumnType::Complex; });
    if (!complex.isEmpty())
        notes << QStringLiteral("поля Access с вложениями или с несколькими значениями: %1 — перенесены только "
                                "номера записей, а сами вложения и значения хранятся в служебной таблице Access и не "
                                "перенесены")
                     .arg(complex);
    return notes;
}

// The notes on one column: how its values arrived where that is not plainly as stored.
QStringList columnNotes(const Column& column, const ColumnTally& tally, bool byKey)
{
    QStringList notes;
    if (column.type == ColumnType::Unknown)
        notes << QStringLiteral("колонка «%1» неизвестного программе типа Access (номер типа %2): значения "
                                "перенесены как есть, байтами (значений: %3)")
                     .arg(column.name)
                     .arg(column.typeNumber)
                     .arg(tally.values);
    if (tally.finerThanKept > 0)
        notes << QStringLiteral("колонка «%1» — «Дата и время (расширенный формат)» Access: у %2 значений время "
                                "задано точнее миллисекунды (до 100 наносекунд), а Velentor хранит время с точностью "
                                "до миллисекунды: меньшие доли секунды округлены")
                     .arg(column.name)
                     .arg(tally.finerThanKept);
    if (tally.undecodableText > 0)
        notes << QStringLiteral("в колонке «%1» значений с байтами, которые не складываются в текст: %2; они "
                                "перенесены целиком, а на месте таких байтов стоит знак «\uFFFD» (%3)")
                     .arg(column.name)
                     .arg(tally.undecodableText)
                     .arg(rowsNamed(tally, byKey));
    if (tally.undecodableBytes > 0)
        notes << QStringLiteral("в колонке «%1» значений, которые не удалось прочитать: %2; они перенесены как "
                                "есть, байтами (%3)")
                     .arg(column.name)
                     .arg(tally.undecodableBytes)
                     .arg(rowsNamed(tally, byKey));
    return notes;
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
            m_options.progress(m_done, std::max(m_done, m_total));
        m_report.noProgramTables = std::none_of(present.begin(), present.end(), isProgramTable);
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
        std::vector<ColumnTally> tallies(static_cast<size_t>(table.columns.size()));
        std::vector<char> countValues(static_cast<size_t>(table.columns.size()));
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            countValues[static_cast<size_t>(c)] = table.columns.at(c).type == ColumnType::Unknown;
        qint64 rowNumber = 0;

        store::Statement insert(connection,
                                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(store::quoteIdentifier(table.name), names.join(QLatin1Char(',')),
                                         QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        sqlite3_stmt* st = insert.handle();
        tableReport.rowsRead = m_source.readRows(table, [&](const std::vector<Value>& values) {
            for (size_t i = 0; i < values.size(); ++i) {
                const Value& v = values[i];
                const int p = static_cast<int>(i) + 1;
                if (v.note != Value::Note::None || countValues[i])
                    tally(tallies[i], v, key ? QString::number(values[0].integer) : QString::number(rowNumber + 1));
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
                connection.throwError(QStringLiteral("строка таблицы «%1» не записана").arg(table.name));
            sqlite3_reset(st);
            ++rowNumber;
            ++tableReport.rowsWritten;
            for (int c : textIndicators)
                if (values[static_cast<size_t>(c)].kind == Value::Kind::Text &&
                    looksNumeric(values[static_cast<size_t>(c)].text))
                    ++numericTexts[c];
            if (++m_done % m_step == 0 && m_options.progress)
                m_options.progress(m_done, std::max(m_done, m_total));
        });
        tableReport.rowsStored = table.rowCount;
        if (tableReport.rowsRead > table.rowCount)
            tableReport.notes << QStringLiteral("в описании таблицы в файле Access записано строк: %1, а в самом "
                                                "файле их %2 — файл не сжимали после того, как в таблицу добавили "
                                                "строки; перенесены все %2")
                                     .arg(table.rowCount)
                                     .arg(tableReport.rowsRead);
        tableReport.notes << columnKindNotes(table);
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            tableReport.notes << columnNotes(table.columns.at(c), tallies[static_cast<size_t>(c)], key);
        for (int c : textIndicators)
            tableReport.notes << QStringLiteral("колонка «%1» в файле Access текстовая: значения перенесены как текст, "
                                                "точно как введены (с цифрами: %2); на графиках и в сравнении с "
                                                "нормой они не участвуют")
                                     .arg(table.columns.at(c).name)
                                     .arg(numericTexts.value(c));
        m_report.tables << tableReport;
    }

    static void tally(ColumnTally& tally, const Value& value, const QString& row)
    {
        if (value.kind != Value::Kind::Null)
            ++tally.values;
        if (value.note == Value::Note::FinerThanKept) {
            ++tally.finerThanKept;
            return;
        }
        if (value.note != Value::Note::Undecodable)
            return;
        if (value.kind == Value::Kind::Text)
            ++tally.undecodableText;
        else
            ++tally.undecodableBytes;
        if (tally.rows.size() < kRowsNamed)
            tally.rows << row;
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

qint64 rowsToImport(const AccessFile& source)
{
    qint64 total = 0;
    for (const Table& table : source.tables())
        if (!table.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            total += table.rowCount;
    return total;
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

    for (const LinkedTable& link : source.linkedTables())
        report.leftOut << (link.odbc ? QStringLiteral("«%1»: таблица, связанная через ODBC с внешней базой данных; её "
                                                      "строк в этом файле нет")
                                           .arg(link.name)
                           : link.database.isEmpty()
                               ? QStringLiteral("«%1»: связанная таблица, её строки хранятся в другом файле Access; "
                                                "перенесите тот файл отдельно")
                                     .arg(link.name)
                               : QStringLiteral("«%1»: связанная таблица, её строки хранятся в другом файле Access "
                                                "(«%2»); перенесите тот файл отдельно")
                                     .arg(link.name, link.database));
    std::unique_ptr<detail::PendingReport> pendingReport;
    if (!options.reportPath.isEmpty())
        pendingReport =
            std::make_unique<detail::PendingReport>(options.reportPath, options.replaceReport, options.reportMayMove);
    try {
        dbfile::buildDatabase(
            target, password,
            [&](Connection& connection) {
                Importer importer(source, options, report);
                importer.run(connection);
            },
            [&]() {
                // Written whole before the database is placed, put in place after it.
                if (!pendingReport)
                    return;
                try {
                    pendingReport->write(report.text());
                } catch (const StoreError& e) {
                    throw StoreError(QStringLiteral("База «%1» не создана: %2").arg(shown(target), e.message()));
                }
            });
    } catch (const AccessError& e) {
        throw AccessError(e.message() + QStringLiteral(" Новая база «%1» не создана.").arg(shown(target)), e.detail());
    }
    if (pendingReport)
        result.reportFile = pendingReport->place(&result.reportProblem);
    return result;
}

bool isProgramTable(const QString& name)
{
    const QStringList names = store::standardschema::tableNames();
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace velentor::access
