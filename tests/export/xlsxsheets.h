#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// Every sheet of an .xlsx with its cells as text (numbers as written in the file), for the multi-sheet export.
namespace xlsxcheck {

struct SheetCells
{
    QString name;
    std::vector<QStringList> rows;          // row by row from row 1; a missing cell is ""
    std::vector<std::vector<bool>> numeric; // whether the cell was written as a number
};

QList<SheetCells> readAllSheets(const QString& xlsxPath);

} // namespace xlsxcheck
