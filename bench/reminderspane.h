#pragma once

#include <QString>

#include <functional>

namespace velentor::app {
class TForm_Glavn;
} // namespace velentor::app

namespace velentor::bench {

struct Settings;

// The measured side of the reminders item, in a child process whose window has connected: the reminders pass (the
// start's boxes answered at once, the pane filled) and the repaint after it, --repeat times (RESULT pane_s, the
// median; due_lines, the pane's lines; boxes, the boxes one pass showed).
int remindersPaneChild(app::TForm_Glavn& window, int repeat, const std::function<void()>& settle,
                       const std::function<int()>& boxesShown);

// Item 11: the reminders pane on a copy of the stress database holding 5,000 reminders over 40 years, one of them
// dated 30 years ago and some hundreds never marked done.
void itemReminders(const Settings& s, const QString& stress);

} // namespace velentor::bench
