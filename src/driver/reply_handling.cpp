#include "driver/delta_dvp_series.h"

#include "device/range_check.h"
#include "driver/status_codes.h"
#include "image/reply_decoding.h"
#include "image/reply_validation.h"

VarRequest *Delta_DVP_Series::DataCom(const QByteArray *reply, int32_t length)
{
    if (!settings_)
        return nullptr;
    const GateEntry gate(communicationGate_);
    if (!gate.entered() || job_.frames.empty())
        return nullptr;
    const QByteArray nothing;
    const QByteArray &received = reply ? *reply : nothing;

    const bool decodingPath = job_.frames.front().request.requestTag == settings_->RequestTag;
    const int32_t status = CheckReply(received, length, decodingPath);
    const bool accepted = dvp::IsAcceptedStatus(status);
    if (!accepted)
        job_.stationAnswered =
            dvp::IsExceptionReply(received, length, job_.frames.front(), job_.variant);
    switch (AnswerFrame(accepted, decodingPath)) {
    case JobStep::FramesLeft: return PublishStatus(status);
    case JobStep::ResendPending: return PublishStatus(StatusResendPending);
    case JobStep::Done:
    case JobStep::Abandoned: break;
    }
    return EndJob(status, decodingPath);
}

int32_t Delta_DVP_Series::CheckReply(const QByteArray &reply, int32_t length, bool decode)
{
    const ComFrame &head = job_.frames.front();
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
    const int verdict = dvp::ValidateReply(reply, length, head, job_.variant);
    if (verdict != dvp::ReplyReadData && verdict != dvp::ReplyNoData)
        return status(dvp::DecodedRejected, dvp::CheckedRejected);
    if (decode && verdict == dvp::ReplyReadData) {
        QMutexLocker lock(&imageMutex_);
        dvp::DecodeReply(reply, head, multiStation(), registerImage_, stationRegisterList_);
    }
    return status(dvp::DecodedAccepted, dvp::CheckedAccepted);
}

VarRequest *Delta_DVP_Series::PublishStatus(int32_t status)
{
    QMutexLocker lock(&listMutex_);
    resultRecord_.status = status;
    return &resultRecord_;
}
