/*
 * Converts between a field's stored value and the types callers work with. A Field keeps only a
 * query pointer and a column index, so each read asks the query for its current row, edit buffer
 * included, and each setter ends in setCurrentValue, which starts an edit from Browse. The
 * conversions of Query at the end also serve the grid text and the conflict report.
 */
#include "query.h"

#include "dayserial.h"
#include "textformat.h"

#include <cmath>

namespace velentor::store {

namespace {

bool isNullVariant(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Empty values read as 0; numbers as they are; text through the given locale reading.
double numericValue(const QVariant& v, double (*parse)(const QString&))
{
    if (isNullVariant(v))
        return 0;
    const int t = v.typeId();
    if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int)
        return v.toDouble();
    const QString text = v.toString();
    return text.isEmpty() ? 0 : parse(text);
}

} // namespace

QString Field::name() const
{
    return m_query->fieldName(m_index);
}
FieldType Field::type() const
{
    return m_query->fieldType(m_index);
}
QVariant Field::value() const
{
    return m_query->currentValue(m_index);
}
bool Field::isNull() const
{
    return isNullVariant(value());
}
QString Field::asString() const
{
    return m_query->valueText(value(), m_index);
}
double Field::asFloat() const
{
    return m_query->valueFloat(value());
}
double Field::asDaySerial() const
{
    return m_query->valueSerial(value());
}
QDateTime Field::asDateTime() const
{
    return dayserial::toDateTime(asDaySerial());
}
void Field::setValue(const QVariant& v)
{
    m_query->setCurrentValue(m_index, v);
}
void Field::setAsString(const QString& text)
{
    // Text columns keep blank text as typed; in the other types blank text becomes null, so a
    // cleared date is stored as NULL, not as 0.
    const FieldType t = type();
    if (t == FieldType::Text || t == FieldType::Other) {
        setValue(text);
        return;
    }
    if (text.trimmed().isEmpty()) {
        setValue(QVariant());
        return;
    }
    if (t == FieldType::Date)
        setValue(textformat::parseDate(text));
    else if (t == FieldType::Integer) {
        const double v = textformat::parseNumber(text);
        setValue(v == std::floor(v) ? QVariant(static_cast<double>(v)) : QVariant(v));
    } else
        setValue(textformat::parseNumber(text));
}
void Field::setAsFloat(double v)
{
    setValue(v);
}
void Field::setAsDateTime(const QDateTime& v)
{
    setValue(v.isValid() ? QVariant(dayserial::fromDateTime(v)) : QVariant());
}

// ---- How a query reads a field's value ----

QString Query::valueText(const QVariant& v, int field) const
{
    if (isNullVariant(v))
        return {};
    // The index is not checked here, so the caller passes a valid field.
    const FieldType type = m_fields[static_cast<std::size_t>(field)].type;
    const int t = v.typeId();
    const bool numeric = t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int;
    if (!numeric)
        return v.toString();
    const double d = v.toDouble();
    if (type == FieldType::Date)
        return textformat::dateText(d);
    // Whole values go through qint64 and print with no fraction: 1200000.0 gives 1200000. The
    // bound keeps the cast in range and inside the whole numbers a double holds exactly (up to
    // 2^53, about 9.007e15).
    if (type == FieldType::Integer && d == std::floor(d) && std::fabs(d) < 9e15)
        return QString::number(static_cast<qint64>(d));
    return textformat::number(d);
}

double Query::valueFloat(const QVariant& v) const
{
    return numericValue(v, &textformat::parseNumber);
}

double Query::valueSerial(const QVariant& v) const
{
    return numericValue(v, &textformat::parseDate);
}

} // namespace velentor::store
