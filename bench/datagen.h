#pragma once

#include <QString>
#include <QStringList>

namespace velentor::bench {

// Rows per table of one generated database.
struct DataShape
{
    int bakRows = 0;   // Таб_БАК
    int oakRows = 0;   // Таб_ОАК
    int oamRows = 0;   // Таб_ОАМ
    int denRows = 0;   // Таб_Ден
    int reminders = 0; // Таб_Напоминания
    int medications = 0;
    int doctorVisits = 0;
    int neoplasms = 0;
};

// The family of the generated databases: six persons, three men and three women.
struct Person
{
    QString name;
    QString sex; // "м" or "ж"
};
const QList<Person>& persons();

// A family's lifetime: six persons over 40 years, each analysis roughly monthly (about 3000 rows per analysis
// table), reminders and journals. Most indicator cells of a row are empty, as in real examinations.
DataShape lifetimeShape();
// 100 000 rows in Таб_БАК and 20 000 in each other analysis table (scaled down by the given factor for profiling).
DataShape stressShape(double scale = 1.0);

// Writes a new encrypted database with the standard schema and the given rows, deterministically (fixed seed,
// fixed dates). The file is written under a temporary name and renamed at the end, so a cached file is always
// whole. One transaction, prepared statements.
void generate(const QString& path, const QString& password, const DataShape& shape);

// The day serials the generated dates span (whole days, inclusive).
int firstDay();
int lastDay();

} // namespace velentor::bench
