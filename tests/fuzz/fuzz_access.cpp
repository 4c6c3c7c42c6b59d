// The Access reader on damaged files: the header check, then every table's rows. Any outcome but a value or
// AccessError is a finding. libmdb underneath is not instrumented; it is why the window reads Access files only in
// a child process.

#include "fuzzsupport.h"

#include "access/accessfile.h"
#include "access/accessheader.h"

#include <QFile>

#include <cstdlib>
#include <unistd.h>

using namespace velentor;
using fuzz::check;

namespace {

// One scratch file per process, rewritten for every input: the reader works on paths, as the program does.
const QString& scratchPath()
{
    static const QString path = [] {
        char name[] = "/tmp/fuzz_access.XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        return QString::fromLocal8Bit(name);
    }();
    return path;
}

void readAll(const QString& path)
{
    access::AccessFile::Options options;
    options.catchComplaints = false; // a sanitizer's report must reach the terminal
    access::AccessFile file(path, options);
    for (const access::Table& table : file.tables()) {
        qint64 rows = 0;
        file.readRows(table, [&](const std::vector<access::Value>& values) {
            ++rows;
            check(values.size() == static_cast<size_t>(table.columns.size()),
                  QStringLiteral("a row of %1 values for %2 columns").arg(values.size()).arg(table.columns.size()));
        });
        // A file not compacted holds more live rows than its definition counts; fewer is a failure.
        check(rows >= table.rowCount,
              QStringLiteral("%1 rows read of %2 without a failure").arg(rows).arg(table.rowCount));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initQt(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The decoders alone, on the raw bytes.
    access::decode::jet4Text(data, std::min<std::size_t>(size, 4096));
    if (size >= 17)
        access::decode::decimal(data, data[0] % 29);

    {
        QFile file(scratchPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        const access::Header header = access::readHeader(scratchPath());
        check(header.pageSize == 2048 || header.pageSize == 4096, QStringLiteral("page size %1").arg(header.pageSize));
        readAll(scratchPath());
    } catch (const access::AccessError& e) {
        check(!e.message().isEmpty(), QStringLiteral("an empty failure message"));
    }
    return 0;
}
