/*
 * Holds the fixed lists that describe the database: which tables belong to it and which
 * densitometry columns count as T-scores. Each list is a function-local static, built on the first
 * call and handed out by const reference, so callers share one copy. The two lookups scan these
 * lists and compare names exactly, case included.
 */
#include "schema.h"

namespace velentor::store::schema {

const std::vector<TableSpec>& tables()
{
    static const std::vector<TableSpec> list = {
        {QStringLiteral("Таб_БАК"), 88},
        {QStringLiteral("Таб_ОАК"), 40},
        {QStringLiteral("Таб_ОАМ"), 40},
        {QStringLiteral("Таб_Ден"), 52},
        {QStringLiteral("Таб_Напоминания"), 5},
        {QStringLiteral("Таб_рефЗначБАК"), 56},
        {QStringLiteral("Таб_рефЗначОАК"), 36},
        {QStringLiteral("Таб_рефЗначОАМ"), 35},
        {QStringLiteral("Tab_Lek"), 4},
        {QStringLiteral("Таб_ПоходыВрач"), 3},
        {QStringLiteral("Таб_Новообразования"), 3},
    };
    return list;
}

int fewestColumns(const QString& table)
{
    for (const TableSpec& t : tables())
        if (t.name == table)
            return t.fewestColumns;
    // No listed table has a minimum of 0, so this result also tells the caller that the name is
    // not in the list.
    return 0;
}

const QStringList& tScoreColumns()
{
    // L1-L4 has no AM entry because standardschema.cpp names its age-matched score a Z-score.
    static const QStringList names = {
        QStringLiteral("Позв_L1_YA_Тпоказатель"),
        QStringLiteral("Позв_L1_AM_Тпоказатель"),
        QStringLiteral("Позв_L2_YA_Тпоказатель"),
        QStringLiteral("Позв_L2_AM_Тпоказатель"),
        QStringLiteral("Позв_L3_YA_Тпоказатель"),
        QStringLiteral("Позв_L3_AM_Тпоказатель"),
        QStringLiteral("Позв_L4_YA_Тпоказатель"),
        QStringLiteral("Позв_L4_AM_Тпоказатель"),
        QStringLiteral("Позв_L1-L4_YA_Тпоказатель"),
        QStringLiteral("Шейка_бедра_левая_YA_Тпоказатель"),
        QStringLiteral("Итого_шейка_бедра_левая_YA_Тпоказатель"),
        QStringLiteral("Шейка_бедра_правая_YA_Тпоказатель"),
        QStringLiteral("Итого_шейка_бедра_правая_YA_Тпоказатель"),
    };
    return names;
}

bool isTScoreColumn(const QString& name)
{
    return tScoreColumns().contains(name, Qt::CaseSensitive);
}

} // namespace velentor::store::schema
