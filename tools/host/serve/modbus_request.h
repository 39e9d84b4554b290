// A client's request PDU taken apart into the PLC's elements it names, and
// the answer PDUs built back from the driver's value bytes. Pure: no image,
// no line.
#pragma once

#include "rules/exception_codes.h"
#include "rules/function_codes.h"
#include "tools/host/serve/protocol_map.h"

#include <QByteArray>

namespace dvphost {

using dvp::kReadCoils;
using dvp::kReadDiscreteInputs;
using dvp::kReadHoldingRegisters;
using dvp::kReadInputRegisters;
using dvp::kWriteMultipleCoils;
using dvp::kWriteMultipleRegisters;
using dvp::kWriteSingleCoil;
using dvp::kWriteSingleRegister;

using dvp::kDeviceFailure;
using dvp::kGatewayPathUnavailable;
using dvp::kGatewayTargetFailed;
using dvp::kIllegalDataAddress;
using dvp::kIllegalDataValue;
using dvp::kIllegalFunction;

struct ModbusRequest {
    int function = 0;
    int address = 0;
    int quantity = 0; // as the client counts: points or 16-bit registers
    bool isWrite = false;
    ElementRange elements; // what the PLC holds there
    QByteArray values;     // a write's values in the driver's value bytes
    int exception = 0;     // non-zero: the request is answered with it at once
};

ModbusRequest ParseRequest(const QByteArray &pdu);

// The station a unit id addresses, 0 for none: 1 to 247 are stations, and
// 0 and 255, which clients send to mean the device itself, the default one.
int StationOfUnit(int unit, int defaultStation);

QByteArray ExceptionPdu(int function, int code);
// The answer to a read, from the driver's value bytes of request.elements.
QByteArray ReadAnswerPdu(const ModbusRequest &request, const QByteArray &values);
// The answer to a write the PLC has confirmed.
QByteArray WriteAnswerPdu(const ModbusRequest &request, const QByteArray &pdu);

// "read holding registers", for the log.
QString FunctionWords(int function);

} // namespace dvphost
