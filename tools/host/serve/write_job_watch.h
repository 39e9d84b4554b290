// One write job the server queued, followed through the exchanges the
// communication thread reports, until the PLC confirmed it, it failed, or
// the driver discarded it unsent (it does so, without a result, when
// another job of its station is abandoned first).
#pragma once

#include "tools/host/line/comm_events.h"

namespace dvphost {

// No reply in time, or one only after its time.
bool NothingCameBack(const ReplyFault &fault);

class WriteJobWatch {
public:
    enum Step {
        Pending,
        FirstTryUnanswered, // its first try got no reply: resends follow, the client need not wait
        Confirmed,
        Failed,    // status and fault of the exchange say how
        Discarded, // never sent
    };

    // workEpoch: what announceWork returned after the job was queued.
    WriteJobWatch(int hostRef, unsigned long long workEpoch)
        : hostRef_(hostRef), workEpoch_(workEpoch)
    {
    }

    Step note(const Exchange &exchange);

private:
    int hostRef_;
    unsigned long long workEpoch_;
    bool seen_ = false;
    bool toldUnanswered_ = false;
    int otherJobsEnded_ = 0;
};

} // namespace dvphost
