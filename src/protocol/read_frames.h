// Modbus ASCII read frames. Each builder returns the frames of one request;
// the driver appends them to its queue and sets the job frame counters.
#pragma once

#include "dvp_driver.h"

#include <QList>

namespace dvp {

using FrameList = QList<ComFrame>;

FrameList EncodeReadRequest(const VarRequest &request);
FrameList EncodeBitRead(const VarRequest &request);
FrameList EncodeWordRead(const VarRequest &request);
FrameList EncodeDataRegisterSplitRead(const VarRequest &request);
FrameList EncodeRelaySplitRead(const VarRequest &request);

} // namespace dvp
