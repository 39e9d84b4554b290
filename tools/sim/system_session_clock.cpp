#include "tools/sim/system_session_clock.h"

#include <vector>

namespace dvpsim {

void SystemSessionClock::callAt(qint64 dueNs, QObject *context, std::function<void()> call)
{
    const bool first = waiting_.empty() || dueNs < waiting_.begin()->first;
    waiting_.emplace(dueNs, Waiting{context, std::move(call)});
    if (first)
        alarm_.callAt(dueNs, [this] { ringDue(); });
}

void SystemSessionClock::ringDue()
{
    // Only the calls due now: one that a call sets for now rings after the
    // event loop has had its turn, as a session yielding to the others wants.
    std::vector<Waiting> due;
    const qint64 now = MonotonicNowNs();
    while (!waiting_.empty() && waiting_.begin()->first <= now) {
        due.push_back(std::move(waiting_.begin()->second));
        waiting_.erase(waiting_.begin());
    }
    for (const Waiting &waiting : due) {
        if (waiting.context)
            waiting.call();
    }
    if (!waiting_.empty())
        alarm_.callAt(waiting_.begin()->first, [this] { ringDue(); });
}

} // namespace dvpsim
