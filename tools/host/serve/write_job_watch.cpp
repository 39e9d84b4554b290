#include "tools/host/serve/write_job_watch.h"

#include "tools/host/line/status_codes.h"

namespace dvphost {

bool NothingCameBack(const ReplyFault &fault)
{
    return ReachOf(fault.kind) == FaultReach::Unanswered;
}

namespace {

bool NothingCameOrSent(const ReplyFault &fault)
{
    const FaultReach reach = ReachOf(fault.kind);
    return reach == FaultReach::Unanswered || reach == FaultReach::NotSent;
}

} // namespace

WriteJobWatch::Step WriteJobWatch::note(const Exchange &exchange)
{
    if (exchange.frameHostRef != hostRef_ || exchange.frameAccessKind != AccessWrite) {
        // The driver starts queued writes ahead of any read: besides the
        // job on the wire when ours was queued, no job taken after it ends
        // first unless ours is gone.
        if (!seen_ && exchange.jobEnded && exchange.workEpoch >= workEpoch_
            && ++otherJobsEnded_ >= 2)
            return Discarded;
        return Pending;
    }
    seen_ = true;
    if (IsAccepted(exchange.status))
        return exchange.jobEnded ? Confirmed : Pending;
    if (IsFailure(exchange.status))
        return Failed;
    if (!toldUnanswered_ && NothingCameOrSent(exchange.fault)) {
        toldUnanswered_ = true;
        return FirstTryUnanswered;
    }
    return Pending;
}

} // namespace dvphost
