// Trust in a reply: its envelope, the LRC over its message bytes (located by
// the length the host received), and the fields that make it the answer to
// the request it follows.
//
// Both variants are answered in the Modbus ASCII reply form. A reply must
// - begin with ":" and end with CR LF (where the array holds them: a host
//   may leave CR and LF out);
// - carry a good LRC and the request's station (its low 8 bits);
// - to a read, carry the byte count the request asked for (a byte per group
//   of 8 points, two per register, four per 32-bit counter) and that much
//   data;
// - in Modbus ASCII, carry the request's function code, and to a write
//   repeat its address and quantity (0x10) or address and value (0x05);
// - in the binary variant, whose requests name no function code and no
//   protocol address, carry a read function (01 to 04) to a read and a
//   write function (05, 06, 0F, 10) to a write; nothing else of a write's
//   reply can be held against its request;
// - not be the line's echo of the request: the request's own first
//   characters. A single-coil write's reply is its request byte for byte,
//   so that one is taken.
#pragma once

#include "dvp_driver.h"
#include "protocol/frame_variant.h"

namespace dvp {

enum ReplyVerdict : int {
    ReplyRejected = 0,
    ReplyReadData = 1, // valid reply to a read: its data is to be stored
    ReplyNoData = 2,   // valid reply carrying nothing to store
};

// `frame` is the entry the reply answers, `variant` the encoding of its
// request `frame.frame`.
int ValidateReply(const QByteArray &reply, int length, const ComFrame &frame, FrameVariant variant);

// The PLC's exception reply to the request: its station, the function it
// answers with bit 7 set, one code byte and a good LRC. Refused as any
// reply of the wrong length is, but it shows the station is alive.
bool IsExceptionReply(const QByteArray &reply, int length, const ComFrame &frame,
                      FrameVariant variant);

} // namespace dvp
