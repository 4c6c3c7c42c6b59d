/*
 * Writes one indicator's series to a styled one-sheet workbook. readSeriesRows copies dates and
 * values out of a query, workbookLayout gives the texts and font sizes for a kind, workbookTitle
 * joins the heading, and writeWorkbook takes these results and touches no database. It writes to a
 * PendingFile's temporary path, turns library errors into ExportError through Writer, and commits
 * only after the library has closed the workbook.
 */
#include "workbook.h"

#include "exporterror.h"
#include "pendingfile.h"
#include "xlsxfailure.h"

#include "store/dayserial.h"
#include "store/query.h"
#include "store/textformat.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>

#include <cmath>
#include <memory>

namespace velentor::exports {

// The title start ends in a space because workbookTitle adds none before the person. Without a
// data size the data rows keep the library's default font and height. A value outside the enum
// falls through the switch to the throw.
WorkbookLayout workbookLayout(LabKind kind)
{
    switch (kind) {
    case LabKind::БАК:
        return {QStringLiteral("Таблица БАК"), QStringLiteral("Таблица БАК "), 18, 16, 14.0};
    case LabKind::ОАК:
        return {QStringLiteral("Таблица ОАК"), QStringLiteral("Таблица ОАК "), 16, 14, std::nullopt};
    case LabKind::ОАМ:
        return {QStringLiteral("Таблица ОАМ"), QStringLiteral("Таблица ОАМ "), 16, 14, std::nullopt};
    }
    throw ExportError(QStringLiteral("Неизвестный вид анализа."));
}

QString workbookTitle(const WorkbookLayout& layout, const QString& person, const QString& indicator)
{
    return layout.titleStart + person + QStringLiteral(" показателя ") + indicator;
}

std::vector<SeriesRow> readSeriesRows(store::Query& query, const QString& indicatorField)
{
    const store::Query::RowWalk walk(query);
    const int count = query.recordCount();
    std::vector<SeriesRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) {
        query.setRecNo(n);
        const store::Field date = query.fieldByName(QStringLiteral("Дата"));
        const store::Field value = query.fieldByName(indicatorField);
        // A null field stays nullopt and the row is still added, so result and query rows match
        // one to one.
        SeriesRow row;
        if (!date.isNull())
            row.date = date.asDaySerial();
        if (!value.isNull())
            row.value = value.asFloat();
        rows.push_back(row);
    }
    return rows;
}

