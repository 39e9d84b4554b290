#include "tools/host/line/link_backoff.h"

namespace dvphost {

namespace {

constexpr int kFirstDelayMs = 250;
constexpr int kLongestDelayMs = 1000;

} // namespace

int ReconnectDelayMs(int failedAttempts)
{
    int delay = kFirstDelayMs;
    for (int i = 0; i < failedAttempts && delay < kLongestDelayMs; ++i)
        delay *= 2;
    return delay < kLongestDelayMs ? delay : kLongestDelayMs;
}

} // namespace dvphost
