#include "driver/delta_dvp_series.h"

#include "device/address_text.h"
#include "device/range_check.h"
#include "lists/read_list_rebuild.h"

#include <utility>

Delta_DVP_Series::Delta_DVP_Series() = default;

void Delta_DVP_Series::SetComInfo(ComInfo *info)
{
    settings_ = info;
    if (info) {
        info->reserved40 = 0;
        info->reserved52 = 0;
    }
}

void Delta_DVP_Series::RegistCallBackFuncIntf(StatusCallback callback, int32_t value)
{
    statusCallback_ = callback;
    callbackValue_ = value;
}

void Delta_DVP_Series::FlashLocalRegister(int32_t a, int32_t b, int32_t c)
{
    storedValues_[0] = a;
    storedValues_[1] = b;
    storedValues_[2] = c;
}

bool Delta_DVP_Series::readableInVariant(int deviceType) const
{
    return frameVariant() == dvp::FrameVariant::Ascii || dvp::ReadableInBinaryVariant(deviceType);
}

int32_t Delta_DVP_Series::AddListReadVar(const VarRequest *request)
{
    if (!settings_ || !request || calledFromCallback())
        return 0;
    VarRequest block = *request;
    if (!multiStation())
        block.station = settings_->Station;
    dvp::NormaliseBitStart(block);
    if (!dvp::ReadBlockServable(block) || !readableInVariant(block.deviceType))
        return 0;
    QMutexLocker lock(&listMutex_);
    ReadList.append(block);
    return int32_t(ReadList.size());
}

int32_t Delta_DVP_Series::AddListWriteVar(const VarRequest *request, int32_t mode)
{
    if (!settings_ || !request || calledFromCallback())
        return 0;
    VarRequest write = *request;
    if (!multiStation())
        write.station = settings_->Station;
    if (!dvp::WriteRequestServable(write)) {
        QMutexLocker lock(&listMutex_);
        return int32_t(WriteList.size());
    }
    dvp::NormaliseWrite(write);
    QMutexLocker lock(&listMutex_);
    return dvp::AddWriteRequest(WriteList, write, mode);
}

int32_t Delta_DVP_Series::AddListOnceReadVar(VarRequest *request, int32_t mode)
{
    if (!settings_ || !request || calledFromCallback() || request->accessKind != AccessRead
        || !readableInVariant(request->deviceType))
        return 0;
    if (mode == AddAsGiven) {
        VarRequest verbatim = *request;
        if (!multiStation())
            verbatim.station = settings_->Station;
        dvp::NormaliseBitStart(verbatim);
        if (!dvp::ReadBlockServable(verbatim))
            return 0;
        QMutexLocker lock(&listMutex_);
        dvp::AppendRequest(OnceReadList, verbatim);
        return int32_t(OnceReadList.size());
    }

    const int offset = dvp::ConvertAddressText(request->deviceType, request->addressText);
    if (offset < 0)
        return 0;
    VarRequest normalised = *request;
    dvp::NormaliseOnceRead(normalised, offset, multiStation(), settings_->Station);
    // Less than one element (a DevCV32 count in words: less than one whole
    // value) is no piece at all; the working record still takes the fields
    // the normalising set.
    if (normalised.count < 1) {
        *request = normalised;
        QMutexLocker lock(&listMutex_);
        return int32_t(OnceReadList.size());
    }
    if (!dvp::ReadRangeServable(normalised))
        return 0;
    const dvp::RequestList pieces = dvp::SplitOnceRead(normalised, settings_->MaxBlockLength);
    // The caller's record is the working record: it keeps the last piece.
    *request = pieces.last();

    QMutexLocker lock(&listMutex_);
    dvp::AddOnceReadPieces(OnceReadList, pieces);
    return int32_t(OnceReadList.size());
}

// The new list is built without the list mutex, so that the communication
// thread goes on with the old one meanwhile; it only waits for the swap.
int32_t Delta_DVP_Series::ReCreatReadVarList(const QList<ReadVarItem> *items)
{
    if (!settings_ || calledFromCallback())
        return 0;
    const bool anyItem = items && !items->isEmpty();
    ReadCycle rebuilt;
    int32_t result = 0;
    if (anyItem) {
        dvp::RebuildSettings rebuild;
        rebuild.maxBlockLength = settings_->MaxBlockLength;
        rebuild.station = settings_->Station;
        rebuild.multiStation = multiStation();
        rebuild.frameVariant = settings_->FrameVariant;
        rebuild.requestTag = settings_->RequestTag;
        dvp::RebuildResult built = dvp::BuildReadList(*items, rebuild);
        result = built.result;
        rebuilt = ReadCycle(std::move(built.readList));
    }
    {
        QMutexLocker lock(&listMutex_);
        ReadList.swap(rebuilt);
        if (anyItem)
            RestartReadPass();
    }
    // `rebuilt` now holds the old list: it is freed after the lock.
    return result;
}

dvp::RequestList Delta_DVP_Series::readListSnapshot()
{
    QMutexLocker lock(&listMutex_);
    return ReadList.requests();
}

dvp::RequestList Delta_DVP_Series::writeListSnapshot()
{
    QMutexLocker lock(&listMutex_);
    return WriteList;
}

dvp::RequestList Delta_DVP_Series::onceReadListSnapshot()
{
    QMutexLocker lock(&listMutex_);
    return OnceReadList;
}

int Delta_DVP_Series::frameQueueSize()
{
    QMutexLocker lock(&listMutex_);
    return int(job_.frames.size());
}

int32_t Delta_DVP_Series::jobKind()
{
    QMutexLocker lock(&listMutex_);
    return job_.kind;
}
