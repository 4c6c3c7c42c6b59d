#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace velentor::store {
class Query;
}

namespace velentor::exports {

// The laboratory kinds that export their filtered indicator to a workbook.
enum class LabKind { БАК, ОАК, ОАМ };

// How one kind's worksheet looks.
struct WorkbookLayout
{
    QString sheetName;              // "Таблица БАК"
    QString titleStart;             // "Таблица БАК ", followed in A1 by the person and the indicator
    double titleSize;               // row 1: bold, "Times New Roman"
    double headingSize;             // row 2: not bold, "Times New Roman"
    std::optional<double> dataSize; // data rows: not bold, "Times New Roman" at this size; none: default font
};

WorkbookLayout workbookLayout(LabKind kind);

// The A1 title: the kind's start, the person, " показателя ", the indicator, joined as they are.
QString workbookTitle(const WorkbookLayout& layout, const QString& person, const QString& indicator);

// One data row: the day serial of Дата and the indicator's value; none for an empty cell.
struct SeriesRow
{
    std::optional<double> date;
    std::optional<double> value;
};

// Reads Дата and the named indicator field from every row of an open query, making rows 1..N current in turn
// (the last row stays current). A field the query does not hold, or a closed query, throws store::StoreError.
std::vector<SeriesRow> readSeriesRows(store::Query& query, const QString& indicatorField);

// Writes a one-sheet .xlsx at path: A1 the title, A2 "Дата", B2 "Значение", columns A and B 15 wide, then one
// row per data row from row 3: dates as date cells ("dd.mm.yyyy", with "hh:mm:ss" when the serial has a time of
// day; a date before 1900, which a spreadsheet cannot hold, as text), values as numbers, empty cells left empty.
// The file is written under a temporary name in the same folder and renamed into place, so a failure leaves no
// half-written file; it gets mode 0600. Throws ExportError with a readable message.
void writeWorkbook(const QString& path, const WorkbookLayout& layout, const QString& title,
                   const std::vector<SeriesRow>& rows);

// The chosen file name with ".xlsx" appended unless it already ends in it (in any letter case).
QString withXlsxExtension(const QString& fileName);

} // namespace velentor::exports
