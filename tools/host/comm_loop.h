// The communication thread: alternates ComCommunication and DataCom over the
// link, and reports every exchange to the main thread through an EventQueue.
#pragma once

#include "dvp_driver.h"
#include "tools/host/comm_events.h"
#include "tools/host/driver_api.h"
#include "tools/host/link.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace dvphost {

class CommLoop {
public:
    using LinkFactory = std::function<std::unique_ptr<Link>()>;

    // With pacePasses, the thread halts after each read pass (ReadPassDone,
    // or a cyclic read given up) until resumePass.
    CommLoop(const DriverApi &api, ComInfo &info, LinkFactory makeLink, int timeoutMs,
             bool pacePasses);
    ~CommLoop();
    CommLoop(const CommLoop &) = delete;
    CommLoop &operator=(const CommLoop &) = delete;

    // The function to register with RegistCallBackFuncIntf.
    static StatusCallback statusCallback();

    EventQueue &events() { return events_; }
    // Call after queuing requests; the Idle event whose epoch reaches the
    // value returned says they are all served.
    unsigned long long announceWork();
    void resumePass();
    // Starts the thread, which opens the link first (LinkOpened or LinkFailed).
    void start();
    void stop();

private:
    void run();
    static void DVP_CALL OnOnceReadDone(int32_t handle, int32_t hostCode, int32_t hostRef,
                                        int32_t outcome);
    Exchange exchange(Link &link, const ComFrame &frame);
    void waitForWork(unsigned long long seenEpoch);
    void waitForResume();

    DriverApi api_;
    ComInfo &info_;
    LinkFactory makeLink_;
    int timeoutMs_;
    bool pacePasses_;
    EventQueue events_;
    std::atomic<unsigned long long> epoch_{0};
    std::atomic<bool> stopping_{false};
    // Guards the wake-ups: new work, a consumed pass, the stop.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    int resumes_ = 0;
    std::thread thread_;
    // Written by the status callback, which runs inside DataCom on this thread.
    Exchange notification_;
};

} // namespace dvphost
