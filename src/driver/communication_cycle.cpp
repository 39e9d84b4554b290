#include "driver/delta_dvp_series.h"

namespace {

// Jobs a list may start in a row before the cyclic reading gets its turn.
constexpr int32_t kBurstLimit = 5;

} // namespace

ComFrame *Delta_DVP_Series::ComCommunication()
{
    if (!settings_)
        return nullptr;
    // A second communication thread, or the callback, would find the job
    // half changed; the list lock would hold the callback's own thread.
    const GateEntry gate(communicationGate_);
    if (!gate.entered())
        return nullptr;
    QMutexLocker lock(&listMutex_);
    // Requests that give no frame are passed over in the same call; each read
    // block gets at most one chance, so a list of such blocks cannot spin.
    int readBlocksPassed = 0;
    while (job_.frames.empty()) {
        const JobKind kind = NextJobKind();
        if (kind == JobNone) {
            job_.writeBurst = 0;
            job_.onceReadBurst = 0;
            return nullptr;
        }
        if (StartJob(kind))
            break;
        PassOverRequest(kind);
        if (kind == JobCyclicRead && ++readBlocksPassed >= int(ReadList.size()))
            return nullptr;
    }
    return &job_.frames.front();
}

JobKind Delta_DVP_Series::NextJobKind() const
{
    if (!WriteList.isEmpty() && job_.writeBurst < kBurstLimit)
        return JobWrite;
    if (!OnceReadList.isEmpty() && job_.onceReadBurst < kBurstLimit)
        return JobOnceRead;
    if (!ReadList.isEmpty())
        return JobCyclicRead;
    return JobNone;
}

void Delta_DVP_Series::PassOverRequest(JobKind kind)
{
    switch (kind) {
    case JobWrite: WriteList.removeFirst(); break;
    case JobOnceRead: OnceReadList.removeFirst(); break;
    case JobCyclicRead: ReadList.rotate(); break;
    case JobNone: break;
    }
}
