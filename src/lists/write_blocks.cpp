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

RequestList CutBitPoints(const VarRequest &base, int offset, const QByteArray &values, int count)
{
    RequestList requests;
    for (int i = 0; i < count; ++i)
        requests.append(Piece(base, qint64(offset) + i, 1, ValueBytesPadded(values, i, 1)));
    return requests;
}

RequestList CutWords(const VarRequest &base, int offset, const QByteArray &values, int count,
                     int blockWords)
{
    RequestList requests;
    for (int first = 0; first < count; first += blockWords) {
        const int words = std::min(blockWords, count - first);
        requests.append(Piece(base, qint64(offset) + first, words,
                              ValueBytesPadded(values, 2 * qint64(first), 2 * words)));
    }
    return requests;
}

// Each block carries whole 32-bit values, so it starts at a counter offset.
RequestList CutCounterValues(const VarRequest &base, int offset, const QByteArray &values,
                             int count, int blockWords)
{
    const int valuesPerBlock = std::max(blockWords / 2, 1);
    const int valueCount = count / 2;
    RequestList requests;
    for (int first = 0; first < valueCount; first += valuesPerBlock) {
        const int n = std::min(valuesPerBlock, valueCount - first);
        requests.append(Piece(base, qint64(offset) + first, 2 * n,
                              ValueBytesPadded(values, 4 * qint64(first), 4 * n)));
    }
    return requests;
}

} // namespace

RequestList CutWriteIntoRequests(const VarRequest &base, int offset, const QByteArray &values,
                                 int count, int maxBlockLength)
{
    const int type = base.deviceType;
    if (type == DevX || !IsDeviceType(type) || count < 1)
        return {};
    if (IsBitDevice(type))
        return CutBitPoints(base, offset, values, count);
    const int blockWords = std::clamp(maxBlockLength, 1, kMaxRegistersPerWrite);
    if (type == DevCV32 && count > blockWords)
        return CutCounterValues(base, offset, values, count, blockWords);
    return CutWords(base, offset, values, count, blockWords);
}

} // namespace dvp
