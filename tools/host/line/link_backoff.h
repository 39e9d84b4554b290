// How long to wait before opening a lost link again.
#pragma once

namespace dvphost {

// 250 ms after the loss, doubling with every failed attempt up to 1 s: a
// peer that is back is used again within a second, and a refused connection
// or a port that will not open costs the line nothing.
int ReconnectDelayMs(int failedAttempts);

} // namespace dvphost
