// Trust in a reply: the LRC over its message bytes, located by the length
// the host received.
#pragma once

#include "dvp_driver.h"

namespace dvp {

enum ReplyVerdict : int {
    ReplyRejected = 0,
    ReplyReadData = 1, // valid reply to a read: its data is to be stored
    ReplyNoData = 2,   // valid reply carrying nothing to store
};

// `request` is the request of the frame the reply answers.
int ValidateReply(const QByteArray &reply, int length, const VarRequest &request);

} // namespace dvp
