#include "driver/delta_dvp_series.h"

#include "driver/status_codes.h"
#include "image/reply_decoding.h"
#include "rules/reply_check.h"

VarRequest *Delta_DVP_Series::DataCom(const QByteArray *reply, int32_t length)
{
    if (!settings_)
        return nullptr;
    const GateEntry gate(communicationGate_);
    if (!gate.entered() || job_.frames.empty())
        return nullptr;
    const QByteArray nothing;
    const QByteArray &received = reply ? *reply : nothing;

    const ComFrame &head = job_.frames.front();
    const bool decodingPath = head.request.requestTag == settings_->RequestTag;
    const dvp::ReplyCheck check = dvp::CheckReply(received, length, head, job_.variant);
    const bool accepted = check.reason == dvp::ReplyReason::None;
    if (accepted && decodingPath)
        StoreReadData(head, received, length);
    const int32_t status = StatusOf(head, check.reason, length, decodingPath);
    if (!accepted)
        job_.stationAnswered = check.reason == dvp::ReplyReason::PlcException;
    switch (AnswerFrame(accepted, decodingPath)) {
    case JobStep::FramesLeft: return PublishStatus(status);
    case JobStep::ResendPending: return PublishStatus(StatusResendPending);
    case JobStep::Done:
    case JobStep::Abandoned: break;
    }
    return EndJob(status, decodingPath);
}

void Delta_DVP_Series::StoreReadData(const ComFrame &head, const QByteArray &reply, int32_t length)
{
    // A broadcast's silence is its success, with nothing to store.
    if (length == 0 || head.request.accessKind != AccessRead)
        return;
    QMutexLocker lock(&imageMutex_);
    dvp::DecodeReply(reply, head, multiStation(), registerImage_, stationRegisterList_);
}

int32_t Delta_DVP_Series::StatusOf(const ComFrame &head, dvp::ReplyReason reason, int32_t length,
                                   bool decode)
{
    // Both paths fail alike; only the range of their codes differs.
    const auto status = [&](dvp::ReplyKind decoded, dvp::ReplyKind checked) {
        return dvp::MakeStatusCode(decode ? decoded : checked, head.request.hostCode);
    };
    if (reason == dvp::ReplyReason::None)
        return status(dvp::DecodedAccepted, dvp::CheckedAccepted);
    if (length == 0 && head.replyLength != 0)
        return status(dvp::DecodedNothingReceived, dvp::CheckedNothingReceived);
    if (length != head.replyLength && head.replyLength != dvp::kAnyReplyLength)
        return status(dvp::DecodedWrongLength, dvp::CheckedWrongLength);
    return status(dvp::DecodedRejected, dvp::CheckedRejected);
}

VarRequest *Delta_DVP_Series::PublishStatus(int32_t status)
{
    QMutexLocker lock(&listMutex_);
    resultRecord_.status = status;
    return &resultRecord_;
}
