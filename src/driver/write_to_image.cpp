#include "driver/write_to_image.h"

#include "device/device_map.h"

namespace dvp {

namespace {

// An ASCII write job leaves the image alone while the link fails: the host's
// values went there when it was queued. A binary one always writes it.
bool FrameBuiltReachesImage(FrameVariant variant, bool linkFailing)
{
    switch (variant) {
    case FrameVariant::Ascii: return !linkFailing;
    case FrameVariant::Binary: return true;
    }
    return false;
}

} // namespace

bool WriteReachesImage(WriteMoment moment, const VarRequest &write, FrameVariant variant,
                       bool linkFailing)
{
    switch (moment) {
    case WriteMoment::Direct: return true;
    // While the link fails no ASCII write job reaches the image, so the
    // host's values go there when they are queued.
    case WriteMoment::Queued:
        return linkFailing && (IsBitDevice(write.deviceType) || write.hostCode != HostCodeAwaitPlc);
    case WriteMoment::FrameBuilt: return FrameBuiltReachesImage(variant, linkFailing);
    // The PLC holds it now, whatever kept it out of the image so far.
    case WriteMoment::Accepted: return true;
    }
    return false;
}

} // namespace dvp
