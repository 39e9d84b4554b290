#include "tools/sim/precise_alarm.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>

#ifdef Q_OS_LINUX
#  include <sys/prctl.h>
#  include <sys/timerfd.h>
#  include <unistd.h>
#endif

namespace dvpsim {

namespace {

// A woken thread runs some tens of microseconds after its timer expired,
// more on a busy machine: the timer rings this much early, and the alarm
// waits out the rest on the processor.
constexpr qint64 kWakeUpLeadNs = 60000;

} // namespace

qint64 MonotonicNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PreciseAlarm::PreciseAlarm(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    // The kernel may ring a timer of this thread up to its slack late, 50 µs
    // by default, to gather wake-ups: more than a paced reply may lose.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    descriptor_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &PreciseAlarm::ring);
    }
#endif
}

PreciseAlarm::~PreciseAlarm()
{
    notifier_.reset();
#ifdef Q_OS_LINUX
    if (descriptor_ >= 0)
        close(descriptor_);
#endif
}

void PreciseAlarm::callAt(qint64 dueNs, std::function<void()> call)
{
    call_ = std::move(call);
    dueNs_ = dueNs;
#ifdef Q_OS_LINUX
    if (descriptor_ >= 0) {
        // steady_clock is CLOCK_MONOTONIC on Linux. A zero time disarms.
        const qint64 ringNs = qMax(dueNs - kWakeUpLeadNs, qint64(0));
        itimerspec when{};
        when.it_value.tv_sec = time_t(ringNs / 1000000000);
        when.it_value.tv_nsec = long(ringNs % 1000000000);
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
            when.it_value.tv_nsec = 1;
        timerfd_settime(descriptor_, TFD_TIMER_ABSTIME, &when, nullptr);
        return;
    }
#endif
    const qint64 leftNs = dueNs - MonotonicNowNs();
    const int leftMs = leftNs <= 0 ? 0 : int((leftNs + 999999) / 1000000);
    QTimer::singleShot(leftMs, Qt::PreciseTimer, this, &PreciseAlarm::ring);
}

void PreciseAlarm::ring()
{
#ifdef Q_OS_LINUX
    if (descriptor_ >= 0) {
        quint64 expirations = 0;
        if (read(descriptor_, &expirations, sizeof expirations) != sizeof expirations)
            return; // nothing due: a call replaced before it rang
        while (MonotonicNowNs() < dueNs_) {
        }
    }
#endif
    if (!call_)
        return;
    std::function<void()> call = std::move(call_);
    call_ = nullptr;
    call();
}

} // namespace dvpsim
