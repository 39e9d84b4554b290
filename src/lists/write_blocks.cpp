#include "lists/write_blocks.h"

#include "device/device_map.h"

#include <algorithm>

namespace dvp {

namespace {

// Bytes [from, from + length) of the values, zero where the host gave none.
QByteArray ValueBytesPadded(const QByteArray &values, qint64 from, int length)
{
    QByteArray bytes(length, '\0');
    const qint64 available = std::min<qint64>(length, values.size() - from);
    for (int i = 0; i < available; ++i)
        bytes[i] = values.at(int(from + i));
    return bytes;
}

VarRequest Piece(const VarRequest &base, qint64 start, int count, QByteArray valueBytes)
{
    VarRequest piece = base;
    piece.start = int(start);
    piece.count = count;
    piece.valueBytes = std::move(valueBytes);
    return piece;
}

// `units` elements, at most `perBlock` a block; each element takes `countEach`
// of a request's count and `bytesEach` of the host's value bytes.
struct Cut {
    int units;
    int perBlock;
    int countEach;
    int bytesEach;
};

RequestList CutIntoBlocks(const VarRequest &base, int offset, const QByteArray &values,
                          const Cut &cut)
{
    RequestList requests;
    for (int first = 0; first < cut.units; first += cut.perBlock) {
        const int n = std::min(cut.perBlock, cut.units - first);
        requests.append(
            Piece(base, qint64(offset) + first, cut.countEach * n,
                  ValueBytesPadded(values, qint64(cut.bytesEach) * first, cut.bytesEach * n)));
    }
    return requests;
}

} // namespace

RequestList CutWriteIntoRequests(const VarRequest &base, int offset, const QByteArray &values,
                                 int count, int maxBlockLength)
{
    const int type = base.deviceType;
    if (!IsWritable(type) || count < 1)
        return {};
    if (IsBitDevice(type))
        return CutIntoBlocks(base, offset, values, {count, 1, 1, 1});
    const int blockWords = std::clamp(maxBlockLength, 1, kMaxWriteRegisters);
    // Each block carries whole 32-bit values, so it starts at a counter offset;
    // a PLC refuses half a value, so an odd last word is left out.
    if (ElementKindOf(type) == ElementKind::DoubleWord)
        return CutIntoBlocks(base, offset, values, {count / 2, std::max(blockWords / 2, 1), 2, 4});
    return CutIntoBlocks(base, offset, values, {count, blockWords, 1, 2});
}

} // namespace dvp
