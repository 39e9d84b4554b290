#include "driver/delta_dvp_series.h"

#include "device/device_map.h"
#include "protocol/binary_frames.h"
#include "protocol/read_frames.h"
#include "protocol/write_frames.h"

namespace {

// Jobs a list may start in a row before the cyclic reading gets its turn.
constexpr int32_t kBurstLimit = 5;

} // namespace

ComFrame *Delta_DVP_Series::ComCommunication()
{
    if (!settings_)
        return nullptr;
    QMutexLocker lock(&listMutex_);
    // Requests that give no frame are passed over in the same call; each read
    // block gets at most one chance, so a list of such blocks cannot spin.
    int readBlocksPassed = 0;
    while (FrameQueue.empty()) {
        if (!WriteList.isEmpty() && writeBurstCount_ < kBurstLimit) {
            jobKind_ = JobWrite;
            BuildJobFrames(JobWrite, WriteList.front());
            ++writeBurstCount_;
        } else if (!OnceReadList.isEmpty() && onceReadBurstCount_ < kBurstLimit) {
            jobKind_ = JobOnceRead;
            BuildJobFrames(JobOnceRead, OnceReadList.front());
            ++onceReadBurstCount_;
        } else if (!ReadList.isEmpty()) {
            jobKind_ = JobCyclicRead;
            BuildJobFrames(JobCyclicRead, ReadList.front());
            writeBurstCount_ = 0;
            onceReadBurstCount_ = 0;
        } else {
            writeBurstCount_ = 0;
            onceReadBurstCount_ = 0;
            return nullptr;
        }
        if (FrameQueue.empty()) {
            PassOverRequest(JobKind(jobKind_));
            if (jobKind_ == JobCyclicRead && ++readBlocksPassed >= int(ReadList.size()))
                return nullptr;
        }
    }
    return &FrameQueue.front();
}

void Delta_DVP_Series::BuildJobFrames(JobKind kind, const VarRequest &request)
{
    const bool ascii = settings_->FrameVariant == 0;
    const dvp::ProtocolTarget target = kind == JobWrite
        ? dvp::WriteTarget(request.deviceType, request.start)
        : dvp::ReadTarget(request.deviceType, request.start);
    // Binary frames name no function, so their replies cannot be held to one.
    jobReplyFunction_ = ascii ? target.function : dvp::kFunctionNone;
    if (kind != JobWrite) {
        AppendFrames(ascii ? dvp::EncodeReadRequest(request)
                           : dvp::FrameList{dvp::EncodeBinaryRead(request)});
        return;
    }
    if (ascii) {
        AppendFrames(dvp::EncodeWriteRequest(request));
        // While the link fails, SetRegisterData stores the host's values itself.
        if (!communicationFailed_)
            ApplyWrite(request);
    } else {
        AppendFrames(dvp::FrameList{dvp::EncodeBinaryWrite(request)});
        ApplyWrite(request);
    }
}

// Every job starts its frame count afresh, so that one abandoned half-way
// cannot make the next one wait for replies it will never get.
void Delta_DVP_Series::AppendFrames(const dvp::FrameList &frames)
{
    for (const ComFrame &frame : frames)
        FrameQueue.push_back(frame);
    if (!frames.isEmpty()) {
        settings_->CompletedFrameCount = 0;
        settings_->JobFrameCount = int32_t(frames.size());
    }
}

void Delta_DVP_Series::PassOverRequest(JobKind kind)
{
    switch (kind) {
    case JobWrite: WriteList.removeFirst(); break;
    case JobOnceRead: OnceReadList.removeFirst(); break;
    case JobCyclicRead: ReadList.append(ReadList.takeFirst()); break;
    case JobNone: break;
    }
}
