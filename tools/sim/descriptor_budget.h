// How many clients the process can hold open connections for.
#pragma once

namespace dvpsim {

// The connections the process's descriptor limit leaves room for, beside
// what the event loop, the listening socket and standard streams take;
// a very large number where the platform sets no such limit.
int ConnectionsWithinDescriptorLimit();

} // namespace dvpsim
