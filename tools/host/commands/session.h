// What a command needs while it runs: the parsed options, the loaded driver,
// the settings record lent to it and the communication thread.
#pragma once

#include "dvp_driver.h"
#include "tools/host/line/comm_loop.h"
#include "tools/host/line/driver_api.h"
#include "tools/host/commands/host_options.h"
#include "tools/host/presentation/report.h"

namespace dvphost {

enum ExitStatus {
    kExitOk = 0,
    kExitExchangeFailed = 1,
    kExitUsage = 2,
    kExitNoLink = 3,
    // A write sent whose confirmation never came, and which its read-back
    // did not show taken: the PLC may hold the value or not.
    kExitOutcomeUnknown = 4,
};

struct Session {
    const HostOptions &options;
    const DriverApi &api;
    ComInfo &info;
    CommLoop &loop;
    ReportStyle style;
    int nextHostRef = 1;          // tells our requests apart in callbacks and result records
    QString linkLoss = QString(); // why the link broke, once it has: nothing more is sent
};

// Each runs one command to its end and returns its exit status.
int RunRead(Session &session);
int RunWrite(Session &session);
int RunPoll(Session &session);
int RunServe(Session &session);
// serve --map: the Modbus addresses of the PLC's devices.
int PrintServeMap();
// The next event of the communication thread within kEventWaitMs; a notice
// is printed on the way and taken as none.
bool TakeEvent(CommLoop &loop, CommEvent &event);

// What a poll's communication thread takes from the image at the end of a pass.
std::function<PassValues()> PollValues(const DriverApi &api, const HostOptions &options);

} // namespace dvphost
