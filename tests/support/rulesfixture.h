#pragma once

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/standardschema.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velentor::testing {

// A standard database in a temporary folder, with no window: the rules work on the store alone.
class RulesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ASSERT_TRUE(m_dir.isValid());
        db.open(m_dir.filePath(QStringLiteral("rules.db")), QStringLiteral("k"),
                store::Connection::OpenMode::CreateIfMissing);
        store::standardschema::createAll(db);
    }

    static double serial(int y, int m, int d) { return store::dayserial::fromDate(QDate(y, m, d)); }
    static qreal x(int y, int m, int d)
    {
        return static_cast<qreal>(QDateTime(QDate(y, m, d), QTime(0, 0)).toMSecsSinceEpoch());
    }

    store::Connection db;

private:
    QTemporaryDir m_dir;
};

} // namespace velentor::testing
