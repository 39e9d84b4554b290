// The Modbus function codes of the driver's requests and of the replies a
// peer may answer them with; the driver and dvp-host share these, dvp-sim
// keeps its own.
#pragma once

namespace dvp {

constexpr int kFunctionNone = 0;
constexpr int kReadCoils = 0x01;
constexpr int kReadDiscreteInputs = 0x02;
constexpr int kReadHoldingRegisters = 0x03;
constexpr int kReadInputRegisters = 0x04;
constexpr int kWriteSingleCoil = 0x05;
constexpr int kWriteSingleRegister = 0x06;
constexpr int kWriteMultipleCoils = 0x0F;
constexpr int kWriteMultipleRegisters = 0x10;

// The most one request may name: a byte count holds 255 at most, and a
// request or reply fits a PDU of 253 bytes.
constexpr int kMaxReadPoints = 2000;
constexpr int kMaxReadRegisters = 125;
constexpr int kMaxReadCounters32 = 255 / 4; // 4 bytes each
constexpr int kMaxWritePoints = 1968;
constexpr int kMaxWriteRegisters = 123;

// Set in the function code of an exception reply.
constexpr int kExceptionFlag = 0x80;

constexpr bool IsReadFunction(int function)
{
    return function >= kReadCoils && function <= kReadInputRegisters;
}

// Answered with the request itself, byte for byte.
constexpr bool IsSingleWriteFunction(int function)
{
    return function == kWriteSingleCoil || function == kWriteSingleRegister;
}

constexpr bool IsWriteFunction(int function)
{
    return IsSingleWriteFunction(function) || function == kWriteMultipleCoils
        || function == kWriteMultipleRegisters;
}

} // namespace dvp
