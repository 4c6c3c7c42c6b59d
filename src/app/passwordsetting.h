#pragma once

#include <QString>

#include <optional>

namespace velentor::app {

// The DatabasePassword setting: the environment variable VELENTOR_DB_PASSWORD, otherwise the system keyring where
// one runs. Never written in the clear, logged or shown.
class PasswordSetting
{
public:
    virtual ~PasswordSetting() = default;
    virtual std::optional<QString> read();
    virtual bool canRemember() const;
    virtual void remember(const QString& password);
    virtual void forget();
    // True when the last read came from the keyring (so a wrong one can be forgotten).
    bool cameFromKeyring() const { return m_fromKeyring; }

protected:
    bool m_fromKeyring = false;
};

} // namespace velentor::app
