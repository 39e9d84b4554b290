// The driver object: owns the lists, the frame queue, the job state and the
// copy of PLC memory, and ties the pure pieces together. The exports forward
// to one static instance; tests build their own.
#pragma once

#include "dvp_driver.h"
#include "driver/call_guards.h"
#include "driver/job.h"
#include "driver/read_cycle.h"
#include "driver/write_to_image.h"
#include "protocol/request_frames.h"
#include "image/register_image.h"
#include "image/station_store.h"
#include "lists/request_lists.h"
#include "protocol/frame_entry.h"
#include "rules/reply_check.h"

#include <QMutex>

class Delta_DVP_Series {
public:
    DVP_EXPORT Delta_DVP_Series();
    Delta_DVP_Series(const Delta_DVP_Series &) = delete;
    Delta_DVP_Series &operator=(const Delta_DVP_Series &) = delete;

    void SetComInfo(ComInfo *info);
    void RegistCallBackFuncIntf(StatusCallback callback, int32_t value);
    void FlashLocalRegister(int32_t a, int32_t b, int32_t c);
    int32_t QueryFinishFlag() const { return 1; }

    ComFrame *ComCommunication();
    VarRequest *DataCom(const QByteArray *reply, int32_t length);

    int32_t AddListReadVar(const VarRequest *request);
    int32_t AddListWriteVar(const VarRequest *request, int32_t mode);
    int32_t AddListOnceReadVar(VarRequest *request, int32_t mode);
    int32_t ReCreatReadVarList(const QList<ReadVarItem> *items);

    int32_t GetRegisterData(int32_t deviceType, const QString &addressText, int32_t station,
                            QByteArray &values, int32_t count);
    int32_t SetRegisterData(const QString &nameText, int32_t deviceType, const QString &addressText,
                            int32_t station, const QByteArray &values, int32_t count,
                            int32_t hostCode, int32_t hostRef);

    // Read-only views for tests and diagnostics; each takes its own lock.
    dvp::RequestList readListSnapshot();
    dvp::RequestList writeListSnapshot();
    dvp::RequestList onceReadListSnapshot();
    int frameQueueSize();
    int32_t jobKind();
    bool communicationFailed() const { return job_.communicationFailed; }
    // Calls `visit` with the image and the station store under the image mutex.
    template <typename Visit> void withImage(Visit visit)
    {
        QMutexLocker lock(&imageMutex_);
        visit(static_cast<const dvp::RegisterImage &>(registerImage_),
              static_cast<const dvp::StationRegisterList &>(stationRegisterList_));
    }

private:
    // The job's life; each runs with the list mutex held, except AnswerFrame,
    // which only the communication thread runs, between its own calls.
    JobKind NextJobKind() const;
    // True when the request at the head of the kind's list gave frames.
    bool StartJob(JobKind kind);
    void QueueFrames(const dvp::FrameList &frames, dvp::FrameVariant variant);
    JobStep AnswerFrame(bool accepted, bool decodingPath);
    VarRequest *EndJob(int32_t status, bool decodingPath);
    void RestartReadPass();

    // A request that gave no frame leaves the way free for the ones behind it.
    void PassOverRequest(JobKind kind);
    // An accepted read reply's data, into the image.
    void StoreReadData(const ComFrame &head, const QByteArray &reply, int32_t length);
    // The status of a reply to the head frame that the checker judged, on
    // either path.
    static int32_t StatusOf(const ComFrame &head, dvp::ReplyReason reason, int32_t length,
                            bool decode);
    void CountReadPass();
    VarRequest *PublishStatus(int32_t status);
    void NotifyOnceRead();
    // After an abandoned job: the waiting writes and once-reads of its station
    // (of every station in single-station mode); each once-read is reported
    // with the job's failure code.
    void DiscardQueuedRequests(int32_t failure);
    void ReportDiscardedOnceReads(const dvp::RequestList &discarded, int32_t failure);
    // The status callback, with its thread marked so that a call back into
    // the driver from it is refused instead of waiting for the list lock.
    void TellHost(int32_t hostCode, int32_t hostRef, int32_t outcome);
    bool calledFromCallback() const { return callbackThread_.isCurrent(); }
    // A read the frame variant in use can carry whole.
    bool readableInVariant(int deviceType) const;
    void CopyIntoResult(const VarRequest &request);
    // Into the image when the rule of WriteReachesImage says so; true when it went.
    bool ApplyWrite(dvp::WriteMoment moment, const VarRequest &request);
    bool multiStation() const { return settings_->MultiStation != 0; }
    // The one reading of the record's int as a variant.
    dvp::FrameVariant frameVariant() const { return dvp::FrameVariantOf(settings_->FrameVariant); }

    ComInfo *settings_ = nullptr;
    ReadCycle ReadList;
    dvp::RequestList WriteList;
    dvp::RequestList OnceReadList;
    dvp::StationRegisterList stationRegisterList_;
    StatusCallback statusCallback_ = nullptr;
    int32_t callbackValue_ = 0;
    QMutex listMutex_;
    QMutex imageMutex_;
    CommunicationGate communicationGate_;
    CallbackThread callbackThread_;
    VarRequest resultRecord_{};
    JobState job_;
    dvp::RegisterImage registerImage_;
    int32_t storedValues_[3] = {0, 0, 0};
};
