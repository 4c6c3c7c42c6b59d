// The compact column storage must read back exactly what was put in, whichever form it holds the column in.
#include "store/columndata.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

using velentor::store::ColumnData;

namespace {

// The size is checked first, so the loop never asks for a row past the column's end. A failed
// ASSERT leaves only this function, and the test goes on to its next step.
void expectSame(const ColumnData& column, const std::vector<QVariant>& reference, const char* when)
{
    ASSERT_EQ(column.size(), reference.size()) << when;
    for (std::size_t row = 0; row < reference.size(); ++row)
        ASSERT_EQ(column.get(row), reference[row]) << when << ", row " << row;
}

struct Case
{
    // Also becomes the suffix of the test's name, so it must be unique and hold just letters,
    // digits and underscores.
    const char* name;
    double fillRatio; // share of rows that hold a value
    // Puts a text in each filled row with row % 7 == 3, such as 3, 10 and 17.
    bool withText;
};

class ColumnDataTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(ColumnDataTest, ReadsBackWhatWasLoadedAndWritten)
{
    const Case c = GetParam();
    // The fixed seed gives the same pattern of gaps in each run, so a failure can be repeated.
    QRandomGenerator random(42);
    ColumnData column;
    std::vector<QVariant> reference;
    // 200 rows cross several 64-row words, so word boundaries are exercised.
    for (int row = 0; row < 200; ++row) {
        QVariant v;
        // generateDouble() stays below 1, so ratio 1.0 fills each row and 0.0 none. Row 40 yields
        // 40 * 0.5 - 20 = 0.0, which must not read back as null.
        if (random.generateDouble() < c.fillRatio)
            v = (c.withText && row % 7 == 3) ? QVariant(QStringLiteral("т%1").arg(row)) : QVariant(row * 0.5 - 20);
        if (v.isValid() && v.typeId() == QMetaType::Double)
            column.appendDouble(v.toDouble());
        else if (!v.isValid())
            column.appendNull();
        else
            column.append(v);
        reference.push_back(v);
    }
    expectSame(column, reference, "after loading");
    column.finishLoading();
    expectSame(column, reference, "after finishing the load");

    // From here each change is made to the column and to the reference alike.
    column.set(130, QVariant(0.0));
    reference[130] = QVariant(0.0);
    column.set(5, QVariant());
    reference[5] = QVariant();
    expectSame(column, reference, "after writing");

    // Row 64 opens the second word, so the rows from there on move up by one; erase(0) then moves
    // everything down, leaving 7.25 at row 63.
    column.insert(64, QVariant(7.25));
    reference.insert(reference.begin() + 64, QVariant(7.25));
    column.erase(0);
    reference.erase(reference.begin());
    expectSame(column, reference, "after inserting and erasing");

    column.set(10, QVariant(QStringLiteral("текст")));
    reference[10] = QVariant(QStringLiteral("текст"));
    expectSame(column, reference, "after a text");
}

INSTANTIATE_TEST_SUITE_P(Forms, ColumnDataTest,
                         ::testing::Values(Case{"empty", 0.0, false}, Case{"sparse", 0.1, false},
                                           Case{"dense", 0.9, false}, Case{"full", 1.0, false},
                                           Case{"mixed_text", 0.6, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
