#pragma once

#include <QString>

namespace velentor::tools {

// Exit codes of velentor-db.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the command failed or check found a problem
constexpr int kExitUsage = 2;

int commandCreate(const QString& file, bool withDemoData);
int commandCheck(const QString& file);
int commandPasswd(const QString& file);

void printOut(const QString& text);
void printErr(const QString& text);

} // namespace velentor::tools
