#pragma once

#include <QVariant>
#include <QtGlobal>

#include <deque>
#include <vector>

namespace velentor::store {

// One column of a query's result, kept compactly. Indicator columns are mostly empty, so a column is loaded
// sparse (a presence bit per row and only the values that exist); a column that turns out mostly filled, or that
// is written to, becomes a dense array of doubles (NaN for no value); a text turns it into plain variants.
class ColumnData
{
public:
    std::size_t size() const { return m_size; }
    QVariant get(std::size_t row) const;
    void set(std::size_t row, const QVariant& value);
    void append(const QVariant& value);
    void appendDouble(double value);
    void appendNull();
    void insert(std::size_t row, const QVariant& value);
    void erase(std::size_t row);
    void clear();
    // Called once the rows are loaded: a mostly filled column goes dense, for quicker reading.
    void finishLoading();

private:
    enum class Mode { Sparse, Dense, Generic };
    static bool isNumeric(const QVariant& value);
    double sparseValue(std::size_t row) const;
    void toDense();
    void toGeneric();

    Mode m_mode = Mode::Sparse;
    std::size_t m_size = 0;
    std::vector<quint64> m_present;     // sparse: one bit per row
    std::vector<quint32> m_valuesBefore; // sparse: how many values precede each 64-row word
    std::vector<double> m_values;       // sparse: the existing values in row order
    std::deque<double> m_dense;         // dense: every row, NaN for no value
    std::deque<QVariant> m_any;         // generic
};

} // namespace velentor::store
