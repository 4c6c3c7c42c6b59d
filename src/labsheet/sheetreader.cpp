/*
 * Builds an indicator resolver for each laboratory kind from an open database, adds a unit
 * converter, and hands sheets to the recogniser with them. The columns are read once, in the
 * constructor; read() uses only what was built there, so later changes to the tables are not seen.
 */
#include "sheetreader.h"

#include "analysis/examination.h"
#include "store/connection.h"

namespace velentor::labsheet {

namespace {

const QStringList kKinds = {QStringLiteral("БАК"), QStringLiteral("ОАК"), QStringLiteral("ОАМ")};

QStringList indicatorNames(const store::Connection& connection, const QString& table)
{
    QStringList names;
    // A database without this table gives an empty list instead of an error.
    if (!connection.hasTable(table))
        return names;
    for (const analysis::IndicatorColumn& c : analysis::indicatorColumns(connection, table))
        names << c.name;
    return names;
}

} // namespace

KindSheetReader::KindSheetReader(const store::Connection& connection, const QString& kind)
    : m_kind(kindName(kind)), m_table(tableOfKind(kind))
{
    m_resolver = makeIndicatorResolver(indicatorNames(connection, m_table));
    // A kind not in the list leaves m_kind empty, and then all of kKinds land among the others.
    for (const QString& other : kKinds)
        if (other != m_kind)
            m_others.emplace_back(other, makeIndicatorResolver(indicatorNames(connection, tableOfKind(other))));
    m_units = makeUnitConverter();
}

KindSheetReader::~KindSheetReader() = default;

SheetRecognition KindSheetReader::read(const QString& text) const
{
    RecogniserSetup setup;
    setup.kindName = m_kind;
    setup.resolver = m_resolver.get();
    // The setup borrows plain pointers; this object keeps the ownership.
    for (const auto& [name, resolver] : m_others)
        setup.otherKinds.append({name, resolver.get()});
    setup.units = m_units.get();
    return recogniseSheet(text, setup);
}

QString KindSheetReader::kindName(const QString& typed)
{
    const QString upper = typed.trimmed().toUpper();
    return kKinds.contains(upper) ? upper : QString();
}

QString KindSheetReader::tableOfKind(const QString& kind)
{
    const QString name = kindName(kind);
    return name.isEmpty() ? QString() : QStringLiteral("Таб_") + name;
}

} // namespace velentor::labsheet
