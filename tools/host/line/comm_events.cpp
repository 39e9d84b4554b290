#include "tools/host/line/comm_events.h"

#include <chrono>

namespace dvphost {

void EventQueue::push(CommEvent event)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
    }
    arrived_.notify_all();
    // Held while it runs: once setPushListener has returned, the listener
    // it replaced is never called again.
    std::lock_guard<std::mutex> lock(listenerMutex_);
    if (listener_)
        listener_();
}

void EventQueue::setPushListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener_ = std::move(listener);
}

bool EventQueue::pop(CommEvent &event, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return !events_.empty(); }))
        return false;
    event = std::move(events_.front());
    events_.pop_front();
    return true;
}

} // namespace dvphost
