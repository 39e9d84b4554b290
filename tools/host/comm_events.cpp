#include "tools/host/comm_events.h"

#include <QMutexLocker>

namespace dvphost {

void EventQueue::push(const CommEvent &event)
{
    QMutexLocker locker(&mutex_);
    events_.push_back(event);
    arrived_.wakeAll();
}

bool EventQueue::pop(CommEvent &event, int timeoutMs)
{
    QMutexLocker locker(&mutex_);
    if (events_.empty())
        arrived_.wait(&mutex_, (unsigned long)timeoutMs);
    if (events_.empty())
        return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

} // namespace dvphost
