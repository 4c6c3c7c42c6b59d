#pragma once
// The runner's side of the benchmark: the settings, the children it starts, the sqlcipher shell it measures
// the limits with, and the table of figures it prints.
#include "process.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velentor::bench {

struct Settings
{
    QString data;
    int runs = 5;
    QStringList only;
    double stressScale = 1.0;
    bool generateOnly = false;
    QString sqlcipher = QStringLiteral("/usr/bin/sqlcipher");
    QString commandLine;
};

using Figures = std::map<std::string, double>;

struct Row
{
    QString item;
    QString ours;
    QString limit;
    std::optional<double> ratio;
    QString goal;
    std::optional<bool> pass;
};

// The rows of the table and the notes under it, in the order the items ran.
extern std::vector<Row> g_rows;
extern QStringList g_notes;

void say(const QString& text);
QString timeText(double seconds);
QString mbText(double bytes);
std::string local(const QString& s);
// Runs one measured child and returns its RESULT figures; its NOTE lines and failures go to the notes.
std::optional<Figures> child(const Settings& s, const QString& label, const QStringList& args,
                             ProcessResult* raw = nullptr, int timeout = 900);
// Runs the sqlcipher shell on a database with a script; stdout is discarded unless the script's timer is read.
ProcessResult shell(const Settings& s, const QString& label, const QString& db, const QString& script,
                    bool discardStdout);
// The statement times the shell's ".timer on" printed.
std::vector<double> timerLines(const ProcessResult& r);
// A shell script that opens the database with the benchmark's key, then runs body (timed when asked).
QString keyed(const QString& body, bool timed);
bool copyFresh(const QString& from, const QString& to);
void addRow(Row row);
void failedRow(const QString& item, const QString& goal);
void printTable(const Settings& s);

} // namespace velentor::bench
