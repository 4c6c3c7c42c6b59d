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

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QtCharts>
#include <QtWidgets>

#include <gtest/gtest.h>

#include <memory>

namespace velentor::testing {

// The password setting as the tests give it.
class FixedPassword : public app::PasswordSetting
{
public:
    explicit FixedPassword(QString password) : m_password(std::move(password)) {}
    std::optional<QString> read() override { return m_password; }
    bool canRemember() const override { return false; }
    void remember(const QString&) override {}
    void forget() override {}

private:
    QString m_password;
};

// A data folder with a database built by the test, and the real main window started in it.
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
