#pragma once

// A fault inside libmdb (a crash on a damaged file, a trap or abort after a failed allocation) must not end the
// program without a word. The guard, installed by a program before it reads an Access file, answers SIGSEGV,
// SIGBUS, SIGTRAP, SIGABRT, SIGILL and SIGFPE with a Russian message that names the file and says what to do, then
// libmdb's own last words (what it wrote to stderr meanwhile) as a marked detail; it removes the process's live
// temporary files and exits with 1. It also caps the process's address space, so that a file that makes libmdb
// allocate without end fails an allocation instead of taking the machine's memory. Not under AddressSanitizer,
// whose own reports and reserved address space come first.

#include <QString>

namespace velentor::access::faultguard {

// Exit code after a fault.
constexpr int kExitFault = 1;

void install(const QString& accessFile);

// The reader's scratch file for libmdb's complaints while it reads (-1 when none); the guard shows what is in it.
void setComplaintFile(int fd) noexcept;

} // namespace velentor::access::faultguard
