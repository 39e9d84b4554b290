// Where the PLC's devices lie among Modbus addresses, as the PLC answers
// them on its serial line: a client configured for the PLC's own map reads
// the same elements through dvp-host serve.
#pragma once

#include <QStringList>

#include <optional>

namespace dvphost {

// The address spaces a function works in: coils (01 05 0F), discrete
// inputs (02) and holding registers (03 06 10).
enum class ModbusSpace { Coils, DiscreteInputs, HoldingRegisters };

// Consecutive elements of one device: points, words or 32-bit counters,
// offsets as the driver counts them (X and Y by point, CV32 from C200).
struct ElementRange {
    int deviceType = 0;
    int offset = 0;
    int count = 0;
};

// The device holding count consecutive elements from address in that
// space, or nothing when the range leaves one device or names none. A
// 32-bit counter is one element at one address.
std::optional<ElementRange> FindElements(ModbusSpace space, int address, int count);

// The address of a device's element in the space its device lies in; -1
// for an offset the PLC does not have.
int ProtocolAddress(int deviceType, int offset);

// serve --map: one line per segment, "D0-D4095  holding registers  0x1000-0x1FFF".
QStringList MapLines();

} // namespace dvphost
