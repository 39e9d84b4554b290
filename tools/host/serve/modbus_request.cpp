#include "tools/host/serve/modbus_request.h"

#include "dvp_driver.h"
#include "tools/host/serve/big_endian.h"

namespace dvphost {

namespace {

constexpr int kCoilOn = 0xFF00;
constexpr int kMaxUnicastStation = 247;
constexpr int kDeviceItselfUnit = 255;

ModbusRequest Refused(ModbusRequest request, int code)
{
    request.exception = code;
    return request;
}

ModbusSpace SpaceOf(int function)
{
    switch (function) {
    case kReadDiscreteInputs: return ModbusSpace::DiscreteInputs;
    case kReadHoldingRegisters:
    case kWriteSingleRegister:
    case kWriteMultipleRegisters: return ModbusSpace::HoldingRegisters;
    default: return ModbusSpace::Coils;
    }
}

bool IsRegisterFunction(int function)
{
    return SpaceOf(function) == ModbusSpace::HoldingRegisters;
}

// The elements the client's quantity covers. A 32-bit counter is one
// address but two registers, high word first, as the PLC sends it: a
// quantity of registers there must be even, and no single register write
// (06) holds one.
ModbusRequest Locate(ModbusRequest request)
{
    const ModbusSpace space = SpaceOf(request.function);
    const std::optional<ElementRange> first = FindElements(space, request.address, 1);
    if (!first)
        return Refused(request, kIllegalDataAddress);
    int count = request.quantity;
    if (space == ModbusSpace::HoldingRegisters && first->deviceType == DevCV32) {
        if (request.quantity % 2 != 0)
            return Refused(request, kIllegalDataValue);
        count = request.quantity / 2;
    }
    const std::optional<ElementRange> elements = FindElements(space, request.address, count);
    if (!elements)
        return Refused(request, kIllegalDataAddress);
    request.elements = *elements;
    return request;
}

ModbusRequest ParseRead(ModbusRequest request, const QByteArray &pdu)
{
    if (pdu.size() != 5)
        return Refused(request, kIllegalDataValue);
    request.address = BigEndianWord(pdu, 1);
    request.quantity = BigEndianWord(pdu, 3);
    const int most =
        IsRegisterFunction(request.function) ? dvp::kMaxReadRegisters : dvp::kMaxReadPoints;
    if (request.quantity < 1 || request.quantity > most)
        return Refused(request, kIllegalDataValue);
    return Locate(request);
}

ModbusRequest ParseSingleWrite(ModbusRequest request, const QByteArray &pdu)
{
    request.isWrite = true;
    if (pdu.size() != 5)
        return Refused(request, kIllegalDataValue);
    request.address = BigEndianWord(pdu, 1);
    request.quantity = 1;
    const int value = BigEndianWord(pdu, 3);
    if (request.function == kWriteSingleCoil) {
        if (value != kCoilOn && value != 0)
            return Refused(request, kIllegalDataValue);
        request.values = QByteArray(1, char(value == kCoilOn ? 1 : 0));
        return Locate(request);
    }
    request = Locate(request);
    request.values.append(char(value & 0xFF));
    request.values.append(char(value >> 8));
    return request;
}

QByteArray CoilValues(const QByteArray &packed, int points)
{
    QByteArray values(points, '\0');
    for (int i = 0; i < points; ++i)
        values[i] = char((quint8(packed[i / 8]) >> (i % 8)) & 1);
    return values;
}

// Big-endian registers to the driver's value bytes; a 32-bit counter's
// two registers, high first, to its four bytes, low first.
QByteArray RegisterValues(const QByteArray &words, bool counters32)
{
    QByteArray values;
    const int step = counters32 ? 4 : 2;
    for (int at = 0; at + step <= words.size(); at += step) {
        for (int byte = step - 1; byte >= 0; --byte)
            values.append(words[at + byte]);
    }
    return values;
}

ModbusRequest ParseMultipleWrite(ModbusRequest request, const QByteArray &pdu)
{
    request.isWrite = true;
    if (pdu.size() < 6)
        return Refused(request, kIllegalDataValue);
    request.address = BigEndianWord(pdu, 1);
    request.quantity = BigEndianWord(pdu, 3);
    const int byteCount = quint8(pdu[5]);
    const bool registers = request.function == kWriteMultipleRegisters;
    const int most = registers ? dvp::kMaxWriteRegisters : dvp::kMaxWritePoints;
    const int bytesWanted = registers ? 2 * request.quantity : (request.quantity + 7) / 8;
    if (request.quantity < 1 || request.quantity > most || byteCount != bytesWanted
        || pdu.size() != 6 + byteCount)
        return Refused(request, kIllegalDataValue);
    request = Locate(request);
    if (request.exception != 0)
        return request;
    const QByteArray data = pdu.mid(6);
    request.values = registers ? RegisterValues(data, request.elements.deviceType == DevCV32)
                               : CoilValues(data, request.quantity);
    return request;
}

} // namespace

ModbusRequest ParseRequest(const QByteArray &pdu)
{
    ModbusRequest request;
    if (pdu.isEmpty())
        return Refused(request, kIllegalFunction);
    request.function = quint8(pdu[0]);
    switch (request.function) {
    case kReadCoils:
    case kReadDiscreteInputs:
    case kReadHoldingRegisters: return ParseRead(request, pdu);
    case kWriteSingleCoil:
    case kWriteSingleRegister: return ParseSingleWrite(request, pdu);
    case kWriteMultipleCoils:
    case kWriteMultipleRegisters: return ParseMultipleWrite(request, pdu);
    // The PLC has no input registers: reading its registers under another
    // function would make a second map of them.
    default: return Refused(request, kIllegalFunction);
    }
}

int StationOfUnit(int unit, int defaultStation)
{
    if (unit == 0 || unit == kDeviceItselfUnit)
        return defaultStation;
    return unit <= kMaxUnicastStation ? unit : 0;
}

QByteArray ExceptionPdu(int function, int code)
{
    QByteArray pdu;
    pdu.append(char((function | dvp::kExceptionFlag) & 0xFF));
    pdu.append(char(code));
    return pdu;
}

QByteArray ReadAnswerPdu(const ModbusRequest &request, const QByteArray &values)
{
    QByteArray pdu;
    pdu.append(char(request.function));
    if (!IsRegisterFunction(request.function)) {
        QByteArray packed((request.quantity + 7) / 8, '\0');
        for (int i = 0; i < request.quantity && i < values.size(); ++i) {
            if (values[i] != 0)
                packed[i / 8] = char(quint8(packed[i / 8]) | (1 << (i % 8)));
        }
        pdu.append(char(packed.size()));
        return pdu + packed;
    }
    pdu.append(char(2 * request.quantity));
    const int step = request.elements.deviceType == DevCV32 ? 4 : 2;
    for (int at = 0; at < 2 * request.quantity; at += step) {
        for (int byte = step - 1; byte >= 0; --byte)
            pdu.append(at + byte < values.size() ? values[at + byte] : '\0');
    }
    return pdu;
}

QByteArray WriteAnswerPdu(const ModbusRequest &request, const QByteArray &pdu)
{
    if (dvp::IsSingleWriteFunction(request.function))
        return pdu;
    QByteArray answer;
    answer.append(char(request.function));
    AppendBigEndianWord(answer, request.address);
    AppendBigEndianWord(answer, request.quantity);
    return answer;
}

QString FunctionWords(int function)
{
    switch (function) {
    case kReadCoils: return QStringLiteral("read coils");
    case kReadDiscreteInputs: return QStringLiteral("read discrete inputs");
    case kReadHoldingRegisters: return QStringLiteral("read holding registers");
    case kReadInputRegisters: return QStringLiteral("read input registers");
    case kWriteSingleCoil: return QStringLiteral("write single coil");
    case kWriteSingleRegister: return QStringLiteral("write single register");
    case kWriteMultipleCoils: return QStringLiteral("write multiple coils");
    case kWriteMultipleRegisters: return QStringLiteral("write multiple registers");
    default: return QString("function %1").arg(function, 2, 16, QLatin1Char('0'));
    }
}

} // namespace dvphost
