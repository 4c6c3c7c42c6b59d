// Zero-fill: 0 into every empty indicator cell of the rows a query holds.
#include "zerofill.h"

#include "store/connection.h"
#include "store/query.h"
#include "store/schema.h"

#include <vector>

namespace velentor::analysis {

namespace {

void writeZeros(store::Query& query, const std::vector<int>& fields)
{
    query.edit();
    for (const int i : fields)
        query.field(i).setAsFloat(0.0);
    query.post();
}

// Fills one row with a single post. Should the row be refused, its cells are written one by one, so that the cells
// before the refused one are written exactly as a cell-by-cell fill would have left them.
void fillRow(store::Query& query, const std::vector<int>& fields)
{
    try {
        writeZeros(query, fields);
        return;
    } catch (...) {
        query.cancel();
    }
    for (const int i : fields) {
        try {
            writeZeros(query, {i});
        } catch (...) {
            query.cancel();
            throw;
        }
    }
}

} // namespace

void zeroFill(store::Query& query)
{
    const int n = query.recordCount();
    // One transaction for the whole fill: a single commit instead of one per row. On a failure what was written
    // before it is committed all the same; a crash mid-way leaves the file as it was before the fill.
    store::Transaction transaction(query.connection());
    const store::Query::RowWalk walk(query);
    try {
        std::vector<int> empty;
        for (int r = 1; r <= n; ++r) {
            query.setRecNo(r);
            const int fieldCount = query.fieldCount();
            empty.clear();
            for (int i = store::schema::kFirstIndicatorColumn; i < fieldCount; ++i)
                if (query.field(i).asString().isEmpty())
                    empty.push_back(i);
            if (!empty.empty())
                fillRow(query, empty);
        }
    } catch (...) {
        if (query.connection().inTransaction())
            transaction.commit();
        throw;
    }
    transaction.commit();
}

} // namespace velentor::analysis
