// The simulator's areas by the driver's device codes, for the tests that
// drive both with one code. Each keeps a table of its own (the simulator is
// the independent peer); here the compiler holds the two to each other.
#pragma once

#include "src/device/device_table.h"
#include "tools/sim/plc_areas.h"

#include <iterator>

constexpr dvpsim::Cell CellOfKind(dvp::ElementKind kind)
{
    return kind == dvp::ElementKind::Bit ? dvpsim::Cell::Bit
        : kind == dvp::ElementKind::Word ? dvpsim::Cell::Word
                                         : dvpsim::Cell::Long;
}

constexpr bool AreasMatchDevices()
{
    if (dvpsim::kAreaCount != int(std::size(dvp::kDeviceTable)))
        return false;
    for (const dvp::DeviceRow &device : dvp::kDeviceTable) {
        dvpsim::Area area = dvpsim::Area::X;
        if (!dvpsim::AreaOfBinaryCode(device.deviceType, area))
            return false;
        const dvpsim::AreaRow &row = dvpsim::RowOf(area);
        if (row.elements != device.elementsOnPlc || row.cell != CellOfKind(device.kind)
            || row.numberBase != device.numberBase || row.firstNumber != device.firstNumber
            || row.writable != (device.writeFunction != dvp::kFunctionNone))
            return false;
    }
    return true;
}
static_assert(AreasMatchDevices(),
              "the simulator has an area for each device of the driver, at the device's code, "
              "as large as the PLC's, of its kind, numbered and written as the driver does");

// The simulator's area of a driver device code.
inline dvpsim::Area AreaOf(int deviceType)
{
    return dvpsim::Area(deviceType);
}
