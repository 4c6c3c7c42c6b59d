#pragma once

#include <QString>

#include <memory>

// The unit printed beside a value on a laboratory's sheet, against the unit an indicator is kept in.
namespace velentor::labsheet {

struct UnitReading
{
    enum class State {
        Own,       // no unit printed, or the indicator's own: the value is taken as printed
        Converted, // a known other unit: the value times factor is in the indicator's own unit
        Unknown,   // a unit the indicator is not kept in and that cannot be converted: the value is not taken
    };
    State state = State::Own;
    double factor = 1.0;
    QString ownUnit; // the indicator's unit as shown ("г/л"), when known
};

// Unit text of an indicator -> factor to the indicator's own unit.
class UnitConverter
{
public:
    virtual ~UnitConverter() = default;
    virtual UnitReading read(const QString& indicator, const QString& unitText) const = 0;
};

// The converter the program uses: the usual units of the standard indicators as Russian laboratories print them,
// their Latin and typographic spellings (10^9/L, ×10⁹/л, тыс/мкл), and the common conversions (г/дл, мг/дл).
// An indicator whose unit it does not know takes its value with any unit.
std::unique_ptr<UnitConverter> makeUnitConverter();

// The unit as compared: lower case, Cyrillic letters for the usual Latin spellings, powers of ten as "10^N".
QString normalUnit(const QString& unitText);

} // namespace velentor::labsheet
