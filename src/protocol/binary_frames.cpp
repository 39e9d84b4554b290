#include "protocol/binary_frames.h"

#include "device/device_map.h"
#include "rules/checksums.h"
#include "protocol/frame_entry.h"

#include <cstdint>

namespace dvp {

namespace {

constexpr int kHeaderLength = 21;
constexpr int kChecksumLength = 1;
constexpr int kCharsPerBitGroup = 2;
constexpr int kCharsPerOtherUnit = 4;

void AppendBigEndian(QByteArray &bytes, uint32_t value, int width)
{
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

// The length byte is filled in once the whole frame length is known.
QByteArray MakeHeader(const VarRequest &request)
{
    QByteArray bytes;
    bytes.reserve(kHeaderLength + int(request.valueBytes.size()) + kChecksumLength);
    AppendBigEndian(bytes, 0, 1);
    AppendBigEndian(bytes, uint32_t(request.hostCode), 1);
    AppendBigEndian(bytes, uint32_t(request.accessKind), 1);
    AppendBigEndian(bytes, uint32_t(request.requestTag), 1);
    AppendBigEndian(bytes, uint32_t(request.station), 1);
    AppendBigEndian(bytes, uint32_t(request.deviceType), 2);
    AppendBigEndian(bytes, uint32_t(request.start), 4);
    AppendBigEndian(bytes, uint32_t(request.count), 2);
    AppendBigEndian(bytes, uint32_t(request.auxValue1), 4);
    AppendBigEndian(bytes, uint32_t(request.auxValue2), 4);
    return bytes;
}

QByteArray CloseFrame(QByteArray bytes)
{
    bytes[0] = char((bytes.size() + kChecksumLength) & 0xFF);
    const int sum =
        ComputeSum(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
    bytes.append(char(sum & 0xFF));
    return bytes;
}

} // namespace

ComFrame EncodeBinaryRead(const VarRequest &request)
{
    // Every other device type, known or not, counts as a word device.
    const int charsPerUnit =
        IsBitDevice(request.deviceType) ? kCharsPerBitGroup : kCharsPerOtherUnit;
    return MakeReadEntry(CloseFrame(MakeHeader(request)), request,
                         ScaledCount(request.count, charsPerUnit));
}

ComFrame EncodeBinaryWrite(const VarRequest &request)
{
    QByteArray bytes = MakeHeader(request);
    bytes.append(request.valueBytes);
    return MakeWriteEntry(CloseFrame(bytes), request);
}

} // namespace dvp
