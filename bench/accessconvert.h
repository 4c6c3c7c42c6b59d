#pragma once

namespace velentor::bench {

struct Settings;
// Item 9: `velentor-db import` of the lifetime Access file against mdbtools' mdb-export writing every table of the
// same file (the reading limit), alternating round by round.
void itemAccess(const Settings& s);

} // namespace velentor::bench
