// «Сменить пароль базы…»: the open database re-keyed in place, the window kept as it was.
#include "tform_glavn.h"

#include "dbfile/dbfile.h"
#include "firstrun.h"
#include "guard.h"
#include "passwordsetting.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/storeerror.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace velentor::app {

namespace {

// The window's open queries (their edits in progress saved before), closed so the file can be replaced and opened
// again afterwards with the SQL, bound values and current row they had.
class QueriesAround
{
public:
    QueriesAround(QObject& owner, store::Connection& connection)
    {
        const auto all = owner.findChildren<store::Query*>();
        for (store::Query* q : all) {
            if (&q->connection() == &connection && q->isOpen()) {
                m_open.push_back({q, q->recNo()});
                q->close();
            }
        }
    }
    void reopen()
    {
        for (const Open& o : m_open) {
            o.query->open();
            if (o.recNo > 0 && o.query->recordCount() > 0)
                o.query->setRecNo(std::min(o.recNo, o.query->recordCount()));
        }
    }

private:
    struct Open
    {
        store::Query* query;
        int recNo;
    };
    std::vector<Open> m_open;
};

bool currentPasswordFits(const QString& path, const QString& password)
{
    try {
        store::Connection probe;
        probe.open(path, password);
        return true;
    } catch (const store::StoreError& e) {
        if (e.cause() == store::ErrorCause::WrongPasswordOrNotADatabase)
            return false;
        throw;
    }
}

} // namespace

void TForm_Glavn::СменитьПарольClick()
{
    if (!Connection.isOpen())
        abortSilently();
    const QString path = Connection.path();
    const std::optional<PasswordAnswer> current =
        m_dialogs.askPassword(QStringLiteral("Текущий пароль базы %1:").arg(store::schema::kDatabaseFileName), false);
    if (!current)
        return;
    if (!currentPasswordFits(path, current->password)) {
        m_dialogs.warning(QStringLiteral("Текущий пароль введён неверно.\rПароль базы не изменён."));
        return;
    }
    const std::optional<ChosenPassword> chosen =
        askNewPasswordTwice(m_dialogs, QStringLiteral("Новый пароль базы %1:").arg(store::schema::kDatabaseFileName),
                            m_password.canRemember());
    if (!chosen)
        return;

    // An edit in progress is saved first, as leaving its row would; a refusal the user does not pass over stops
    // before anything changes.
    if (!saveEditsInProgress(QStringLiteral("Сменить пароль без этого изменения?")))
        return;
    // The file is replaced by its re-keyed copy, so nothing may hold it open meanwhile; whatever happens, the window
    // is connected again afterwards, with the new password or, when the change failed, the old one.
    QueriesAround queries(*this, Connection);
    Connection.close();
    QString failure, failureDetail;
    try {
        dbfile::changePassword(path, current->password, chosen->password);
    } catch (const store::StoreError& e) {
        failure = e.message();
        failureDetail = e.detail();
    }
    const QString inUse = failure.isEmpty() ? chosen->password : current->password;
    Connection.open(path, inUse);
    queries.reopen();
    УпорядочиваниеТаблиц();
    if (!failure.isEmpty()) {
        m_dialogs.warning(failure, failureDetail);
        return;
    }
    m_password.useForSession(chosen->password);
    if (chosen->remember || m_password.hasRemembered())
        rememberOrSay(m_password, m_dialogs, chosen->password);
    m_dialogs.information(QStringLiteral("Пароль базы изменён.\rСтарый пароль к файлу %1 больше не подходит.")
                              .arg(QDir::toNativeSeparators(path)));
}

} // namespace velentor::app
