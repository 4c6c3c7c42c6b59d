#include "numberspinbox.h"

#include "store/textformat.h"

#include <QRegularExpression>

#include <algorithm>

namespace velentor::app {

QString NumberSpinBox::bareText(const QString& text) const
{
    QString t = text;
    if (!prefix().isEmpty() && t.startsWith(prefix()))
        t.remove(0, prefix().size());
    if (!suffix().isEmpty() && t.endsWith(suffix()))
        t.chop(suffix().size());
    return t;
}

QValidator::State NumberSpinBox::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    const QString t = bareText(input);
    if (t.isEmpty())
        return QValidator::Intermediate;
    // Digits with at most one decimal mark of either kind; no group separators, no exponent.
    static const QRegularExpression shape(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
    const QRegularExpressionMatch m = shape.match(t);
    if (!m.hasMatch())
        return QValidator::Invalid;
    if (m.capturedLength(3) > decimals())
        return QValidator::Invalid;
    const bool negative = m.captured(1) == QStringLiteral("-");
    if (negative && minimum() >= 0)
        return QValidator::Invalid;
    double value = 0;
    if (m.capturedLength(2) + m.capturedLength(3) == 0 || !store::textformat::tryParseNumber(t, &value))
        return QValidator::Intermediate; // a sign or a mark on its own: more is coming
    // More digits only take the value further from zero.
    if ((value > maximum() && value >= 0) || (value < minimum() && value <= 0))
        return QValidator::Invalid;
    if (value < minimum() || value > maximum())
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

double NumberSpinBox::valueFromText(const QString& text) const
{
    double value = 0;
    if (!store::textformat::tryParseNumber(bareText(text), &value))
        return this->value();
    return value;
}

QString NumberSpinBox::textFromValue(double value) const
{
    return store::textformat::locale().toString(value, 'f', decimals());
}

void NumberSpinBox::fixup(QString& input) const
{
    // Only a text that reads as a number may be corrected; the rest is left for the box to put back its value.
    double value = 0;
    if (store::textformat::tryParseNumber(bareText(input), &value))
        input = prefix() + textFromValue(std::clamp(value, minimum(), maximum())) + suffix();
}

} // namespace velentor::app
