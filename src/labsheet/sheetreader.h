#pragma once

#include "recogniser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velentor::store {
class Connection;
}

namespace velentor::labsheet {

// The recogniser set up for one laboratory kind of an open database, as the form and velentor-db use it: the kind's
// indicator columns, the other kinds' (to tell their lines and a sheet of another kind) and the units. This is the
// one place that chooses the resolver and the unit converter.
class KindSheetReader
{
public:
    // kind: "БАК", "ОАК" or "ОАМ". Reads the tables' columns; throws store::StoreError.
    KindSheetReader(const store::Connection& connection, const QString& kind);
    ~KindSheetReader();
    KindSheetReader(const KindSheetReader&) = delete;
    KindSheetReader& operator=(const KindSheetReader&) = delete;

    SheetRecognition read(const QString& text) const;
    const QString& kind() const { return m_kind; }
    const QString& table() const { return m_table; }

    // "Таб_ОАК" for "ОАК" (any letter case); empty for a name that is no laboratory kind.
    static QString tableOfKind(const QString& kind);
    // "ОАК" for "оак"; empty for a name that is no laboratory kind.
    static QString kindName(const QString& typed);

private:
    QString m_kind;
    QString m_table;
    std::unique_ptr<IndicatorResolver> m_resolver;
    std::vector<std::pair<QString, std::unique_ptr<IndicatorResolver>>> m_others;
    std::unique_ptr<UnitConverter> m_units;
};

} // namespace velentor::labsheet
