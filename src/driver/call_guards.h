// What a host must not do, caught where a lock would hang or shared state
// would tear: a call back into the driver from the status callback, and a
// second thread in the communication functions at once. Each costs the
// exchange one atomic operation, so the driver refuses rather than trusts.
#pragma once

#include <QThread>

#include <atomic>

// The communication functions, entered by one caller at a time.
class CommunicationGate {
public:
    // False when another call is inside: that caller must leave at once.
    bool enter() noexcept { return !busy_.exchange(true, std::memory_order_acquire); }
    void leave() noexcept { busy_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> busy_{false};
};

// Holds the gate for one call, when it got in.
class GateEntry {
public:
    explicit GateEntry(CommunicationGate &gate) : gate_(gate), entered_(gate.enter()) {}
    ~GateEntry()
    {
        if (entered_)
            gate_.leave();
    }
    GateEntry(const GateEntry &) = delete;
    GateEntry &operator=(const GateEntry &) = delete;

    bool entered() const { return entered_; }

private:
    CommunicationGate &gate_;
    const bool entered_;
};

// The thread inside the status callback, if any. Only that thread writes
// it, so only that thread can find its own id in it.
class CallbackThread {
public:
    bool isCurrent() const
    {
        return thread_.load(std::memory_order_relaxed) == QThread::currentThreadId();
    }

    // Marks the calling thread for the callback's duration.
    template <typename Call> void run(Call call)
    {
        thread_.store(QThread::currentThreadId(), std::memory_order_relaxed);
        call();
        thread_.store(nullptr, std::memory_order_relaxed);
    }

private:
    std::atomic<Qt::HANDLE> thread_{nullptr};
};
