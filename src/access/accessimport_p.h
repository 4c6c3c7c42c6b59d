#pragma once

// The conversion's report file, written whole under a temporary name beside its place while the database is built
// and put in place after the database, never over a file the user has unless asked. Not for use outside src/access.

#include "store/tempfile.h"

#include <QString>

#include <memory>

namespace velentor::access::detail {

class PendingReport
{
public:
    PendingReport(QString path, bool replace, bool mayMove);
    ~PendingReport();
    PendingReport(const PendingReport&) = delete;
    PendingReport& operator=(const PendingReport&) = delete;

    // Writes and syncs the text under the temporary name; store::StoreError with a Russian message on failure.
    void write(const QString& text);
    // Puts the written report in place: the path it got, or empty with `problem` saying why not.
    QString place(QString* problem);

private:
    QString m_path;
    bool m_replace;
    bool m_mayMove;
    std::unique_ptr<store::tempfile::Beside> m_temp;
};

} // namespace velentor::access::detail
