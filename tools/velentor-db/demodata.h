#pragma once

#include <QDate>

#include <cstdint>

namespace velentor::store {
class Connection;
}

namespace velentor::tools {

// Writes a believable family's records into a database that already has the standard schema: analyses of every
// kind and densitometry over several years, reminders (overdue, done and future), medications, doctor visits and
// neoplasm findings. The same seed and the same today give the same rows; dates are counted back from today.
void fillDemoData(store::Connection& connection, const QDate& today, std::uint32_t seed = 20240517);

} // namespace velentor::tools
