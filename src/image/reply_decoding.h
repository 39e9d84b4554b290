// Read data of an accepted reply into the image or the station store. The
// decoders never store outside an image array.
#pragma once

#include "dvp_driver.h"
#include "image/register_image.h"
#include "image/station_store.h"

namespace dvp {

// The frame's data characters [dataOffset, dataOffset + dataLength) of the
// reply; only elements whose characters all lie inside the reply are decoded.
void DecodeReply(const QByteArray &reply, const ComFrame &frame, bool multiStation,
                 RegisterImage &image, StationRegisterList &store);

} // namespace dvp
