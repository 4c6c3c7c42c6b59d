#pragma once

#include <QString>

#include <optional>

namespace velentor::app {

class DialogService;

// Why the keyring did not take a password: reason is said to the user, detail (the keyring's own words) goes in the
// box's details.
struct NotRemembered
{
    QString reason;
    QString detail;
};

// The DatabasePassword setting: the password this session was given by the window (a database it created, restored
// or re-keyed), otherwise the environment variable VELENTOR_DB_PASSWORD, otherwise the system keyring where one runs.
// Never written in the clear, logged or shown.
class PasswordSetting
{
public:
    virtual ~PasswordSetting() = default;
    virtual std::optional<QString> read();
    virtual bool canRemember() const;
    // Stores the password in the keyring; nothing when it is stored there, otherwise why not.
    virtual std::optional<NotRemembered> remember(const QString& password);
    virtual void forget();
    // True when the keyring holds an entry (which a new password must then replace).
    virtual bool hasRemembered();
    // From now on read() gives this password: the window has just made the file use it.
    void useForSession(const QString& password) { m_session = password; }
    // True when the last read came from the keyring (so a wrong one can be forgotten).
    bool cameFromKeyring() const { return m_fromKeyring; }

protected:
    bool m_fromKeyring = false;
    std::optional<QString> m_session;
};

// Remembers the password the user asked to remember; when the keyring does not take it, says so at once, with the
// reason, so the next start asking again comes as no surprise.
void rememberOrSay(PasswordSetting& setting, DialogService& dialogs, const QString& password);

} // namespace velentor::app
