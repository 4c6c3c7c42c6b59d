#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace velentor::bench {

inline const QString kPassword = QStringLiteral("bench-pass-2025");

// The measured side of each item runs in a child process of its own, started as
//   velentor-bench --child MODE [--dir DIR] [--repeat N] [--indicator NAME] [--person NAME] [--from D] [--to D]
// It prints "RESULT <key> <number>" and "NOTE <text>" lines on stdout and exits.
// Modes: start-ours, start-bare, connect, filter, chart, form, zerofill, backup, mem-ours, mem-bare, report, csv,
// labsheet; for
// profiling, chart-probe (--repeat is the number of points).
int runChild(int argc, char* argv[]);

// What a child reports: one figure per RESULT line, free text per NOTE line, each flushed at once.
void result(const char* key, double value);
void note(const QString& text);
double seconds(const QElapsedTimer& t);

} // namespace velentor::bench
