// A session clock for the simulator's tests: it stands still until the test
// moves it, then rings the calls due on the way, each at its time.
#pragma once

#include "tools/sim/session_clock.h"

#include <QPointer>

#include <map>

namespace dvpsim::test {

class VirtualSessionClock : public SessionClock {
public:
    static constexpr qint64 kMs = 1000000;

    qint64 nowNs() const override { return now_; }
    void callAt(qint64 dueNs, QObject *context, std::function<void()> call) override
    {
        waiting_.emplace(qMax(dueNs, now_), Waiting{context, std::move(call)});
    }

    // Moves the clock to untilNs, ringing every call due by then in the
    // order of their times, the clock at each call's time.
    void advanceTo(qint64 untilNs)
    {
        while (!waiting_.empty() && waiting_.begin()->first <= untilNs) {
            now_ = waiting_.begin()->first;
            const Waiting due = std::move(waiting_.begin()->second);
            waiting_.erase(waiting_.begin());
            if (due.context)
                due.call();
        }
        now_ = qMax(now_, untilNs);
    }
    void advanceBy(qint64 ns) { advanceTo(now_ + ns); }
    // Rings every call, however far ahead; none may keep setting new ones.
    void runAll()
    {
        while (!waiting_.empty())
            advanceTo(waiting_.begin()->first);
    }

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> call;
    };

    qint64 now_ = 0;
    std::multimap<qint64, Waiting> waiting_;
};

} // namespace dvpsim::test
