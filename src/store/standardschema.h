#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace velentor::store {
class Connection;
}

// The standard layout of a new database: every table with its columns and SQL types, the indicator names of the
// analysis tables, and typical adult reference ranges per sex for the laboratory indicators. The program itself
// reads whatever columns a database has; this catalogue is what new databases, tests and benchmarks are built from.
namespace velentor::store::standardschema {

struct Column
{
    QString name;
    QString sqlType; // as written in CREATE TABLE
};

// A laboratory indicator with its typical adult reference range; NaN where no bound applies to that sex.
struct Indicator
{
    QString name;
    double menMin;
    double menMax;
    double womenMin;
    double womenMax;
};

inline const QString kKeyColumn = QStringLiteral("Код");

// The eleven table names, in the order of schema::tables().
QStringList tableNames();
bool isKnownTable(const QString& table);

// Every column of the table in its order, the key first; StoreError for a table not in the catalogue.
QList<Column> columns(const QString& table);
QStringList columnNames(const QString& table);

// The indicator columns: for an analysis table those from position 4 on, for a reference table those after `Пол`;
// empty for the journal tables.
QStringList indicators(const QString& table);

// The laboratory indicators of Таб_БАК, Таб_ОАК or Таб_ОАМ with their reference ranges. Таб_Ден has no reference
// table; its entries give the usual range of a healthy adult (T-scores: -1 to +1), useful for generated data.
const std::vector<Indicator>& indicatorRanges(const QString& analysisTable);

// Таб_БАК -> Таб_рефЗначБАК and back; empty when the table has no counterpart.
QString referenceTableOf(const QString& analysisTable);
QString analysisTableOf(const QString& referenceTable);

// The four analysis tables and the three reference tables.
QStringList analysisTables();
QStringList referenceTables();

// "Мmin", "Мmax", "Жmin", "Жmax": Cyrillic М/Ж followed by Latin min/max.
QStringList referenceRowLabels();

QString createTableSql(const QString& table);

// Creates the tables (failing if one exists) / writes the four reference rows of each reference table.
void createTables(Connection& connection);
void insertReferenceRows(Connection& connection);
// Both, in one transaction: on failure nothing is left behind.
void createAll(Connection& connection);

} // namespace velentor::store::standardschema
