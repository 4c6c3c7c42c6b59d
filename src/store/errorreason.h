#pragma once

#include "storeerror.h"

#include <QString>

// Turns an engine failure into a cause a person can act on and a Russian sentence that says it.
namespace velentor::store::errorreason {

// What the file system says about a database file, looked at when a failure is classified: the engine reports
// a deleted file as a read-only database and a folder closed for writing as a file it cannot open.
struct FileAccess
{
    bool exists = true;
    bool fileReadable = true;
    bool fileWritable = true;
    bool folderWritable = true;
};

// Looks at the file and its folder as this process may use them (access(2): a user allowed by its rights, such as
// root, counts as allowed).
FileAccess fileAccessOf(const QString& path);

struct Classified
{
    ErrorCause cause = ErrorCause::Other;
    QString subject; // the missing table or column, where the engine names it
};

// extendedCode is the engine's extended result code; engineText its message (for the missing table and column).
Classified classify(int extendedCode, const QString& engineText, const FileAccess& access);

// The Russian sentence for a cause: names the file (or its folder) at path and says what to do. Empty for Other.
QString reasonText(ErrorCause cause, const QString& path, const QString& subject = {});

// Why a database that opened cannot be written, or Other when it can (readOnlyByEngine: the engine opened it
// read-only).
ErrorCause readOnlyCause(const FileAccess& access, bool readOnlyByEngine);

// What a system error number means, in Russian words of this program (never the system's locale text), to follow
// a sentence naming the user's file: "на диске не осталось места", "нет права доступа", ...
QString systemErrorText(int error);

} // namespace velentor::store::errorreason
