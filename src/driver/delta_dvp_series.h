// The driver object: owns the lists, the frame queue, the job state and the
// copy of PLC memory, and ties the pure pieces together. The exports forward
// to one static instance; tests build their own.
#pragma once

#include "dvp_driver.h"
#include "device/device_map.h"
#include "image/register_image.h"
#include "image/station_store.h"
#include "lists/request_lists.h"
#include "protocol/frame_entry.h"

#include <QMutex>

#include <atomic>
#include <deque>

// Job kinds.
enum JobKind : int32_t {
    JobCyclicRead = 0,
    JobWrite = 1,
    JobOnceRead = 2,
    JobNone = 100,
};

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
    int32_t SetRegisterData(const QString &nameText, int32_t deviceType,
                            const QString &addressText, int32_t station,
                            const QByteArray &values, int32_t count, int32_t hostCode,
                            int32_t hostRef);

    // Read-only views for tests and diagnostics; each takes its own lock.
    dvp::RequestList readListSnapshot();
    dvp::RequestList writeListSnapshot();
    dvp::RequestList onceReadListSnapshot();
    int frameQueueSize();
    int32_t jobKind();
    bool communicationFailed() const { return communicationFailed_; }
    // Calls `visit` with the image and the station store under the image mutex.
    template <typename Visit> void withImage(Visit visit)
    {
        QMutexLocker lock(&imageMutex_);
        visit(static_cast<const dvp::RegisterImage &>(registerImage_),
              static_cast<const dvp::StationRegisterList &>(stationRegisterList_));
    }

private:
    // Queues the frames of the head request of the job's list; the caller
    // holds the list mutex.
    void BuildJobFrames(JobKind kind, const VarRequest &request);
    void AppendFrames(const dvp::FrameList &frames);
    // A request that gave no frame leaves the way free for the ones behind it.
    void PassOverRequest(JobKind kind);
    // The reply's status; on the decoding path its data goes into the image.
    int32_t CheckReply(const QByteArray &reply, int32_t length, bool decode);
    void CountReadPass();
    VarRequest *EndJob(int32_t status, bool decodingPath);
    VarRequest *PublishStatus(int32_t status);
    void NotifyOnceRead();
    void DiscardQueuedRequests();
    void CopyIntoResult(const VarRequest &request);
    void ApplyWrite(const VarRequest &request);
    bool multiStation() const { return settings_->MultiStation != 0; }

    ComInfo *settings_ = nullptr;
    dvp::RequestList ReadList;
    dvp::RequestList WriteList;
    dvp::RequestList OnceReadList;
    // A deque keeps the head's address while later entries come and go: the
    // host holds a pointer to it until DataCom removes it.
    std::deque<ComFrame> FrameQueue;
    dvp::StationRegisterList stationRegisterList_;
    StatusCallback statusCallback_ = nullptr;
    int32_t callbackValue_ = 0;
    QMutex listMutex_;
    QMutex imageMutex_;
    VarRequest resultRecord_{};
    int32_t jobKind_ = JobNone;
    // The function code every reply of the current job must carry, or
    // kFunctionNone when its frames named none.
    int jobReplyFunction_ = dvp::kFunctionNone;
    int32_t writeBurstCount_ = 0;
    int32_t onceReadBurstCount_ = 0;
    // Both are read by host threads (the write paths and the rebuild).
    std::atomic<int32_t> readPassCount_{0};
    std::atomic<bool> communicationFailed_{false};
    dvp::RegisterImage registerImage_;
    int32_t storedValues_[3] = {0, 0, 0};
};
