#include "driver/delta_dvp_series.h"

#include "device/address_text.h"
#include "device/device_map.h"
#include "device/range_check.h"
#include "image/data_access.h"
#include "lists/write_blocks.h"

namespace {

// Elements of a device the driver knows, none outside its image. The host
// counts DevCV32 in 16-bit words; the values moved are count / 2.
bool HostRangeInDevice(int deviceType, int offset, int count)
{
    if (!dvp::IsDeviceType(deviceType))
        return false;
    const int elements = dvp::ElementsOfHostCount(deviceType, count);
    return elements <= 0 || dvp::ElementsInRange(deviceType, offset, elements);
}

// Two 16-bit words per 32-bit counter: an odd count would leave the last
// value half copied.
bool WholeValues(int deviceType, int count)
{
    return dvp::ElementKindOf(deviceType) != dvp::ElementKind::DoubleWord || count % 2 == 0;
}

} // namespace

int32_t Delta_DVP_Series::GetRegisterData(int32_t deviceType, const QString &addressText,
                                          int32_t station, QByteArray &values, int32_t count)
{
    if (!settings_ || (multiStation() && !dvp::IsFrameStation(station))
        || !WholeValues(deviceType, count))
        return 0;
    const int offset = dvp::ConvertAddressText(deviceType, addressText);
    if (offset < 0 || !HostRangeInDevice(deviceType, offset, count))
        return 0;
    QMutexLocker lock(&imageMutex_);
    dvp::FetchRegisterData(deviceType, offset, station, count, multiStation(), registerImage_,
                           stationRegisterList_, values);
    return 1;
}

int32_t Delta_DVP_Series::SetRegisterData(const QString &nameText, int32_t deviceType,
                                          const QString &addressText, int32_t station,
                                          const QByteArray &values, int32_t count, int32_t hostCode,
                                          int32_t hostRef)
{
    if (!settings_ || (multiStation() && !dvp::IsFrameStation(station)))
        return 0;
    const bool queued = settings_->WriteMode == WriteModeQueued;
    // The list lock waits in the callback's own thread for ever.
    if (queued && calledFromCallback())
        return 0;
    const int offset = dvp::ConvertAddressText(deviceType, addressText);
    // Checked before any cutting: a huge count must not be cut into requests.
    if (offset < 0 || !HostRangeInDevice(deviceType, offset, count))
        return 0;
    if (dvp::IsBitDevice(deviceType) && !dvp::BitValuesServable(values, count))
        return 0;

    VarRequest request{};
    request.hostCode = hostCode;
    request.hostRef = hostRef;
    request.accessKind = AccessWrite;
    request.variantFlag = settings_->FrameVariant;
    request.requestTag = settings_->RequestTag;
    request.nameText = nameText;
    request.addressText = addressText;
    request.deviceType = deviceType;
    request.station = multiStation() ? station : settings_->Station;

    if (!queued) {
        request.start = offset;
        request.count = count;
        request.valueBytes = values;
        ApplyWrite(dvp::WriteMoment::Direct, request);
        return 1;
    }

    const dvp::RequestList writes =
        dvp::CutWriteIntoRequests(request, offset, values, count, settings_->MaxBlockLength);
    if (writes.isEmpty())
        return 0;
    for (const VarRequest &write : writes) {
        if (!dvp::WriteRequestServable(write))
            return 0;
    }
    int32_t listSize = 0;
    for (const VarRequest &write : writes) {
        listSize = AddListWriteVar(&write, AddMerged);
        ApplyWrite(dvp::WriteMoment::Queued, write);
    }
    return listSize;
}

bool Delta_DVP_Series::ApplyWrite(dvp::WriteMoment moment, const VarRequest &request)
{
    if (!dvp::WriteReachesImage(moment, request, frameVariant(), job_.communicationFailed))
        return false;
    QMutexLocker lock(&imageMutex_);
    dvp::ApplyWriteToImage(request, multiStation(), registerImage_, stationRegisterList_);
    return true;
}
