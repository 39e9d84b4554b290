// Door checks: a request the PLC cannot serve (no element at all, elements
// it does not have, more than one frame may carry) would fail on every pass
// or leave the image apart from the PLC, so it is refused before it enters a
// list.
#pragma once

#include "dvp_driver.h"
#include "rules/function_codes.h"
#include "rules/stations.h"

namespace dvp {

// Units of list form (8-point groups, words, counters) one read frame may ask
// for: 2000 points, 125 registers, and the 32-bit counters whose 4 bytes each
// a byte count of 255 holds. 0 for no device.
int MaxReadUnits(int deviceType);

// Frames carry a station in 8 bits: any other number would reach the
// station of its low bits, 256 every station on the line.
bool IsFrameStation(int station);

// The binary variant's read replies carry 4 characters per unit beyond the
// bit devices: half of a 32-bit counter, which it therefore never reads.
bool ReadableInBinaryVariant(int deviceType);

// Elements [offset, offset + count) of a device that a station can be asked
// for: at least one, all on the PLC, of a station a frame carries and no
// broadcast. Count in the device's own elements.
bool ReadableElements(int station, int deviceType, qint64 offset, qint64 count);

// Read in list form (bit devices: start in points, count in 8-point groups;
// words; DevCV32: counters), before it is cut into frames; of the read kind,
// which its reply is checked by.
bool ReadRangeServable(const VarRequest &request);
// The same, as one block that the frame builders send as it stands: at most
// MaxReadUnits.
bool ReadBlockServable(const VarRequest &request);

// Write request (bit devices: count in points; words; DevCV32: count in
// 16-bit words, two per counter), of the write kind, to a station a frame
// carries. DevX is never writable; a bit write is one point, as its frame
// is, from a value byte of 0 or 1 (none: 0); a word write holds 1 to
// kMaxWriteRegisters words; a DevCV32 write at least one whole value (an
// odd last word is dropped when it is queued).
bool WriteRequestServable(const VarRequest &request);

// The value bytes of `points` bit writes: each 0 or 1, as no other byte
// says on or off.
bool BitValuesServable(const QByteArray &values, int points);

// Elements [offset, offset + count) of the device's image, count in the
// device's own elements (points, words, counters); a count of 0 is in range.
bool ElementsInRange(int deviceType, int offset, int count);

} // namespace dvp
