// Time as the line handling reads it: milliseconds of a monotonic clock. The
// program reads the system's; a test reads one it moves itself.
#pragma once

#include <QElapsedTimer>

namespace dvphost {

class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
    // The caller pauses until untilMs: a clock the caller moves itself (a
    // test's) moves there now; the system's gets there by itself.
    virtual void pauseUntil(qint64 untilMs) { Q_UNUSED(untilMs) }
};

// The system's monotonic clock, counted from the object's making.
class SteadyClock : public Clock {
public:
    SteadyClock() { started_.start(); }
    qint64 nowMs() const override { return started_.elapsed(); }

private:
    QElapsedTimer started_;
};

} // namespace dvphost
