/*
 * Starts a program with a file as its standard input, gathers what it prints, and times it from
 * just before fork until it is reaped. One loop drains both output pipes, so a child that fills
 * one while the other stays silent is not blocked. Start, deadline and elapsed time come from the
 * same monotonic clock. Repeated timings can then be condensed into their median.
 */
#include "process.h"

#include <algorithm>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velentor::bench {

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::string selfExe()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating zero, so the string is built from the returned length; a
    // failure gives an empty path.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

namespace {

// Owns one descriptor, -1 meaning none, and closes it on each way out of runProcess. Copying is
// deleted so that no descriptor has two owners.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

} // namespace

ProcessResult runProcess(const ProcessRequest& request)
{
    ProcessResult result;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        result.err = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    Fd outRead(outPipe[0]), outWrite(outPipe[1]), errRead(errPipe[0]), errWrite(errPipe[1]);

    std::vector<char*> argv;
    for (const std::string& a : request.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    result.startNs = monotonicNs();
    const pid_t pid = fork();
    if (pid < 0) {
        result.err = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        const int in = open(request.stdinFile.empty() ? "/dev/null" : request.stdinFile.c_str(), O_RDONLY);
        const int out = request.discardStdout ? open("/dev/null", O_WRONLY) : outWrite.get();
        // dup2 clears close-on-exec on its copies, so 0, 1 and 2 survive execv while the original
        // pipe ends close. 126 marks a failed setup, 127 a failed execv.
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(errWrite.get(), 2) < 0)
            _exit(126);
        if (!request.workingDirectory.empty() && chdir(request.workingDirectory.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held these write ends, its reads would not reach end of file after the
    // child exits.
    outWrite.reset();
    errWrite.reset();

    const long long deadline = result.startNs + static_cast<long long>(request.timeoutSeconds) * 1000000000LL;
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outRead.get(), POLLIN, 0}, {errRead.get(), POLLIN, 0}};
        const long long leftMs = (deadline - monotonicNs()) / 1000000;
        if (leftMs <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // Waits at most a second at a time, then checks the deadline again.
        const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(leftMs, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // The end of a pipe can arrive as POLLHUP without POLLIN; the read that follows then
            // returns 0 and closes that side.
            if (!(i == 0 ? outOpen : errOpen) || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0)
                (i == 0 ? outOpen : errOpen) = false;
            else
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.seconds = static_cast<double>(monotonicNs() - result.startNs) / 1e9;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Taken by value because it is sorted here: {3, 1, 2} gives 2, {4, 1, 3, 2} gives (2 + 3) / 2 =
// 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace velentor::bench
