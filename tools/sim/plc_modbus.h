// One Modbus request PDU (function code and its fields) executed on the
// memory of one station, as the PLC executes it.
#pragma once

#include "tools/sim/plc_memory.h"

#include <QByteArray>

namespace dvpsim {

enum FunctionCode {
    kReadCoils = 0x01,
    kReadInputs = 0x02,
    kReadRegisters = 0x03,
    kWriteCoil = 0x05,
    kWriteRegister = 0x06,
    kWriteCoils = 0x0F,
    kWriteRegisters = 0x10,
};

enum ExceptionCode {
    kIllegalFunction = 0x01,
    kIllegalDataAddress = 0x02,
    kIllegalDataValue = 0x03,
    kDeviceFailure = 0x04,
};

// The reply PDU: the function code and its data, or the function code with
// bit 7 set and an exception code. An empty request gives an empty reply.
QByteArray ExecutePdu(PlcMemory &memory, const QByteArray &request);

QByteArray ExceptionPdu(int function, int code);

} // namespace dvpsim
