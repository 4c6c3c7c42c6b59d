#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Just enough of an .xlsx reader to check what the workbook writer put into a file.
namespace xlsxcheck {

// One member of a zip archive, inflated; throws std::runtime_error when the archive or member is missing.
QByteArray zipMember(const QString& archive, const QString& member);

struct Font
{
    QString name;
    double size = 0;
    bool bold = false;
};

struct Style
{
    Font font;
    QString numberFormat; // the format code; empty for the General format
};

struct Cell
{
    QString type;  // the t attribute: "s" for a shared string, empty for a number
    QString value; // the shared string's text or the number as written
    int style = 0;
};

struct Row
{
    int style = -1; // -1: the row has no format of its own
    double height = 0;
};

struct Sheet
{
    QString name;
    QMap<QString, Cell> cells;      // by reference, "A1"
    QMap<int, Row> rows;            // by 1-based row number
    QMap<int, double> columnWidths; // by 1-based column number
    std::vector<Style> styles;      // cellXfs, by index
};

Sheet readFirstSheet(const QString& xlsxPath);

} // namespace xlsxcheck
