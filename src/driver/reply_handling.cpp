#include "driver/delta_dvp_series.h"

#include "device/range_check.h"
#include "driver/status_codes.h"
#include "image/reply_decoding.h"
#include "image/reply_validation.h"

#include <algorithm>

VarRequest *Delta_DVP_Series::DataCom(const QByteArray *reply, int32_t length)
{
    if (!settings_ || FrameQueue.empty())
        return nullptr;
    const QByteArray nothing;
    const QByteArray &received = reply ? *reply : nothing;

    const bool decodingPath = FrameQueue.front().request.requestTag == settings_->RequestTag;
    const int32_t status = CheckReply(received, length, decodingPath);

    if (dvp::IsAcceptedStatus(status)) {
        communicationFailed_ = false;
        FrameQueue.pop_front();
        settings_->CompletedFrameCount += 1;
        if (settings_->CompletedFrameCount < settings_->JobFrameCount)
            return PublishStatus(status);
        if (decodingPath)
            CountReadPass();
    } else {
        communicationFailed_ = true;
        readPassCount_ = 0;
        {
            // A rebuild on a host thread clears it as well.
            QMutexLocker lock(&listMutex_);
            settings_->ReadPassDone = 0;
        }
        settings_->RetryCount += 1;
        // The head frame stays queued: the next ComCommunication resends it.
        if (settings_->RetryCount <= settings_->RetryLimit)
            return PublishStatus(StatusResendPending);
        settings_->RetryCount = 0;
        FrameQueue.clear();
    }
    return EndJob(status, decodingPath);
}

int32_t Delta_DVP_Series::CheckReply(const QByteArray &reply, int32_t length, bool decode)
{
    const ComFrame &head = FrameQueue.front();
    // Both paths fail alike; only the range of their codes differs.
    const auto status = [&](dvp::ReplyKind decoded, dvp::ReplyKind checked) {
        return dvp::MakeStatusCode(decode ? decoded : checked, head.request.hostCode);
    };
    // Every station executes a broadcast and none answers it: silence is its
    // success, and nothing is stored.
    if (length == 0 && dvp::IsBroadcastStation(head.request.station))
        return status(dvp::DecodedAccepted, dvp::CheckedAccepted);
    if (length == 0 && head.replyLength != 0)
        return status(dvp::DecodedNothingReceived, dvp::CheckedNothingReceived);
    if (length != head.replyLength && head.replyLength != -1)
        return status(dvp::DecodedWrongLength, dvp::CheckedWrongLength);
    const int verdict = dvp::ValidateReply(reply, length, head, jobReplyFunction_);
    if (verdict != dvp::ReplyReadData && verdict != dvp::ReplyNoData)
        return status(dvp::DecodedRejected, dvp::CheckedRejected);
    if (decode && verdict == dvp::ReplyReadData) {
        QMutexLocker lock(&imageMutex_);
        dvp::DecodeReply(reply, head, multiStation(), registerImage_, stationRegisterList_);
    }
    return status(dvp::DecodedAccepted, dvp::CheckedAccepted);
}

void Delta_DVP_Series::CountReadPass()
{
    // Under the list mutex: a rebuild may be replacing ReadList and clearing
    // the pass at this moment.
    QMutexLocker lock(&listMutex_);
    if (settings_->ReadPassDone != 0)
        return;
    if (++readPassCount_ > int32_t(ReadList.size())) {
        readPassCount_ = 0;
        settings_->ReadPassDone = 1;
    }
}

VarRequest *Delta_DVP_Series::EndJob(int32_t status, bool decodingPath)
{
    QMutexLocker lock(&listMutex_);
    switch (jobKind_) {
    case JobWrite:
        if (!WriteList.isEmpty())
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
            ReadList.append(ReadList.takeFirst());
        }
        break;
    default: break;
    }
    if (communicationFailed_)
        DiscardQueuedRequests();
    resultRecord_.status = status;
    return &resultRecord_;
}

VarRequest *Delta_DVP_Series::PublishStatus(int32_t status)
{
    QMutexLocker lock(&listMutex_);
    resultRecord_.status = status;
    return &resultRecord_;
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
    statusCallback_(settings_->CallbackHandle, head.hostCode, head.hostRef,
                    communicationFailed_ ? OnceReadAbandoned : OnceReadAccepted);
}

void Delta_DVP_Series::DiscardQueuedRequests()
{
    if (!multiStation()) {
        OnceReadList.clear();
        WriteList.clear();
        return;
    }
    const int32_t failedStation = resultRecord_.station;
    const auto onFailedStation = [failedStation](const VarRequest &request) {
        return request.station == failedStation;
    };
    OnceReadList.erase(std::remove_if(OnceReadList.begin(), OnceReadList.end(), onFailedStation),
                       OnceReadList.end());
    WriteList.erase(std::remove_if(WriteList.begin(), WriteList.end(), onFailedStation),
                    WriteList.end());
}

void Delta_DVP_Series::CopyIntoResult(const VarRequest &request)
{
    resultRecord_ = request;
    resultRecord_.valueBytes = QByteArray();
}
