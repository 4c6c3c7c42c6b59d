#pragma once

#include <QString>

#include <optional>

namespace velentor::tools {

// The database password (the DatabasePassword setting): VELENTOR_DB_PASSWORD when set; otherwise asked for without
// echo on a terminal, or read as one line from stdin when stdin is not a terminal. Empty means a plain file.
// nullopt when stdin ended before a line was read.
std::optional<QString> readPassword(const char* environmentVariable, const QString& prompt);

// One line read with the terminal's echo off (or plainly when stdin is no terminal); the prompt goes to stderr.
std::optional<QString> promptLine(const QString& prompt);

bool stdinIsTerminal();

} // namespace velentor::tools
