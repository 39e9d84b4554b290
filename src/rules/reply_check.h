// What makes a reply the answer to its request, decided once for the driver
// and for dvp-host, with the reason when it is not.
//
// Both variants are answered in the Modbus ASCII reply form, located by the
// length the host received. A reply must
// - be something, unless its request is a broadcast, which no station answers;
// - begin with ":" and end with CR LF (where the array holds them: a host
//   may leave CR and LF out);
// - carry a good LRC over its message bytes, whose digits count as
//   HexToNibble gives them (masked in the message, so lower-case digits
//   count like upper-case ones; unmasked in the LRC, so a lower-case LRC
//   digit never matches);
// - carry the request's station (its low 8 bits);
// - in Modbus ASCII, carry the request's function code, and to a write
//   repeat its address and quantity (0x10) or address and value (0x05);
// - in the binary variant, whose requests name no function code and no
//   protocol address, carry a read function (01 to 04) to a read and a
//   write function (05, 06, 0F, 10) to a write; nothing else of a write's
//   reply can be held against its request;
// - to a read, carry the byte count the request asked for (a byte per group
//   of 8 points, two per register, four per 32-bit counter) and that much
//   data;
// - have the length the frame entry asks for;
// - not be the line's echo of the request: the request's own first
//   characters. A single-coil write's reply is its request byte for byte,
//   so that one is taken.
// An exception reply of the PLC (its station, the function it answers with
// bit 7 set, one code byte, a good LRC) is refused like any reply of the
// wrong length, but named: it shows the station is alive.
#pragma once

#include "dvp_driver.h"
#include "rules/frame_variant.h"

namespace dvp {

enum class ReplyReason {
    None, // the answer to its request
    NoReply,
    Incomplete, // cut short: shorter than it says or than its frame asks
    Garbled,    // no ":" first, or characters that are not hex digits
    NoCrLf,     // whole, but ends in LF alone, in CR alone or in neither
    BadChecksum,
    ForeignStation,
    PlcException,
    WrongFunction,
    WrongByteCount,
    WrongLength,        // all it carries agrees, but not its length
    EchoOfRequest,      // the request itself came back
    WriteOtherAddress,  // a write reply naming another address
    WriteOtherQuantity, // ... another number of registers or points
    WriteOtherValue,    // ... another value of the single coil or register
    UncheckedRequest,   // a request of no kind that a reply answers
};

struct ReplyCheck {
    ReplyReason reason = ReplyReason::None;
    int station = 0;   // ForeignStation: the station that answered
    int function = 0;  // WrongFunction: the reply's function code
    int exception = 0; // PlcException: the PLC's exception code
};

// `length` characters came (the host may leave CR and LF out of `reply`) for
// the request of `frame`, encoded in `variant`.
ReplyCheck CheckReply(const QByteArray &reply, int length, const ComFrame &frame,
                      FrameVariant variant);

} // namespace dvp
