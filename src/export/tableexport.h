#pragma once

#include <QString>
#include <QStringList>

namespace velentor::store {
class Connection;
}

// Every table of a database in open formats, for a family that keeps its records elsewhere: one CSV file per table
// and one workbook with a sheet per table. Column names and values round-trip.
namespace velentor::exports {

// The workbook's file name in the target folder.
inline const QString kAllTablesWorkbook = QStringLiteral("Все_таблицы.xlsx");

// CSV forms of one value: numbers with a point in their shortest exact form ("5.5", "1e+20"), day serials as
// ISO 8601 dates ("2024-03-05", or "2024-03-05T08:30:00" when the time of day is not midnight).
QString csvNumber(double value);
QString csvDate(double serial);

// The file name a table's CSV gets: the table name with characters a file name cannot hold replaced by "_".
QString csvFileName(const QString& table);
// Sheet names: at most 31 characters, without []:*?/\, unique without regard to letter case, in table order.
QStringList sheetNames(const QStringList& tables);

// One table as CSV (UTF-8, header row of the column names, RFC 4180 quoting, CRLF line ends, empty values empty);
// columns declared as dates are written as ISO dates. Written under a temporary name with mode 0600, then renamed.
void writeTableCsv(const store::Connection& connection, const QString& table, const QString& path);

// Every table in one .xlsx: a sheet per table, the header row, numbers as numbers, dates as date cells (a date a
// spreadsheet cannot hold as ISO text), texts as text. Same temporary-name and mode rules.
void writeTablesWorkbook(const store::Connection& connection, const QStringList& tables, const QString& path);

// The file names exportAllTables writes for these tables, in their order, the workbook last.
QStringList exportFileNames(const QStringList& tables);

// All tables of the database (in name order) into folder: <table>.csv each and kAllTablesWorkbook. Returns the paths
// written. Throws ExportError with the reason; files already complete stay, nothing is left half-written.
QStringList exportAllTables(const store::Connection& connection, const QString& folder);

} // namespace velentor::exports
