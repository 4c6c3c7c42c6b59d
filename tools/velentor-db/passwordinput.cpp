/*
 * Gets a secret from an environment variable or one line of stdin. The variable wins; a terminal
 * gets a prompt and a silent read, while piped input skips both. Both stdin routes end in the same
 * line reader.
 */
#include "passwordinput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace velentor::tools {

namespace {

// Restores the terminal's echo however the read ends.
class EchoOff
{
public:
    EchoOff()
    {
        if (tcgetattr(STDIN_FILENO, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // With ECHO off, ECHONL still shows the Enter key's newline, so later output starts on
            // a fresh line.
            quiet.c_lflag |= ECHONL;
            // Stays false on failure, so the destructor restores only settings that were really
            // changed.
            m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff()
    {
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};

std::optional<QString> readLine()
{
    std::string line;
    int c = 0;
    // Tells an empty line from ended input: "\n" gives an empty string, immediate EOF gives
    // nullopt.
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!any)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

} // namespace

bool stdinIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

std::optional<QString> promptLine(const QString& prompt)
{
    if (!stdinIsTerminal())
        return readLine();
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    const EchoOff echoOff;
    return readLine();
}

std::optional<QString> readPassword(const char* environmentVariable, const QString& prompt)
{
    // A variable set to nothing still counts, giving an empty password without a prompt.
    if (const char* value = std::getenv(environmentVariable))
        return QString::fromLocal8Bit(value);
    return promptLine(prompt);
}

} // namespace velentor::tools
