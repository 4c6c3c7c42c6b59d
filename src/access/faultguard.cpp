#include "faultguard.h"

#include "accessheader.h"

#include "store/tempfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELENTOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELENTOR_UNDER_ASAN 1
#endif
#endif

namespace velentor::access::faultguard {

namespace {

// Everything the handler needs is prepared beforehand: it may only call async-signal-safe functions.
std::string g_fault;  // the file is damaged and what to do
std::string g_memory; // the same when libmdb ran out of memory
std::string g_mark;   // the mark before libmdb's own words
volatile sig_atomic_t g_complaintFd = -1;
int g_stderr = STDERR_FILENO; // the terminal's stderr, kept: the reader points fd 2 at its scratch file

[[maybe_unused]] constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGTRAP, SIGABRT, SIGILL, SIGFPE};

void say(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(g_stderr, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

bool contains(const char* data, size_t size, const char* needle)
{
    const size_t n = std::strlen(needle);
    for (size_t i = 0; i + n <= size; ++i)
        if (std::memcmp(data + i, needle, n) == 0)
            return true;
    return false;
}

extern "C" void onFault(int)
{
    // What libmdb (or GLib under it) wrote last: its first line is the detail.
    char words[1024];
    size_t got = 0;
    const int fd = g_complaintFd;
    if (fd >= 0) {
        const ssize_t n = ::pread(fd, words, sizeof words, 0);
        got = n > 0 ? static_cast<size_t>(n) : 0;
    }
    size_t line = 0;
    while (line < got && words[line] != '\n')
        ++line;
    const bool memory = contains(words, got, "alloc") || contains(words, got, "memory");
    const std::string& message = memory ? g_memory : g_fault;
    say(message.data(), message.size());
    if (line > 0) {
        say(g_mark.data(), g_mark.size());
        say(words, line);
        say("\n", 1);
    }
    store::tempfile::removeLiveFiles();
    ::_exit(kExitFault);
}

[[maybe_unused]] std::string local(const QString& text) // unused where the guard is off
{
    return text.toLocal8Bit().toStdString();
}

} // namespace

void setComplaintFile(int fd) noexcept
{
    g_complaintFd = fd;
}

void install(const QString& accessFile)
{
#ifndef VELENTOR_UNDER_ASAN
    // A damaged length makes libmdb allocate without end; capped, the allocation fails and GLib stops the process,
    // which the handler below turns into a message.
    const rlim_t size = static_cast<rlim_t>(std::max<qint64>(QFileInfo(accessFile).size(), 0));
    const rlim_t cap = (rlim_t{2} << 30) + 8 * size;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > cap)) {
        limit.rlim_cur = cap;
        ::setrlimit(RLIMIT_AS, &limit);
    }
    const QString file = QDir::toNativeSeparators(accessFile);
    const QString advice =
        QStringLiteral(" Ничего не записано, файл Access не изменён. Откройте его в Microsoft Access "
                       "и выполните «Сжать и восстановить базу данных» или возьмите неповреждённую "
                       "копию файла.\n");
    g_fault = local(QStringLiteral("Файл «%1» повреждён: библиотека чтения файлов Access (mdbtools) аварийно "
                                   "остановилась на его содержимом.")
                        .arg(file) +
                    advice);
    g_memory =
        local(QStringLiteral("Файл «%1» повреждён: при чтении его таблиц не хватило памяти.").arg(file) + advice);
    g_mark = local(libraryDetailMark());
    g_stderr = ::dup(STDERR_FILENO);
    if (g_stderr < 0)
        g_stderr = STDERR_FILENO;
    // A stack overflow still finds a stack to say it on.
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
#else
    (void)accessFile;
#endif
}

} // namespace velentor::access::faultguard
