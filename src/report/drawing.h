#pragma once

// The parts of the report's drawing, each in its own file, put together by reportpdf.cpp.

#include "pdflayout.h"
#include "reportdata.h"

#include <functional>

namespace velentor::report::detail {

// Page 1: what the doctor reads first.
void drawSummary(PdfLayout& layout, const ReportData& data);
// The dynamics table of one kind: indicators as rows, examinations as columns (newest on the left).
void drawDynamics(PdfLayout& layout, const ReportAnalysis& analysis);
// The charts, small, two to a row; progress from 0 to 1.
void drawCharts(PdfLayout& layout, const ReportData& data, const std::function<void(double)>& progress);
// A journal's section: its entries listed whole.
void drawJournal(PdfLayout& layout, const ReportData& data, const ReportJournal& journal);

// What the report says of the densitometry classes and lines, in the window's words.
QString tScoreClassesText();
// The flag's colour for a table cell.
Cell valueCell(double value, analysis::RangeFlag flag);
// The period, «с 01.01.2024 по 31.12.2024».
QString periodText(const ReportData& data);

} // namespace velentor::report::detail
