/*
 * Sets the core size limit to zero and clears the process's dumpable flag.
 */
#include "nocoredump.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace velentor::store {

void forbidCoreDumps() noexcept
{
    const rlimit none{0, 0};
    (void)::setrlimit(RLIMIT_CORE, &none);
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace velentor::store
