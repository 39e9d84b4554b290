// The shapes of the replies to the driver's requests, in Modbus ASCII.
#pragma once

namespace dvp {

// A read reply is ":", station, function, byte count, data, LRC, CR LF.
constexpr int kReadDataOffset = 7;
constexpr int kReadReplyOverhead = 11;
// Both write functions echo address and a 16-bit field.
constexpr int kWriteReplyLength = 17;
// ":", station, function with its exception flag, the code, LRC, CR LF.
constexpr int kExceptionReplyLength = 11;
// A frame entry's replyLength that asks for no length check.
constexpr int kAnyReplyLength = -1;

} // namespace dvp
