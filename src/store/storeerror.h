#pragma once

#include <QString>
#include <stdexcept>

namespace velentor::store {

// The one failure type of the record store; its message is readable by a user.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace velentor::store
