// A job's start, its replies and its end: the only writers of the job state
// and of the job counters of the host's record.
#include "driver/delta_dvp_series.h"

#include "driver/status_codes.h"
#include "protocol/request_frames.h"

#include <algorithm>

bool Delta_DVP_Series::StartJob(JobKind kind)
{
    job_.kind = kind;
    if (kind == JobWrite) {
        ++job_.writeBurst;
    } else if (kind == JobOnceRead) {
        ++job_.onceReadBurst;
    } else {
        job_.writeBurst = 0;
        job_.onceReadBurst = 0;
    }
    const VarRequest &request = kind == JobWrite ? WriteList.front()
        : kind == JobOnceRead                    ? OnceReadList.front()
                                                 : ReadList.front();
    job_.station = request.station;
    job_.hostCode = request.hostCode;
    job_.hostRef = request.hostRef;
    const dvp::FrameVariant variant = frameVariant();
    // A read block keeps its frames from one pass to the next.
    if (kind == JobCyclicRead)
        QueueFrames(ReadList.frontFrames(variant), variant);
    else if (kind == JobWrite)
        QueueFrames(dvp::EncodeWriteFrames(request, variant), variant);
    else
        QueueFrames(dvp::EncodeReadFrames(request, variant), variant);
    // Every job starts its frame count afresh, so that one abandoned half-way
    // cannot make the next one wait for replies it will never get.
    if (!job_.frames.empty()) {
        settings_->CompletedFrameCount = 0;
        settings_->JobFrameCount = int32_t(job_.frames.size());
    }
    if (kind == JobWrite)
        job_.writeInImage = ApplyWrite(dvp::WriteMoment::FrameBuilt, request);
    return !job_.frames.empty();
}

void Delta_DVP_Series::QueueFrames(const dvp::FrameList &frames, dvp::FrameVariant variant)
{
    job_.frames.assign(frames);
    job_.variant = variant;
}

JobStep Delta_DVP_Series::AnswerFrame(bool accepted, bool decodingPath)
{
    if (accepted) {
        job_.communicationFailed = false;
        job_.frames.pop_front();
        settings_->CompletedFrameCount += 1;
        if (settings_->CompletedFrameCount < settings_->JobFrameCount)
            return JobStep::FramesLeft;
        // Only a read block's reply brings its values; writes and once-reads
        // between the blocks neither count nor break the pass.
        if (decodingPath && job_.kind == JobCyclicRead)
            CountReadPass();
        return JobStep::Done;
    }
    job_.communicationFailed = true;
    {
        // A rebuild on a host thread restarts the pass as well.
        QMutexLocker lock(&listMutex_);
        RestartReadPass();
    }
    settings_->RetryCount += 1;
    // The head frame stays queued: the next ComCommunication resends it.
    if (settings_->RetryCount <= settings_->RetryLimit)
        return JobStep::ResendPending;
    settings_->RetryCount = 0;
    job_.frames.clear();
    return JobStep::Abandoned;
}

VarRequest *Delta_DVP_Series::EndJob(int32_t status, bool decodingPath)
{
    QMutexLocker lock(&listMutex_);
    switch (job_.kind) {
    case JobWrite:
        if (WriteList.isEmpty())
            break;
        if (dvp::IsAcceptedStatus(status) && !job_.writeInImage)
            ApplyWrite(dvp::WriteMoment::Accepted, WriteList.front());
        CopyIntoResult(WriteList.takeFirst());
        break;
    case JobOnceRead:
        if (decodingPath)
            NotifyOnceRead();
        if (!OnceReadList.isEmpty())
            CopyIntoResult(OnceReadList.takeFirst());
        break;
    case JobCyclicRead:
        if (!ReadList.isEmpty()) {
            CopyIntoResult(ReadList.front());
            ReadList.rotate();
        }
        break;
    case JobNone: break;
    }
    if (job_.communicationFailed && !job_.stationAnswered)
        DiscardQueuedRequests(status);
    resultRecord_.status = status;
    return &resultRecord_;
}

void Delta_DVP_Series::RestartReadPass()
{
    job_.readPassCount = 0;
    settings_->ReadPassDone = 0;
}

void Delta_DVP_Series::CountReadPass()
{
    // Under the list mutex: a rebuild may be replacing ReadList and restarting
    // the pass at this moment.
    QMutexLocker lock(&listMutex_);
    if (settings_->ReadPassDone != 0)
        return;
    if (++job_.readPassCount > int32_t(ReadList.size())) {
        job_.readPassCount = 0;
        settings_->ReadPassDone = 1;
    }
}

void Delta_DVP_Series::NotifyOnceRead()
{
    if (OnceReadList.isEmpty() || !statusCallback_)
        return;
    const VarRequest &head = OnceReadList.front();
    // A later request for the same host variable reports instead.
    for (int i = 1; i < int(OnceReadList.size()); ++i) {
        const VarRequest &other = OnceReadList.at(i);
        if (other.hostCode == head.hostCode && other.hostRef == head.hostRef)
            return;
    }
    TellHost(head.hostCode, head.hostRef,
             job_.communicationFailed ? OnceReadAbandoned : OnceReadAccepted);
}

void Delta_DVP_Series::DiscardQueuedRequests(int32_t failure)
{
    const bool everyStation = !multiStation();
    const int32_t failedStation = job_.station;
    const auto kept = [&](const VarRequest &request) {
        return !everyStation && request.station != failedStation;
    };
    const auto firstDiscarded =
        std::stable_partition(OnceReadList.begin(), OnceReadList.end(), kept);
    const dvp::RequestList discarded(firstDiscarded, OnceReadList.end());
    OnceReadList.erase(firstDiscarded, OnceReadList.end());
    ReportDiscardedOnceReads(discarded, failure);
    WriteList.erase(std::stable_partition(WriteList.begin(), WriteList.end(), kept),
                    WriteList.end());
}

// A host waiting for a once-read would otherwise wait for ever. As when a
// job ends, one report per host variable: a later or a kept request for the
// same one reports instead. The rest of a once-read whose own piece was
// given up reports that, as the piece would have.
void Delta_DVP_Series::ReportDiscardedOnceReads(const dvp::RequestList &discarded, int32_t failure)
{
    if (!statusCallback_)
        return;
    const auto sameVariable = [](const VarRequest &a, const VarRequest &b) {
        return a.hostCode == b.hostCode && a.hostRef == b.hostRef;
    };
    for (auto it = discarded.cbegin(); it != discarded.cend(); ++it) {
        const auto same = [&](const VarRequest &other) { return sameVariable(*it, other); };
        if (it->requestTag != settings_->RequestTag || std::any_of(it + 1, discarded.cend(), same)
            || std::any_of(OnceReadList.cbegin(), OnceReadList.cend(), same))
            continue;
        const bool ownFailure = job_.kind == JobOnceRead && it->hostCode == job_.hostCode
            && it->hostRef == job_.hostRef;
        TellHost(it->hostCode, it->hostRef, ownFailure ? int32_t(OnceReadAbandoned) : failure);
    }
}

void Delta_DVP_Series::TellHost(int32_t hostCode, int32_t hostRef, int32_t outcome)
{
    callbackThread_.run(
        [&] { statusCallback_(settings_->CallbackHandle, hostCode, hostRef, outcome); });
}

void Delta_DVP_Series::CopyIntoResult(const VarRequest &request)
{
    resultRecord_ = request;
    resultRecord_.valueBytes = QByteArray();
}
