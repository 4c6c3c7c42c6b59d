#pragma once

// The `velentor-db import` child process of an Access conversion, as the window runs it and hears it: where the
// program is, the environment it gets (the passwords travel there only), and what it said: its progress lines, the
// Access file's tables and password state (--check), its report, its message and the library's own words.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProgressDialog;

namespace velentor::app {

// The velentor-db program: the one named by VELENTOR_DB_TOOL when that is set; else the one beside the running
// program (the installed layout: both in /usr/bin); else the one of the build tree (tools/velentor-db/ beside
// src/app/); else the first on PATH. Empty when there is none.
QString velentorDbProgram();

// The window's environment without any password variable: only the passwords typed for a conversion are added.
QProcessEnvironment childEnvironment();

// What the child said and how it ended.
struct ChildRun
{
    bool started = false;
    bool crashed = false;
    bool cancelled = false;
    int exitCode = -1;
    QString report;     // standard output other than the progress, table and password lines
    QStringList tables; // the Access file's tables, as `import --check` lists them
    QString message;    // standard error: what went wrong, in Russian
    QString detail;     // the lines of standard error that give a library's own words, marked as such
    bool succeeded() const { return started && !crashed && !cancelled && exitCode == 0; }
};

// Runs velentor-db asynchronously: the window keeps painting, and a progress dialog, when given, follows the
// PROGRESS lines and can cancel (the child and all it started are then killed).
ChildRun runChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                  QProgressDialog* progress);

} // namespace velentor::app
