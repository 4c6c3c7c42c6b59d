#pragma once

// The one place that includes the engine: SQLCipher's build of SQLite, with the key functions declared.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>
