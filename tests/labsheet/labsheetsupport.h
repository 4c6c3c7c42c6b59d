/*
 * Builds the recogniser's parts for three kinds of sheet from the standard schema's columns, so
 * that a test can read a text as one kind while the other two stay known as foreign. One Kinds
 * object owns the resolvers and the unit converter and lends them to each recognise call. The text
 * may be a literal or a sample file decoded by sheetText.
 */
#pragma once
// The recogniser set up for one kind of the standard schema, as the form and velentor-db set it up.
#include "labsheet/recogniser.h"
#include "store/standardschema.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

// GoogleTest finds PrintTo by the argument's namespace, so for QString it has to stand in the
// global one.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace velentor::labsheet::test {

class Kinds
{
public:
    Kinds()
    {
        for (const auto& [kind, table] : {std::pair{QStringLiteral("БАК"), QStringLiteral("Таб_БАК")},
                                          {QStringLiteral("ОАК"), QStringLiteral("Таб_ОАК")},
                                          {QStringLiteral("ОАМ"), QStringLiteral("Таб_ОАМ")}})
            m_resolvers.insert(kind, std::shared_ptr<IndicatorResolver>(
                                         makeIndicatorResolver(store::standardschema::indicators(table))));
    }

    SheetRecognition recognise(const QString& text, const QString& kind) const
    {
        RecogniserSetup setup;
        setup.kindName = kind;
        // The setup holds bare pointers into this object. A kind that is not in the map gives a
        // null resolver here.
        setup.resolver = m_resolvers.value(kind).get();
        for (auto it = m_resolvers.cbegin(); it != m_resolvers.cend(); ++it)
            if (it.key() != kind)
                setup.otherKinds.append({it.key(), it.value().get()});
        setup.units = m_units.get();
        return recogniseSheet(text, setup);
    }

private:
    QMap<QString, std::shared_ptr<IndicatorResolver>> m_resolvers;
    std::unique_ptr<UnitConverter> m_units = makeUnitConverter();
};

inline QString sheetText(const QString& name)
{
    QFile f(QStringLiteral(VELENTOR_SHEETS_DIR "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return decodeSheetText(f.readAll());
}

} // namespace velentor::labsheet::test
