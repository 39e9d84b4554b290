// Values between the host's value bytes and the copy of PLC memory. The
// caller holds the image mutex.
#pragma once

#include "dvp_driver.h"
#include "image/register_image.h"
#include "image/station_store.h"

namespace dvp {

void ApplyWriteToImage(const VarRequest &request, bool multiStation, RegisterImage &image,
                       StationRegisterList &store);

// Fills `out` as GetRegisterData does (count as the host counts it). Output
// bytes are written by index; bytes past the last index written stay.
void FetchRegisterData(int deviceType, int offset, int station, int count, bool multiStation,
                       RegisterImage &image, StationRegisterList &store, QByteArray &out);

} // namespace dvp
