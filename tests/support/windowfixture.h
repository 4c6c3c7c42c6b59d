#pragma once

#include "app/passwordsetting.h"
#include "app/tform_glavn.h"
#include "fakedialogs.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"
#include "windowview.h"

#include "app/datagrid.h"
#include "app/navigatorbar.h"
#include "store/query.h"
#include "store/statement.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QtCharts>
#include <QtWidgets>

#include <gtest/gtest.h>

#include <memory>

namespace velentor::testing {

// The password setting as the tests give it: a fixed password, or nothing stored (the window asks); with a keyring,
// the stored password is the keyring's entry and remembering replaces it.
class FixedPassword : public app::PasswordSetting
{
public:
    explicit FixedPassword(std::optional<QString> password, bool keyring = false)
        : m_password(std::move(password)), m_keyring(keyring)
    {
    }
    std::optional<QString> read() override
    {
        if (m_session)
            return m_session;
        m_fromKeyring = m_keyring && m_password.has_value();
        return m_password;
    }
    bool canRemember() const override { return m_keyring; }
    std::optional<app::NotRemembered> remember(const QString& password) override
    {
        if (refusal)
            return refusal;
        if (m_keyring)
            m_password = password;
        return std::nullopt;
    }
    void forget() override
    {
        if (m_keyring)
            m_password.reset();
    }
    bool hasRemembered() override { return m_keyring && m_password.has_value(); }
    const std::optional<QString>& stored() const { return m_password; }
    const std::optional<QString>& session() const { return m_session; }
    // Set: the keyring offered to remember but does not take the password (none runs behind the session bus).
    std::optional<app::NotRemembered> refusal;

private:
    std::optional<QString> m_password;
    bool m_keyring = false;
};

// A data folder with a database built by the test, and the real main window started in it.
// Shows the page that holds widget, through every tab control above it.
inline void bringIntoView(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
                if (tabs->indexOf(w) >= 0)
                    tabs->setCurrentWidget(w);
                break;
            }
    QCoreApplication::processEvents();
}

class WindowFixture : public ::testing::Test
{
protected:
    static constexpr const char* kPassword = "testpass1";

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ASSERT_TRUE(m_dir.isValid());
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        clockNow = QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    }
    void TearDown() override
    {
        view.reset();
        window.reset();
        QDir::setCurrent(m_previousFolder);
    }

    QString databasePath() const { return m_dir.path() + QStringLiteral("/DB_Velentor.mdb"); }
    QString dataFolder() const { return m_dir.path(); }

    // Creates the standard (empty) database; fill it through db() before starting the window.
    store::Connection& createDatabase()
    {
        m_db = std::make_unique<store::Connection>();
        m_db->open(databasePath(), QString::fromLatin1(kPassword), store::Connection::OpenMode::CreateIfMissing);
        store::standardschema::createAll(*m_db);
        return *m_db;
    }
    store::Connection& db() { return *m_db; }

    // One analysis row with one indicator's value, written straight to the file.
    void addAnalysisRow(const QString& table, const QString& name, double date, const QString& sex,
                        const QString& indicator, const QVariant& value)
    {
        store::Statement st(db(), QStringLiteral("INSERT INTO %1 (Имя, Дата, Пол, %2) VALUES (?, ?, ?, ?)")
                                      .arg(store::quoteIdentifier(table), store::quoteIdentifier(indicator)));
        st.bind(1, name);
        st.bind(2, date);
        st.bind(3, sex);
        st.bind(4, value);
        st.step();
    }

    // A second, independent connection, to see what reached the file.
    std::unique_ptr<store::Connection> reopen() const
    {
        auto c = std::make_unique<store::Connection>();
        c->open(databasePath(), QString::fromLatin1(kPassword));
        return c;
    }

    // The window seen through its controls' names (windowview.h).
    WindowView& startWindow()
    {
        view.reset();
        window = std::make_unique<app::TForm_Glavn>(dialogs, password, [this] { return clockNow; });
        window->resize(1345, 696);
        window->show();
        view = std::make_unique<WindowView>(*window);
        return *view;
    }

    // Starts the window and presses the connect button.
    WindowView& connectWindow()
    {
        startWindow();
        window->Подключится->click();
        return *view;
    }

    static double serial(int y, int m, int d) { return store::dayserial::fromDate(QDate(y, m, d)); }

    FakeDialogs dialogs;
    FixedPassword password{QString::fromLatin1(kPassword)};
    QDateTime clockNow;
    std::unique_ptr<app::TForm_Glavn> window;
    std::unique_ptr<WindowView> view;

private:
    QTemporaryDir m_dir;
    QString m_previousFolder;
    std::unique_ptr<store::Connection> m_db;
};

} // namespace velentor::testing
