#include "tools/sim/plc_binary.h"

#include "tools/sim/pdu_fields.h"
#include "tools/sim/plc_modbus.h"

namespace dvpsim {

namespace {

constexpr int kHeaderLength = 21;
constexpr int kReadFrameLength = kHeaderLength + 1;
constexpr int kAccessRead = 0;
constexpr int kAccessWrite = 1;
constexpr int kPointsPerGroup = 8;

int LongAt(const QByteArray &bytes, int at)
{
    return int((uint32_t(WordAt(bytes, at)) << 16) | uint32_t(WordAt(bytes, at + 2)));
}

// The cells of the area a device code names, or nothing.
std::optional<Cell> CellOf(int deviceType)
{
    Area area = Area::X;
    if (!AreaOfBinaryCode(deviceType, area))
        return std::nullopt;
    return RowOf(area).cell;
}

// Value bytes a write of the header's count carries when it comes from the
// host's value transfers: one per point, two per 16-bit word.
int ExpectedValueBytes(int deviceType, int count)
{
    return CellOf(deviceType) == Cell::Bit ? count : 2 * count;
}

bool FitsArea(Area area, int start, int elements)
{
    return start >= 0 && elements >= 1 && elements <= PlcMemory::size(area) - start;
}

// Elements a read covers: 8-point groups for bits, and for the 32-bit
// counters a count of 16-bit words, the odd last word taking a whole value.
int ReadElements(Area area, int count)
{
    if (PlcMemory::isBitArea(area))
        return kPointsPerGroup * count;
    return RowOf(area).cell == Cell::Long ? (count + 1) / 2 : count;
}

QByteArray ReadReply(const PlcMemory &memory, const BinaryRequest &request, Area area)
{
    const int function = BinaryReplyFunction(request);
    if (request.count < 1)
        return ExceptionPdu(function, kIllegalDataValue);
    const int elements = ReadElements(area, request.count);
    if (!FitsArea(area, request.start, elements))
        return ExceptionPdu(function, kIllegalDataAddress);
    QByteArray data;
    if (PlcMemory::isBitArea(area)) {
        data = QByteArray(request.count, '\0');
        for (int i = 0; i < elements; ++i) {
            if (memory.bit(area, request.start + i))
                data[i / 8] = char(uint8_t(data.at(i / 8)) | (1 << (i % 8)));
        }
    } else {
        for (int i = 0; i < elements; ++i) {
            const uint32_t value = memory.value(area, request.start + i);
            if (RowOf(area).cell == Cell::Long)
                AppendWord(data, value >> 16);
            AppendWord(data, value);
        }
        // Four characters per counted word, so an odd count cuts the last value.
        data.truncate(2 * request.count);
    }
    QByteArray reply(1, char(function));
    reply.append(char(int(data.size()) & 0xFF));
    reply.append(data);
    return reply;
}

QByteArray WriteReply(PlcMemory &memory, const BinaryRequest &request, Area area)
{
    const int function = BinaryReplyFunction(request);
    const QByteArray &values = request.values;
    const int available = int(values.size());
    const AreaRow &row = RowOf(area);
    if (!row.writable)
        return ExceptionPdu(function, kIllegalDataAddress); // inputs are not written
    // The count is in points, words, or 16-bit words for the 32-bit counters.
    const int elements = row.cell == Cell::Long ? request.count / 2 : request.count;
    if (elements < 1)
        return ExceptionPdu(function, kIllegalDataValue);
    if (!FitsArea(area, request.start, elements))
        return ExceptionPdu(function, kIllegalDataAddress);
    // Elements whose value bytes are missing keep their old value.
    for (int k = 0; k < elements; ++k) {
        const int index = request.start + k;
        if (row.cell == Cell::Bit) {
            if (k < available)
                memory.setBit(area, index, values.at(k) == 1);
        } else if (row.cell == Cell::Long) {
            if (4 * k + 3 < available) {
                uint32_t value = 0;
                for (int b = 3; b >= 0; --b)
                    value = (value << 8) | uint8_t(values.at(4 * k + b));
                memory.setValue(area, index, value);
            }
        } else if (2 * k + 1 < available) {
            memory.setValue(area, index,
                            uint32_t(uint8_t(values.at(2 * k)))
                                | (uint32_t(uint8_t(values.at(2 * k + 1))) << 8));
        }
    }
    QByteArray reply(1, char(function));
    AppendWord(reply, uint32_t(request.start));
    AppendWord(reply, uint32_t(request.count));
    return reply;
}

} // namespace

int BinaryFrameLength(const QByteArray &bytes)
{
    if (int(bytes.size()) < kBinaryLengthProbe)
        return 0;
    const int lengthByte = ByteAt(bytes, 0);
    if (ByteAt(bytes, 2) == kAccessWrite) {
        // The length byte keeps only 8 bits: a long write wraps it, so the
        // header's count tells how many times.
        const int expected =
            kReadFrameLength + ExpectedValueBytes(WordAt(bytes, 5), WordAt(bytes, 11));
        if ((expected & 0xFF) == lengthByte)
            return expected;
    }
    return lengthByte >= kReadFrameLength ? lengthByte : 0;
}

std::optional<BinaryRequest> DecodeBinaryFrame(const QByteArray &frame)
{
    const int length = int(frame.size());
    if (length < kReadFrameLength || (length & 0xFF) != ByteAt(frame, 0))
        return std::nullopt;
    int sum = 0;
    for (int i = 0; i < length - 1; ++i)
        sum += ByteAt(frame, i);
    if ((sum & 0xFF) != ByteAt(frame, length - 1))
        return std::nullopt;
    BinaryRequest request;
    request.accessKind = ByteAt(frame, 2);
    request.station = ByteAt(frame, 4);
    request.deviceType = WordAt(frame, 5);
    request.start = LongAt(frame, 7);
    request.count = WordAt(frame, 11);
    request.values = frame.mid(kHeaderLength, length - kReadFrameLength);
    return request;
}

int BinaryReplyFunction(const BinaryRequest &request)
{
    Area area = Area::X;
    const bool known = AreaOfBinaryCode(request.deviceType, area);
    const bool bits = known && RowOf(area).cell == Cell::Bit;
    if (request.accessKind == kAccessWrite)
        return bits ? kWriteCoils : kWriteRegisters;
    if (bits && !RowOf(area).writable)
        return kReadInputs;
    return bits ? kReadCoils : kReadRegisters;
}

QByteArray ExecuteBinary(PlcMemory &memory, const BinaryRequest &request)
{
    const int function = BinaryReplyFunction(request);
    if (request.accessKind != kAccessRead && request.accessKind != kAccessWrite)
        return ExceptionPdu(function, kIllegalFunction);
    Area area = Area::X;
    if (!AreaOfBinaryCode(request.deviceType, area))
        return ExceptionPdu(function, kIllegalDataAddress);
    return request.accessKind == kAccessRead ? ReadReply(memory, request, area)
                                             : WriteReply(memory, request, area);
}

} // namespace dvpsim
