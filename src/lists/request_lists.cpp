#include "lists/request_lists.h"

#include "device/device_map.h"
#include "device/range_check.h"
#include "lists/bit_groups.h"

#include <algorithm>
#include <limits>

namespace dvp {

namespace {

bool SameTarget(const VarRequest &a, const VarRequest &b)
{
    return a.station == b.station && a.deviceType == b.deviceType && a.start == b.start
        && a.count == b.count;
}

bool SameOnceRead(const VarRequest &a, const VarRequest &b)
{
    return a.hostCode == b.hostCode && a.hostRef == b.hostRef && SameTarget(a, b);
}

} // namespace

void AppendRequest(RequestList &list, const VarRequest &request)
{
    list.append(request);
}

int AddWriteRequest(RequestList &writeList, const VarRequest &request, int mode)
{
    if (mode == AddAsGiven || writeList.size() < 2) {
        AppendRequest(writeList, request);
        return int(writeList.size());
    }
    // The head is on the wire and leaves only after its reply: never overwrite it.
    const auto waiting =
        std::find_if(writeList.begin() + 1, writeList.end(),
                     [&](const VarRequest &entry) { return SameTarget(entry, request); });
    if (waiting != writeList.end())
        *waiting = request;
    else if (writeList.size() < kListLimit)
        AppendRequest(writeList, request);
    return int(writeList.size());
}

void NormaliseWrite(VarRequest &request)
{
    if (ElementKindOf(request.deviceType) == ElementKind::DoubleWord)
        request.count -= request.count % 2;
    // One byte per point, two per 16-bit word (DevCV32 included).
    const int needed = IsBitDevice(request.deviceType) ? request.count : 2 * request.count;
    if (int(request.valueBytes.size()) < needed)
        request.valueBytes.append(QByteArray(needed - int(request.valueBytes.size()), '\0'));
}

void NormaliseBitStart(VarRequest &request)
{
    // A request of no group names no points to cover.
    if (!IsBitDevice(request.deviceType) || request.start < 0 || request.start % 8 == 0
        || request.count < 1)
        return;
    request.start -= request.start % 8;
    // The moved start uncovers the request's last points: one group more covers
    // them. Every device ends on a group, so this passes its end only when the
    // request already did, and the door refuses it either way.
    if (request.count < std::numeric_limits<int>::max())
        ++request.count;
}

void NormaliseOnceRead(VarRequest &request, int offset, bool multiStation, int station)
{
    request.auxValue1 = 0;
    request.auxValue2 = 0;
    if (!multiStation)
        request.station = station;
    switch (ElementKindOf(request.deviceType)) {
    case ElementKind::Bit: {
        const int inGroup = offset % 8;
        request.start = offset - inGroup;
        // Fewer than one point is no group at all.
        request.count = request.count < 1
            ? 0
            : GroupsWithSpare(request.deviceType, request.start, qint64(request.count) + inGroup);
        break;
    }
    case ElementKind::Word: request.start = offset; break;
    // The host counts 16-bit words, the list 32-bit counters.
    case ElementKind::DoubleWord:
        request.start = offset;
        request.count /= 2;
        break;
    case ElementKind::None: break;
    }
}

RequestList SplitOnceRead(const VarRequest &request, int maxBlockLength)
{
    RequestList pieces;
    if (request.count <= 0)
        return pieces;
    const int length = std::max(std::min(maxBlockLength, MaxReadUnits(request.deviceType)), 1);
    const qint64 stride = IsBitDevice(request.deviceType) ? qint64(length) * 8 : length;
    VarRequest piece = request;
    for (int done = 0, k = 0; done < request.count; done += piece.count, ++k) {
        piece.start = int(request.start + k * stride);
        piece.count = std::min(length, request.count - done);
        pieces.append(piece);
    }
    return pieces;
}

void AddOnceReadPieces(RequestList &onceReadList, const RequestList &pieces)
{
    for (const VarRequest &piece : pieces) {
        // The head counts too: a repeat while its first piece is in flight adds nothing.
        const bool waiting =
            std::any_of(onceReadList.cbegin(), onceReadList.cend(),
                        [&](const VarRequest &entry) { return SameOnceRead(entry, piece); });
        if (!waiting && onceReadList.size() < kListLimit)
            AppendRequest(onceReadList, piece);
    }
}

} // namespace dvp
