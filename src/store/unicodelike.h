#pragma once

#include <QString>

#include <optional>

struct sqlite3;

namespace velentor::store {

// LIKE as the users expect it: '%' any run of characters, '_' exactly one character (a code point, also outside
// the Basic Multilingual Plane), letter case ignored for every alphabet (SQLite's own LIKE folds only ASCII).
// With an escape character, the character after it is taken literally; a pattern ending in the escape character
// matches nothing, as in SQLite.
bool unicodeLike(const QString& pattern, const QString& text, std::optional<char32_t> escape = std::nullopt);

// Replaces the connection's like(X,Y) and like(X,Y,Z) with unicodeLike. Returns the engine's result code.
int registerUnicodeLike(sqlite3* db);

} // namespace velentor::store
