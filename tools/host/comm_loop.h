// The communication thread: alternates ComCommunication and DataCom over the
// link, and reports every exchange to the main thread through an EventQueue.
#pragma once

#include "dvp_driver.h"
#include "tools/host/comm_events.h"
#include "tools/host/driver_api.h"
#include "tools/host/link.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

namespace dvphost {

class CommLoop : public QThread {
public:
    using LinkFactory = std::function<std::unique_ptr<Link>()>;

    // With pacePasses, the thread halts after each read pass (ReadPassDone,
    // or a cyclic read given up) until resumePass.
    CommLoop(const DriverApi &api, ComInfo &info, LinkFactory makeLink, int timeoutMs,
             bool pacePasses);
    ~CommLoop() override;

    // The function to register with RegistCallBackFuncIntf.
    static StatusCallback statusCallback();

    EventQueue &events() { return events_; }
    // Call after queuing requests; the Idle event whose epoch reaches the
    // value returned says they are all served.
    unsigned long long announceWork();
    void resumePass();
    void stop();

protected:
    void run() override;

private:
    static void DVP_CALL OnOnceReadDone(int32_t handle, int32_t hostCode, int32_t hostRef,
                                        int32_t outcome);
    Exchange exchange(Link &link, const ComFrame &frame);
    void waitForWork(unsigned long long seenEpoch);

    DriverApi api_;
    ComInfo &info_;
    LinkFactory makeLink_;
    int timeoutMs_;
    bool pacePasses_;
    EventQueue events_;
    std::atomic<unsigned long long> epoch_{0};
    std::atomic<bool> stopping_{false};
    QMutex wakeMutex_;
    QWaitCondition wake_;
    QSemaphore resume_;
    // Written by the status callback, which runs inside DataCom on this thread.
    Exchange notification_;
};

} // namespace dvphost
