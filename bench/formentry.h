#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace velentor::app {
class DialogService;
class TForm_Glavn;
} // namespace velentor::app

namespace velentor::bench {

struct Settings;

// The measured side of the form item, in a child process whose window has connected (see children.h): on the БАК
// page with the person picked, opening the form for a new examination with the whole table in view and then after
// an indicator view (RESULT open_whole_s; open_scan_shown_s, open_scan_ready_s), and saving an examination of the given
// indicators, dated firstDate and the days after it, until the page shows it in the indicator view (RESULT
// save_show_s), each
// --repeat times.
int formEntryChild(app::TForm_Glavn& window, const QString& person, const QStringList& indicators, int repeat,
                   const QDate& firstDate, const std::function<void()>& settle,
                   const std::function<QStringList()>& errors);

// Item 10: the examination form on the stress database, opened and saved, against a bare INSERT of the same row
// through the sqlcipher shell.
void itemForm(const Settings& s, const QString& stress);

} // namespace velentor::bench
