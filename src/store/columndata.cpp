/*
 * Holds one column in one of three forms: sparse (a bit per row plus the values present), dense (a
 * number per row) or generic (a variant per row). Appending numbers keeps the current form,
 * finishLoading() settles whether sparse pays off, and edits move a sparse column to dense. A
 * value that is not a floating-point number makes it generic, and it stays so until clear().
 */
#include "columndata.h"

#include <bit>
#include <cmath>
#include <limits>

namespace velentor::store {

namespace {
// Marks an empty row among plain numbers, so a NaN given as a value reads back as null.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}
} // namespace

// Null counts as numeric so that empty cells do not force the generic form. Integers do not count:
// one of them makes the column generic and keeps its own type.
bool ColumnData::isNumeric(const QVariant& v)
{
    if (isNull(v))
        return true;
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Float;
}

double ColumnData::sparseValue(std::size_t row) const
{
    const std::size_t word = row / 64;
    const unsigned bit = row % 64;
    const quint64 bits = m_present[word];
    if (!((bits >> bit) & 1U))
        return kNoValue;
    // Counts the values in earlier rows of the same word. Row 70 is bit 6 of word 1; with 10
    // values before that word and 2 in rows 64 to 69, its value is m_values[12].
    const quint64 below = bit == 0 ? 0 : (bits & ((quint64(1) << bit) - 1));
    return m_values[m_valuesBefore[word] + static_cast<std::size_t>(std::popcount(below))];
}

QVariant ColumnData::get(std::size_t row) const
{
    switch (m_mode) {
    case Mode::Generic:
        return m_any[row];
    case Mode::Dense: {
        const double v = m_dense[row];
        return std::isnan(v) ? QVariant() : QVariant(v);
    }
    case Mode::Sparse:
        break;
    }
    const double v = sparseValue(row);
    return std::isnan(v) ? QVariant() : QVariant(v);
}

void ColumnData::toDense()
{
    if (m_mode != Mode::Sparse)
        return;
    std::deque<double> dense;
    for (std::size_t row = 0; row < m_size; ++row)
        dense.push_back(sparseValue(row));
    // The new array is filled completely before the swap, since sparseValue() reads the old ones.
    m_dense.swap(dense);
    m_present = {};
    m_valuesBefore = {};
    m_values = {};
    m_mode = Mode::Dense;
}

void ColumnData::toGeneric()
{
    if (m_mode == Mode::Generic)
        return;
    std::deque<QVariant> any;
    // get() reads by the current mode, so the mode may change only after this loop.
    for (std::size_t row = 0; row < m_size; ++row)
        any.push_back(get(row));
    m_any.swap(any);
    m_present = {};
    m_valuesBefore = {};
    m_values = {};
    m_dense = {};
    m_mode = Mode::Generic;
}

void ColumnData::set(std::size_t row, const QVariant& value)
{
    // Must precede the other steps, as it decides which array the value goes to.
    if (!isNumeric(value))
        toGeneric();
    if (m_mode == Mode::Sparse)
        toDense(); // writes go to a plain array
    if (m_mode == Mode::Generic)
        m_any[row] = value;
    else
        m_dense[row] = isNull(value) ? kNoValue : value.toDouble();
}

void ColumnData::append(const QVariant& value)
{
    if (!isNumeric(value)) {
        toGeneric();
        m_any.push_back(value);
        ++m_size;
        return;
    }
    if (isNull(value))
        appendNull();
    else
        appendDouble(value.toDouble());
}

void ColumnData::appendDouble(double value)
{
    switch (m_mode) {
    case Mode::Generic:
        m_any.push_back(std::isnan(value) ? QVariant() : QVariant(value));
        break;
    case Mode::Dense:
        m_dense.push_back(value);
        break;
    case Mode::Sparse: {
        const std::size_t word = m_size / 64;
        // Each 64th row opens a new word and notes how many values came before it, which
        // sparseValue() relies on.
        if (word == m_present.size()) {
            m_present.push_back(0);
            m_valuesBefore.push_back(static_cast<quint32>(m_values.size()));
        }
        if (!std::isnan(value)) {
            m_present[word] |= quint64(1) << (m_size % 64);
            m_values.push_back(value);
        }
        break;
    }
    }
    ++m_size;
}

void ColumnData::appendNull()
{
    appendDouble(kNoValue);
}

void ColumnData::insert(std::size_t row, const QVariant& value)
{
    if (!isNumeric(value))
        toGeneric();
    // An inserted row would shift the bits of all later rows, so the sparse form is given up
    // first. In the other forms this call does nothing.
    toDense();
    if (m_mode == Mode::Generic)
        m_any.insert(m_any.begin() + static_cast<std::ptrdiff_t>(row), value);
    else
        m_dense.insert(m_dense.begin() + static_cast<std::ptrdiff_t>(row), isNull(value) ? kNoValue : value.toDouble());
    ++m_size;
}

void ColumnData::erase(std::size_t row)
{
    toDense();
    if (m_mode == Mode::Generic)
        m_any.erase(m_any.begin() + static_cast<std::ptrdiff_t>(row));
    else
        m_dense.erase(m_dense.begin() + static_cast<std::ptrdiff_t>(row));
    --m_size;
}

void ColumnData::clear()
{
    *this = ColumnData();
}

void ColumnData::finishLoading()
{
    if (m_mode != Mode::Sparse)
        return;
    // With 100 rows, 51 values make the column dense and 50 leave it sparse.
    if (m_values.size() * 2 > m_size)
        toDense();
    else
        m_values.shrink_to_fit();
}

} // namespace velentor::store
