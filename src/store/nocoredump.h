#pragma once

// A process that holds a database password (in its memory or its environment) writes no core dump: a crash would
// otherwise leave the password in a file any tool can read. Also keeps other processes of the same user from
// attaching to it.
namespace velentor::store {

void forbidCoreDumps() noexcept;

} // namespace velentor::store
