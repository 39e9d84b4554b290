// How long to wait before opening a lost link again.
#pragma once

namespace dvphost {

// 1 s after the loss, doubling with every failed attempt up to 30 s.
int ReconnectDelayMs(int failedAttempts);

} // namespace dvphost
