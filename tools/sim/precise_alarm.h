// One call at a moment of the monotonic clock, to the microsecond where the
// system allows (a timer descriptor on Linux), through the event loop: Qt's
// timers count whole milliseconds, more than a reply's pacing may be off.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace dvpsim {

// Nanoseconds of the monotonic clock the alarm is set on.
qint64 MonotonicNowNs();

class PreciseAlarm : public QObject {
public:
    explicit PreciseAlarm(QObject *parent = nullptr);
    ~PreciseAlarm() override;

    // One call at a time: the next is set once this one has rung.
    void callAt(qint64 dueNs, std::function<void()> call);

private:
    void ring();

    std::function<void()> call_;
    qint64 dueNs_ = 0;
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace dvpsim
