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

    const bool decodingPath = job_.frames.front().request.requestTag == settings_->RequestTag;
    const dvp::ReplyCheck check =
        dvp::CheckReply(received, length, job_.frames.front(), job_.variant);
    if (check.reason == dvp::ReplyReason::None && decodingPath)
        StoreReadData(received, length);
    const int32_t status = StatusOf(check.reason, length, decodingPath);
    const bool accepted = dvp::IsAcceptedStatus(status);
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

void Delta_DVP_Series::StoreReadData(const QByteArray &reply, int32_t length)
{
    const ComFrame &head = job_.frames.front();
    // A broadcast's silence is its success, with nothing to store.
    if (length == 0 || head.request.accessKind != AccessRead)
        return;
    QMutexLocker lock(&imageMutex_);
    dvp::DecodeReply(reply, head, multiStation(), registerImage_, stationRegisterList_);
}

int32_t Delta_DVP_Series::StatusOf(dvp::ReplyReason reason, int32_t length, bool decode) const
{
    const ComFrame &head = job_.frames.front();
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
