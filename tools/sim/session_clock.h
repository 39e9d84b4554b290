// Time as a session reads it: nanoseconds of a monotonic clock, and calls at
// moments of it. The program's clock is the system's, its calls ring through
// the event loop; a test's clock moves only when the test moves it.
#pragma once

#include <QObject>

#include <functional>

namespace dvpsim {

class SessionClock {
public:
    virtual ~SessionClock() = default;
    virtual qint64 nowNs() const = 0;
    // call at dueNs, at once if that has passed; not once context is gone.
    // Any number of calls may wait, each rings once.
    virtual void callAt(qint64 dueNs, QObject *context, std::function<void()> call) = 0;
};

} // namespace dvpsim