QString withXlsxExtension(const QString& fileName)
{
    if (fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return fileName;
    return fileName + QStringLiteral(".xlsx");
}

namespace {

const char* const fontName = "Times New Roman";

// The spreadsheet's own serial for a day serial, or none when it cannot hold the date: it counts from
// 1 January 1900 = 1 and keeps a 29 February 1900 that never was, so the two agree from 1 March 1900 on.
std::optional<double> spreadsheetSerial(double serial)
{
    constexpr double march1900 = 61;
    constexpr double january1900 = 2;
    constexpr double afterYear9999 = 2958466;
    if (!std::isfinite(serial) || serial < january1900 || serial >= afterYear9999)
        return std::nullopt;
    // Before March the sheet's count is one lower: 1 January 1900 is day serial 2 and sheet serial
    // 1, 28 February is 60 and 59. From 1 March, 61 in both, no shift is needed.
    return serial >= march1900 ? serial : serial - 1;
}

// The height the spreadsheet would fit a row of this font size to.
double rowHeight(double fontSize)
{
    // Rounds to quarter points and never goes below the default height: size 14 gives 14 × 1.34 ×
    // 4 = 75.04, rounded to 75, so 18.75.
    return std::max(LXW_DEF_ROW_HEIGHT, std::round(fontSize * 1.34 * 4) / 4);
}

struct WorkbookFree
{
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

// Holds the path as the user sees it, so messages do not show the temporary name.
class Writer
{
public:
    Writer(const QString& shownPath) : m_shownPath(shownPath) {}

    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            fail(error);
    }
    [[noreturn]] void fail(lxw_error error) const
    {
        // Taken before the message is built, since that may change errno.
        const int errorNumber = errno;
        throw ExportError(QStringLiteral("Не удалось записать таблицу «%1»: %2.")
                              .arg(m_shownPath, xlsxFailureText(error, errorNumber)));
    }

private:
    QString m_shownPath;
};

} // namespace

void writeWorkbook(const QString& path, const WorkbookLayout& layout, const QString& title,
                   const std::vector<SeriesRow>& rows)
{
    const Writer writer(QDir::toNativeSeparators(path));
    // Outlives the workbook and the stderr redirection, since locals are destroyed in reverse
    // order.
    PendingFile out(path);
    const QuietStderr quiet;
    const QByteArray tempName = QFile::encodeName(out.tempPath());
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(workbook_new(tempName.constData()));
    if (!workbook)
        writer.fail(LXW_ERROR_MEMORY_MALLOC_FAILED);

    const QByteArray sheetName = layout.sheetName.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetName.constData());
    if (!sheet)
        throw ExportError(QStringLiteral("Не удалось создать лист «%1».").arg(layout.sheetName));

    lxw_format* titleFormat = workbook_add_format(workbook.get());
    format_set_bold(titleFormat);
    format_set_font_name(titleFormat, fontName);
    format_set_font_size(titleFormat, layout.titleSize);
    lxw_format* headingFormat = workbook_add_format(workbook.get());
    format_set_font_name(headingFormat, fontName);
    format_set_font_size(headingFormat, layout.headingSize);

    // Null stands for the library's default format. The two date formats exist either way, because
    // without a number format a date would show as a bare number.
    lxw_format* dataFormat = nullptr;
    lxw_format* dateFormat = workbook_add_format(workbook.get());
    lxw_format* dateTimeFormat = workbook_add_format(workbook.get());
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    format_set_num_format(dateTimeFormat, "dd.mm.yyyy hh:mm:ss");
    if (layout.dataSize) {
        dataFormat = workbook_add_format(workbook.get());
        for (lxw_format* f : {dataFormat, dateFormat, dateTimeFormat}) {
            format_set_font_name(f, fontName);
            format_set_font_size(f, *layout.dataSize);
        }
    }

    // A row format covers only cells without one of their own, so the writes below pass theirs
    // again.
    writer.check(worksheet_set_row(sheet, 0, rowHeight(layout.titleSize), titleFormat));
    writer.check(worksheet_set_row(sheet, 1, rowHeight(layout.headingSize), headingFormat));
    writer.check(worksheet_set_column(sheet, 0, 1, 15, nullptr));
    writer.check(worksheet_write_string(sheet, 0, 0, title.toUtf8().constData(), titleFormat));
    writer.check(worksheet_write_string(sheet, 1, 0, "Дата", headingFormat));
    writer.check(worksheet_write_string(sheet, 1, 1, "Значение", headingFormat));

    lxw_row_t r = 2;
    for (const SeriesRow& row : rows) {
        if (layout.dataSize)
            writer.check(worksheet_set_row(sheet, r, rowHeight(*layout.dataSize), dataFormat));
        if (row.date) {
            if (const auto serial = spreadsheetSerial(*row.date)) {
                lxw_format* f = store::dayserial::hasTimeOfDay(*row.date) ? dateTimeFormat : dateFormat;
                writer.check(worksheet_write_number(sheet, r, 0, *serial, f));
            } else if (std::isfinite(*row.date)) {
                // Reached for finite dates outside the sheet's range; a NaN or infinite date
                // leaves the cell empty.
                const QByteArray text = store::textformat::dateText(*row.date).toUtf8();
                writer.check(worksheet_write_string(sheet, r, 0, text.constData(), dataFormat));
            }
        }
        if (row.value && std::isfinite(*row.value))
            writer.check(worksheet_write_number(sheet, r, 1, *row.value, dataFormat));
        // Counts up even when both cells stayed empty, so sheet row n + 3 holds rows[n].
        ++r;
    }

    // workbook_close writes the file and frees the workbook whatever it returns.
    errno = 0; // a file error of the close is told by its errno
    // release comes first because the close frees the workbook; the deleter would free it again.
    const lxw_error closed = workbook_close(workbook.release());
    writer.check(closed);
    out.commit();
}

} // namespace velentor::exports
