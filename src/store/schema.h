#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace velentor::store::schema {

// The tables the program reads and writes, with the fewest columns each must have.
struct TableSpec
{
    QString name;
    int fewestColumns;
};

const std::vector<TableSpec>& tables();
int fewestColumns(const QString& table);

inline const QString kDatabaseFileName = QStringLiteral("DB_Velentor.mdb");

// The densitometry columns charted against the classification lines, compared exactly.
const QStringList& tScoreColumns();
bool isTScoreColumn(const QString& name);

// Position of the first indicator column in the analysis tables (key, Имя, Дата, Пол come first).
constexpr int kFirstIndicatorColumn = 4;

} // namespace velentor::store::schema
