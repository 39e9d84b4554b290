// The driver's status codes in words, for people and scripts.
#pragma once

#include "tools/host/line/reply_fault.h"
#include "tools/host/line/status_codes.h"

#include <QString>

namespace dvphost {

// "no reply (41)", "bad checksum (11)", "wrong length (71)"...
QString DescribeStatus(int status);
// The fault in words with the driver's code, "reply from station 3 (11)";
// DescribeStatus when the host could name no fault; a lost link and a station
// off scan have no code.
QString DescribeFailure(int status, const ReplyFault &fault);

} // namespace dvphost
