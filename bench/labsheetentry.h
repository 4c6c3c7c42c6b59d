#pragma once

#include <QString>

#include <functional>

namespace velentor::app {
class TForm_Glavn;
} // namespace velentor::app

namespace velentor::bench {

struct Settings;

// The measured side of the laboratory sheet item, in a child whose window has connected: the ОАК form opened, then
// --repeat times a 60-line sheet pasted into it (recognised, filled, listed and repainted: RESULT sheet_s, the median)
// and a 3-page PDF of the same kind opened into it (read with poppler, recognised, filled, repainted: RESULT pdf_s).
int labSheetChild(app::TForm_Glavn& window, int repeat, const QString& folder, const std::function<void()>& settle);

// Item 13: both against their limits (50 ms and 300 ms) on a copy of the lifetime database.
void itemLabSheet(const Settings& s, const QString& lifetime);

} // namespace velentor::bench
