#pragma once

// What libxlsxwriter's failures mean, said by this program: the library prints its own diagnostics in English on
// stderr, naming the temporary file; those are kept off stderr while a workbook is written.

#include <QString>

#include <xlsxwriter.h>

namespace velentor::exports {

// While it lives, stderr goes to /dev/null (the program has no other threads writing there meanwhile).
class QuietStderr
{
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};

// The reason of a failure in Russian; errorNumber is errno right after the failed call, for file errors.
QString xlsxFailureText(lxw_error error, int errorNumber);

} // namespace velentor::exports
