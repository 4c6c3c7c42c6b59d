#pragma once

#include "labkind.h"

#include <functional>

class QLabel;

namespace velentor::app {
class DialogService;
}
namespace velentor::store {
class Connection;
class Query;
} // namespace velentor::store

// The behaviour the analysis kinds share, written once; each of the window's handlers passes its own kind.
namespace velentor::analysis {

// What the analysis views need of the window besides a kind's own controls.
struct Window
{
    app::DialogService& dialogs;
    store::Connection& connection;
    std::function<void()> layoutTables; // the window's grid layout, for grids reloaded with all their columns
};

// The person picker's change handler: date check, person or indicator view, chart, reference values, count,
// chart and menu items. Refusals show their box and stop with a silent abort.
void runFilterAndChart(const Window& window, LabKind& kind, store::Query& lookup);
// Brings the whole table back; pickers, dates, chart and reference boxes stay as they are.
void resetFilter(const Window& window, LabKind& kind);
// "Показать": the reference band from the two boxes, over the dates of the first and last row of the query.
void showReferenceBand(LabKind& kind);
// Writes the two reference boxes for the sex of the query's current row ("м"/"ж"; anything else: nothing).
void lookupReferenceValues(const Window& window, LabKind& kind, store::Query& lookup, const QString& indicator);
// One press of the kind's find button. The found-before flag is the window's and shared by every kind.
void findIndicator(LabKind& kind, bool& foundBefore);
// Writes 0 into every empty indicator cell (fields from the fifth on) of the rows the query holds.
void zeroFill(QLabel& waitText, store::Query& query);

void runDensitometryFilter(const Window& window, DensitometryKind& kind);
void resetFilter(const Window& window, DensitometryKind& kind);

} // namespace velentor::analysis
