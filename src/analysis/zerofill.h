#pragma once

namespace velentor::store {
class Query;
}

namespace velentor::analysis {

// Writes 0 into every empty indicator cell (fields from the fifth on) of the rows the query holds, in one
// transaction; what was written before a failure is kept.
void zeroFill(store::Query& query);

} // namespace velentor::analysis
