#include "tools/host/serve/write_job_watch.h"

#include "tools/host/line/status_codes.h"

namespace dvphost {

namespace {

bool NothingCame(const ReplyFault &fault)
{
    return fault.kind == ReplyFault::NoReply || fault.kind == ReplyFault::LateReply
        || fault.kind == ReplyFault::Offline;
}

} // namespace

WriteJobWatch::Step WriteJobWatch::note(const Exchange &done)
{
    if (done.frameHostRef != hostRef_ || done.frameAccessKind != AccessWrite) {
        // The driver starts queued writes ahead of any read: besides the
        // job on the wire when ours was queued, no job taken after it ends
        // first unless ours is gone.
        if (!seen_ && done.jobEnded && done.workEpoch >= workEpoch_ && ++otherJobsEnded_ >= 2)
            return Discarded;
        return Pending;
    }
    seen_ = true;
    if (IsAccepted(done.status))
        return done.jobEnded ? Confirmed : Pending;
    if (IsFailure(done.status))
        return Failed;
    if (!toldUnanswered_ && NothingCame(done.fault)) {
        toldUnanswered_ = true;
        return FirstTryUnanswered;
    }
    return Pending;
}

} // namespace dvphost
