#include "tools/sim/precise_alarm.h"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>

#ifdef Q_OS_LINUX
#  include <sys/timerfd.h>
#  include <unistd.h>
#endif

namespace dvpsim {

qint64 MonotonicNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PreciseAlarm::PreciseAlarm(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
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
#ifdef Q_OS_LINUX
    if (descriptor_ >= 0) {
        // steady_clock is CLOCK_MONOTONIC on Linux. A zero time disarms.
        itimerspec when{};
        when.it_value.tv_sec = time_t(dueNs / 1000000000);
        when.it_value.tv_nsec = long(dueNs % 1000000000);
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
    }
#endif
    if (!call_)
        return;
    std::function<void()> call = std::move(call_);
    call_ = nullptr;
    call();
}

} // namespace dvpsim
