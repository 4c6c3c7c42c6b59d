#pragma once

// Shared by the libFuzzer targets: a Qt application object for whatever needs one, and a loud stop on a finding.

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velentor::fuzz {

// Lives until the process ends: destroyed among the exit handlers it would outlive Qt's own globals.
inline void initQt(int* argc, char*** argv)
{
    static QCoreApplication* app = nullptr;
    if (!app && !QCoreApplication::instance())
        app = new QCoreApplication(*argc, *argv);
}

// A wrong answer is a finding like a crash: say what differed and abort, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const QString& what)
{
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what.toUtf8().constData());
    std::abort();
}

inline void check(bool ok, const QString& what)
{
    if (!ok)
        fail(what);
}

// The input as text, or as the fields it holds between NUL bytes.
inline QString utf8(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QList<QByteArray> parts(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
}

} // namespace velentor::fuzz
