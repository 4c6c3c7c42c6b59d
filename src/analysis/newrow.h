#pragma once

#include "store/connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

// What a row added in an analysis grid (Таб_БАК, Таб_ОАК, Таб_ОАМ, Таб_Ден) starts with, so that it is never saved
// without the date, nor in a person's view without the person.
namespace velentor::analysis {

struct NewRowContext
{
    QString table;
    // The person whose rows the grid shows; empty for the whole table.
    QString person;
    // The sex picker's choice ("м", "ж"), taken when the person has no examination of the kind with a sex.
    QString pickedSex;
    QDate today;
};

// Дата today; in a person's view also Имя, the person, and Пол, the sex of their latest examination of the kind
// (or the picker's). By column name, for the query's new-row hook; a column the view does not show is written too.
QList<std::pair<QString, QVariant>> newRowValues(const store::Connection& connection, const NewRowContext& context);

// The sex of a person's latest examination in an analysis table that has one written; empty when none does.
QString latestSex(const store::Connection& connection, const QString& table, const QString& person);

// The columns that cannot be emptied in the grid: Дата, and Имя in a person's view.
QStringList requiredColumns(bool personView);

} // namespace velentor::analysis
