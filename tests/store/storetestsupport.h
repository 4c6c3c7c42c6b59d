#pragma once

#include "store/connection.h"
#include "store/query.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velentor::store::test {

// A fresh database file in a temporary folder, with the Russian locale pinned so that numbers read "5,5".
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ASSERT_TRUE(m_dir.isValid());
    }

    QString path(const QString& name = QStringLiteral("test.db")) const { return m_dir.filePath(name); }

    // A small analysis-like table: key, Имя, Дата, Пол and two indicators.
    static void createSampleTable(Connection& c)
    {
        c.exec(QStringLiteral("CREATE TABLE t (Код INTEGER PRIMARY KEY AUTOINCREMENT, Имя TEXT, Дата DATETIME, "
                              "Пол TEXT, Глюкоза REAL, Холестерин REAL)"));
    }

    static std::unique_ptr<Query> openQuery(Connection& c, const QString& sql)
    {
        auto q = std::make_unique<Query>(c, QStringLiteral("Q"));
        q->clearSql();
        q->addSql(sql);
        q->open();
        return q;
    }

    QTemporaryDir m_dir;
};

} // namespace velentor::store::test
