#pragma once

#include <string>
#include <vector>

namespace velentor::bench {

// CLOCK_MONOTONIC, shared by every process of the machine, so a child can stamp a moment the parent measures from.
long long monotonicNs();

struct ProcessResult
{
    int exitCode = -1;     // -1 when killed or not started
    long long startNs = 0; // monotonic, just before fork
    double seconds = 0;    // fork to reaped
    std::string out;       // stdout, unless discarded
    std::string err;
    bool timedOut = false;
};

struct ProcessRequest
{
    std::vector<std::string> argv; // argv[0] is the program path
    std::string stdinFile;         // empty: /dev/null
    bool discardStdout = false;    // send stdout to /dev/null instead of capturing it
    std::string workingDirectory;  // empty: inherit
    int timeoutSeconds = 900;
};

// fork/exec and wait; the child is killed (by its own pid) when it outlives the timeout.
ProcessResult runProcess(const ProcessRequest& request);

// The middle of the measurements (0 for none).
double median(std::vector<double> values);

// The path of the running executable.
std::string selfExe();

} // namespace velentor::bench
