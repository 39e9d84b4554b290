// The write and once-read list operations, over plain lists. The driver
// object takes the list mutex around them.
#pragma once

#include "dvp_driver.h"

#include <QList>

namespace dvp {

using RequestList = QList<VarRequest>;

// Entries the search paths of the write and once-read lists accept.
constexpr int kListLimit = 1024;

void AppendRequest(RequestList &list, const VarRequest &request);

// AddAsGiven appends unconditionally; otherwise the newest values replace a
// waiting entry for the same station, device, start and count (never the
// head, which is on the wire). Returns the list size afterwards.
int AddWriteRequest(RequestList &writeList, const VarRequest &request, int mode);

// A write as it is queued, once it passed WriteRequestServable: a DevCV32
// count of whole values (an odd last word is dropped: no frame carries half
// a value), and value bytes for every element it writes, zero where the host
// gave none, so that the image gets what the frame sends.
void NormaliseWrite(VarRequest &request);

// Bit requests stored verbatim: start rounded down to a multiple of 8 and one
// group added when that moved it. A request within its device stays within it.
void NormaliseBitStart(VarRequest &request);

// Brings a once-read request into list form from its converted offset (the
// record's count as the host gives it). Fills station (single-station mode:
// `station`), zeroes the auxiliary values.
void NormaliseOnceRead(VarRequest &request, int offset, bool multiStation, int station);

// Cuts a normalised once-read into pieces of at most maxBlockLength units,
// and never more than one read frame may ask for.
RequestList SplitOnceRead(const VarRequest &request, int maxBlockLength);

// Adds each piece not already waiting (same hostCode, hostRef, station,
// device, start and count, head included), up to kListLimit entries.
void AddOnceReadPieces(RequestList &onceReadList, const RequestList &pieces);

} // namespace dvp
