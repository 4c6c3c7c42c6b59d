/*
 * Builds the settings of the three laboratory kinds. make derives both table names and the
 * date-ordered SELECT from the short name, so "ОАК" gives Таб_ОАК and Таб_рефЗначОАК, while column
 * and font settings are passed in for each kind.
 */
#include "labkind.h"

namespace velentor::analysis {

namespace {
LabKind make(const QString& name, int wide, int title, int heading, bool dataFont)
{
    LabKind k;
    k.name = name;
    k.table = QStringLiteral("Таб_") + name;
    k.referenceTable = QStringLiteral("Таб_рефЗнач") + name;
    k.fullSql = QStringLiteral("SELECT * FROM Таб_%1 ORDER BY Дата").arg(name);
    k.wideLeadingColumns = wide;
    k.titleFontSize = title;
    k.headingFontSize = heading;
    k.dataRowsFont = dataFont;
    return k;
}
} // namespace

LabKind LabKind::БАК()
{
    return make(QStringLiteral("БАК"), 3, 18, 16, true);
}
LabKind LabKind::ОАК()
{
    return make(QStringLiteral("ОАК"), 2, 16, 14, false);
}
LabKind LabKind::ОАМ()
{
    return make(QStringLiteral("ОАМ"), 2, 16, 14, false);
}

} // namespace velentor::analysis
