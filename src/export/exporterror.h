#pragma once

#include <QString>
#include <stdexcept>

namespace velentor::exports {

// The one failure type of the backup copy and the workbook writer; its message is readable by a user.
class ExportError : public std::runtime_error
{
public:
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velentor::exports
