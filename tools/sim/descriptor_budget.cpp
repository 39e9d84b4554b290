#include "tools/sim/descriptor_budget.h"

#include <climits>

#if !defined(_WIN32)
#  include <sys/resource.h>
#endif

namespace dvpsim {

namespace {

// Standard streams, the listening socket, the event loop's own and some to spare.
constexpr long kReservedDescriptors = 32;

} // namespace

int ConnectionsWithinDescriptorLimit()
{
#if defined(_WIN32)
    return INT_MAX;
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur > rlim_t(INT_MAX))
        return INT_MAX;
    const long room = long(limit.rlim_cur) - kReservedDescriptors;
    return room > 1 ? int(room) : 1;
#endif
}

} // namespace dvpsim
