// Trust in a reply: the LRC over its message bytes, located by the length
// the host received, and the station, function code and byte count that
// make it the answer to its frame.
#pragma once

#include "dvp_driver.h"

namespace dvp {

enum ReplyVerdict : int {
    ReplyRejected = 0,
    ReplyReadData = 1, // valid reply to a read: its data is to be stored
    ReplyNoData = 2,   // valid reply carrying nothing to store
};

// `frame` is the frame the reply answers. The reply must name the frame's
// station (low 8 bits) and `function`, unless that is kFunctionNone (the
// binary variant, whose frames carry no function code); when the frame
// expects data, its byte count must be the number of data bytes it carries.
int ValidateReply(const QByteArray &reply, int length, const ComFrame &frame, int function);

} // namespace dvp
