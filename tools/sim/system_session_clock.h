// The program's session clock: the system's monotonic clock, with the calls
// waiting in one queue on one precise alarm.
#pragma once

#include "tools/sim/precise_alarm.h"
#include "tools/sim/session_clock.h"

#include <QPointer>

#include <map>

namespace dvpsim {

class SystemSessionClock : public SessionClock {
public:
    SystemSessionClock() = default;
    SystemSessionClock(const SystemSessionClock &) = delete;
    SystemSessionClock &operator=(const SystemSessionClock &) = delete;

    qint64 nowNs() const override { return MonotonicNowNs(); }
    void callAt(qint64 dueNs, QObject *context, std::function<void()> call) override;

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> call;
    };

    void ringDue();

    PreciseAlarm alarm_;
    std::multimap<qint64, Waiting> waiting_; // by due time, equal times in order of setting
};

} // namespace dvpsim
