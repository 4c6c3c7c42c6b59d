#pragma once

#include "dialogservice.h"

#include <QString>

#include <exception>
#include <functional>

namespace velentor::app {

// Stops a handler after it has told the user why; shows nothing further.
struct SilentAbort
{
};

[[noreturn]] inline void abortSilently()
{
    throw SilentAbort{};
}

// A library's own English words, marked as such, for a box's details.
QString libraryWords(const QString& engineText);

// Runs one user-triggered handler: a silent abort shows nothing, any other failure the default error report.
void runGuarded(DialogService& dialogs, const std::function<void()>& handler);

} // namespace velentor::app
