/*
 * Silences stderr for the life of a QuietStderr by swapping its file descriptor, and turns library
 * error codes into Russian reasons.
 */
#include "xlsxfailure.h"

#include "store/errorreason.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace velentor::exports {

QuietStderr::QuietStderr()
{
    // Text buffered earlier has to reach the real stderr before the switch.
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If either call failed, stderr stays as it is.
    if (m_saved >= 0 && null >= 0)
        ::dup2(null, STDERR_FILENO);
    if (null >= 0)
        ::close(null);
}

QuietStderr::~QuietStderr()
{
    if (m_saved >= 0) {
        // Flushed while still redirected, so buffered library output goes to /dev/null, not to the
        // restored stderr.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
}

QString xlsxFailureText(lxw_error error, int errorNumber)
{
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("не хватает памяти");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        // For file errors the system's reason says more than the library's code; zero means none
        // was recorded.
        return errorNumber != 0 ? store::errorreason::systemErrorText(errorNumber)
                                : QStringLiteral("ошибка записи файла");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("текст ячейки длиннее 32 767 знаков, больше, чем вмещает ячейка книги");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("строк или столбцов больше, чем вмещает лист книги");
    default:
        return QStringLiteral("внутренняя ошибка библиотеки книг (код %1)").arg(static_cast<int>(error));
    }
}

} // namespace velentor::exports
