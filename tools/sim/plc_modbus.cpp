#include "tools/sim/plc_modbus.h"

#include "tools/sim/pdu_fields.h"
#include "tools/sim/plc_address_map.h"

namespace dvpsim {

namespace {

// Limits of the Modbus application protocol for one request.
constexpr int kMaxReadBits = 2000;
constexpr int kMaxReadRegisters = 125;
constexpr int kMaxWriteBits = 1968;
constexpr int kMaxWriteRegisters = 123;

// Fixed part of a request PDU: function, address, quantity or value.
constexpr int kShortRequestLength = 5;
// Function, address, quantity, byte count; the data follows.
constexpr int kWriteHeaderLength = 6;

QByteArray ReplyHeader(int function, int address, int field)
{
    QByteArray reply(1, char(function));
    AppendWord(reply, uint32_t(address));
    AppendWord(reply, uint32_t(field));
    return reply;
}

QByteArray ReadBits(const PlcMemory &memory, const QByteArray &request, Space space)
{
    const int function = ByteAt(request, 0);
    if (int(request.size()) != kShortRequestLength)
        return ExceptionPdu(function, kIllegalDataValue);
    const int address = WordAt(request, 1);
    const int quantity = WordAt(request, 3);
    if (quantity < 1 || quantity > kMaxReadBits)
        return ExceptionPdu(function, kIllegalDataValue);
    const auto span = FindDeviceSpan(space, address, quantity);
    if (!span)
        return ExceptionPdu(function, kIllegalDataAddress);
    const int byteCount = (quantity + 7) / 8;
    QByteArray reply(2 + byteCount, '\0');
    reply[0] = char(function);
    reply[1] = char(byteCount);
    for (int i = 0; i < quantity; ++i) {
        if (memory.bit(span->area, span->firstIndex + i))
            reply[2 + i / 8] = char(uint8_t(reply.at(2 + i / 8)) | (1 << (i % 8)));
    }
    return reply;
}

QByteArray ReadRegisters(const PlcMemory &memory, const QByteArray &request)
{
    if (int(request.size()) != kShortRequestLength)
        return ExceptionPdu(kReadRegisters, kIllegalDataValue);
    const int address = WordAt(request, 1);
    const int quantity = WordAt(request, 3);
    if (quantity < 1 || quantity > kMaxReadRegisters)
        return ExceptionPdu(kReadRegisters, kIllegalDataValue);
    // For the 32-bit counters the quantity counts counters of 4 bytes each.
    const auto span = FindDeviceSpan(Space::Registers, address, quantity);
    if (!span)
        return ExceptionPdu(kReadRegisters, kIllegalDataAddress);
    const bool doubleWords = RowOf(span->area).cell == Cell::Long;
    QByteArray reply(1, char(kReadRegisters));
    reply.append(char(quantity * (doubleWords ? 4 : 2)));
    for (int i = 0; i < quantity; ++i) {
        const uint32_t value = memory.value(span->area, span->firstIndex + i);
        if (doubleWords)
            AppendWord(reply, value >> 16);
        AppendWord(reply, value);
    }
    return reply;
}

QByteArray WriteCoil(PlcMemory &memory, const QByteArray &request)
{
    if (int(request.size()) != kShortRequestLength)
        return ExceptionPdu(kWriteCoil, kIllegalDataValue);
    const int address = WordAt(request, 1);
    const int value = WordAt(request, 3);
    if (value != 0xFF00 && value != 0x0000)
        return ExceptionPdu(kWriteCoil, kIllegalDataValue);
    const auto span = FindDeviceSpan(Space::Coils, address, 1);
    if (!span)
        return ExceptionPdu(kWriteCoil, kIllegalDataAddress);
    memory.setBit(span->area, span->firstIndex, value == 0xFF00);
    return request;
}

QByteArray WriteRegister(PlcMemory &memory, const QByteArray &request)
{
    if (int(request.size()) != kShortRequestLength)
        return ExceptionPdu(kWriteRegister, kIllegalDataValue);
    const int address = WordAt(request, 1);
    const auto span = FindDeviceSpan(Space::Registers, address, 1);
    // Half of a 32-bit counter cannot be written alone.
    if (!span || RowOf(span->area).cell == Cell::Long)
        return ExceptionPdu(kWriteRegister, kIllegalDataAddress);
    memory.setValue(span->area, span->firstIndex, uint32_t(WordAt(request, 3)));
    return request;
}

QByteArray WriteCoils(PlcMemory &memory, const QByteArray &request)
{
    if (int(request.size()) < kWriteHeaderLength)
        return ExceptionPdu(kWriteCoils, kIllegalDataValue);
    const int address = WordAt(request, 1);
    const int quantity = WordAt(request, 3);
    const int byteCount = ByteAt(request, 5);
    if (quantity < 1 || quantity > kMaxWriteBits || byteCount != (quantity + 7) / 8
        || int(request.size()) != kWriteHeaderLength + byteCount)
        return ExceptionPdu(kWriteCoils, kIllegalDataValue);
    const auto span = FindDeviceSpan(Space::Coils, address, quantity);
    if (!span)
        return ExceptionPdu(kWriteCoils, kIllegalDataAddress);
    for (int i = 0; i < quantity; ++i) {
        const bool on = (ByteAt(request, kWriteHeaderLength + i / 8) >> (i % 8)) & 1;
        memory.setBit(span->area, span->firstIndex + i, on);
    }
    return ReplyHeader(kWriteCoils, address, quantity);
}

QByteArray WriteRegisters(PlcMemory &memory, const QByteArray &request)
{
    if (int(request.size()) < kWriteHeaderLength)
        return ExceptionPdu(kWriteRegisters, kIllegalDataValue);
    const int address = WordAt(request, 1);
    const int quantity = WordAt(request, 3);
    const int byteCount = ByteAt(request, 5);
    if (quantity < 1 || quantity > kMaxWriteRegisters || byteCount != 2 * quantity
        || int(request.size()) != kWriteHeaderLength + byteCount)
        return ExceptionPdu(kWriteRegisters, kIllegalDataValue);
    const auto first = FindDeviceSpan(Space::Registers, address, 1);
    if (!first)
        return ExceptionPdu(kWriteRegisters, kIllegalDataAddress);
    const bool doubleWords = RowOf(first->area).cell == Cell::Long;
    // A 32-bit counter takes two registers, the low 16 bits in the first.
    if (doubleWords && quantity % 2 != 0)
        return ExceptionPdu(kWriteRegisters, kIllegalDataValue);
    const int elements = doubleWords ? quantity / 2 : quantity;
    const auto span = FindDeviceSpan(Space::Registers, address, elements);
    if (!span)
        return ExceptionPdu(kWriteRegisters, kIllegalDataAddress);
    for (int i = 0; i < elements; ++i) {
        uint32_t value = 0;
        if (doubleWords) {
            const int at = kWriteHeaderLength + 4 * i;
            value = uint32_t(WordAt(request, at)) | (uint32_t(WordAt(request, at + 2)) << 16);
        } else {
            value = uint32_t(WordAt(request, kWriteHeaderLength + 2 * i));
        }
        memory.setValue(span->area, span->firstIndex + i, value);
    }
    return ReplyHeader(kWriteRegisters, address, quantity);
}

} // namespace

QByteArray ExceptionPdu(int function, int code)
{
    QByteArray reply;
    reply.append(char((function | 0x80) & 0xFF));
    reply.append(char(code));
    return reply;
}

QByteArray ExecutePdu(PlcMemory &memory, const QByteArray &request)
{
    if (request.isEmpty())
        return {};
    switch (ByteAt(request, 0)) {
    case kReadCoils: return ReadBits(memory, request, Space::Coils);
    case kReadInputs: return ReadBits(memory, request, Space::Inputs);
    case kReadRegisters: return ReadRegisters(memory, request);
    case kWriteCoil: return WriteCoil(memory, request);
    case kWriteRegister: return WriteRegister(memory, request);
    case kWriteCoils: return WriteCoils(memory, request);
    case kWriteRegisters: return WriteRegisters(memory, request);
    default: return ExceptionPdu(ByteAt(request, 0), kIllegalFunction);
    }
}

} // namespace dvpsim
