/*
 * Looks up the database password in three places in turn, and stores, checks or deletes it in the
 * system keyring. Each keyring operation first asks keyringWanted() and then waits in runJob()
 * until the job has finished, so callers get a plain result. Builds without the keychain library
 * keep the same methods, which then have nothing to remember or forget.
 */
#include "passwordsetting.h"

#include "dialogservice.h"

#include <QEventLoop>
#include <QtGlobal>

#ifdef VELENTOR_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace velentor::app {

namespace {
// Service and key together name the one keyring entry: change either and a password already stored
// is no longer found.
const QString kService = QStringLiteral("Velentor");
const QString kKey = QStringLiteral("DatabasePassword");

bool keyringWanted()
{
    // Tests and headless runs keep the keyring out of the way.
    return qEnvironmentVariableIsEmpty("VELENTOR_NO_KEYRING") &&
           !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

#ifdef VELENTOR_HAVE_KEYCHAIN
// Runs a keyring job to its end; the window does not react meanwhile.
void runJob(QKeychain::Job& job)
{
    // The job lives on the caller's stack, so it must not delete itself; its error and text are
    // read after this returns.
    job.setAutoDelete(false);
    job.setKey(kKey);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
#endif
} // namespace

std::optional<QString> PasswordSetting::read()
{
    // Cleared first, so that a password from the session or the environment does not keep the mark
    // of an earlier keyring read.
    m_fromKeyring = false;
    if (m_session)
        return m_session;
    // Set but empty counts as an answer: the result is then an empty string, not nullopt, and the
    // keyring is not asked.
    if (qEnvironmentVariableIsSet("VELENTOR_DB_PASSWORD"))
        return qEnvironmentVariable("VELENTOR_DB_PASSWORD");
#ifdef VELENTOR_HAVE_KEYCHAIN
    if (keyringWanted()) {
        QKeychain::ReadPasswordJob job(kService);
        runJob(job);
        if (job.error() == QKeychain::NoError) {
            m_fromKeyring = true;
            return job.textData();
        }
    }
#endif
    return std::nullopt;
}

bool PasswordSetting::canRemember() const
{
#ifdef VELENTOR_HAVE_KEYCHAIN
    // Judged from the environment alone, without asking the keyring, so remember() can still fail
    // after a true here.
    return keyringWanted();
#else
    return false;
#endif
}

std::optional<NotRemembered> PasswordSetting::remember([[maybe_unused]] const QString& password)
{
    const QString noKeyring = QStringLiteral("в системе не запущена связка ключей (хранилище паролей)");
#ifdef VELENTOR_HAVE_KEYCHAIN
    if (!keyringWanted())
        return NotRemembered{noKeyring, QStringLiteral("нет сеанса D-Bus или связка ключей отключена")};
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(password);
    runJob(job);
    switch (job.error()) {
    case QKeychain::NoError:
        return std::nullopt;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return NotRemembered{QStringLiteral("связка ключей (хранилище паролей) не дала доступа"), job.errorString()};
    default:
        // Without a secrets service on the session bus the keyring's answer is "no backend" or a D-Bus error.
        return NotRemembered{noKeyring, job.errorString()};
    }
#else
    return NotRemembered{noKeyring, QStringLiteral("программа собрана без связки ключей")};
#endif
}

bool PasswordSetting::hasRemembered()
{
#ifdef VELENTOR_HAVE_KEYCHAIN
    if (!keyringWanted())
        return false;
    QKeychain::ReadPasswordJob job(kService);
    runJob(job);
    return job.error() == QKeychain::NoError;
#else
    return false;
#endif
}

void PasswordSetting::forget()
{
#ifdef VELENTOR_HAVE_KEYCHAIN
    if (!keyringWanted())
        return;
    // Deletes the keyring entry only: a session password stays, and read() goes on returning it.
    QKeychain::DeletePasswordJob job(kService);
    runJob(job);
#endif
}

void rememberOrSay(PasswordSetting& setting, DialogService& dialogs, const QString& password)
{
    if (const std::optional<NotRemembered> failure = setting.remember(password))
        dialogs.warning(QStringLiteral("Пароль не запомнен: %1.\rПри следующем запуске программа снова спросит пароль.")
                            .arg(failure->reason),
                        failure->detail);
}

} // namespace velentor::app
