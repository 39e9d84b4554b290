/*
 * Translates between Modbus addresses and PLC elements through one table, kSegments, in which each
 * row ties a run of addresses in one space to a run of elements of one device. FindElements
 * searches it by space and address, ProtocolAddress by device and offset, and MapLines prints it
 * row by row. Nothing is kept between calls, so a changed row alters lookup in both directions and
 * the printed map together.
 */
#include "tools/host/serve/protocol_map.h"

#include "dvp_driver.h"
#include "tools/host/model/plc_variable.h"

#include <iterator>

namespace dvphost {

namespace {

struct Segment {
    ModbusSpace space;
    int firstAddress;
    int deviceType;
    int firstOffset;
    int elements;
};

// Timers and counters share addresses between contacts and values: the
// space tells them apart. M and D continue in a second segment.
constexpr Segment kSegments[] = {
    {ModbusSpace::Coils, 0x0000, DevS, 0, 1024},
    {ModbusSpace::DiscreteInputs, 0x0400, DevX, 0, 256},
    {ModbusSpace::Coils, 0x0500, DevY, 0, 256},
    {ModbusSpace::Coils, 0x0600, DevT, 0, 256},
    {ModbusSpace::Coils, 0x0800, DevM, 0, 1536},
    {ModbusSpace::Coils, 0xB000, DevM, 1536, 2560},
    {ModbusSpace::Coils, 0x0E00, DevC, 0, 256},
    {ModbusSpace::HoldingRegisters, 0x0600, DevTV, 0, 256},
    {ModbusSpace::HoldingRegisters, 0x0E00, DevCV, 0, 200},
    {ModbusSpace::HoldingRegisters, 0x0EC8, DevCV32, 0, 56},
    {ModbusSpace::HoldingRegisters, 0x1000, DevD, 0, 4096},
    {ModbusSpace::HoldingRegisters, 0x9000, DevD, 4096, 5904},
};

const char *SpaceWords(ModbusSpace space)
{
    switch (space) {
    case ModbusSpace::Coils: return "coils";
    case ModbusSpace::DiscreteInputs: return "discrete inputs";
    case ModbusSpace::HoldingRegisters: return "holding registers";
    }
    return "";
}

QString Hex(int address)
{
    // The prefix stays outside toUpper, so its x remains small: 3784 gives 0x0EC8.
    return QLatin1String("0x") + QString("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

// "D4096": the element as the PLC numbers it.
QString ElementText(int deviceType, int offset)
{
    const HostDevice *device = FindHostDevice(deviceType);
    if (!device)
        return QString();
    return QLatin1String(device->letters) + QString::number(device->first + offset, device->base);
}

} // namespace

std::optional<ElementRange> FindElements(ModbusSpace space, int address, int count)
{
    if (count < 1)
        return std::nullopt;
    for (const Segment &segment : kSegments) {
        // Holding register 0x0EC8 gives first 200 in the DevCV row, which has just 200 elements,
        // so the search goes on to the DevCV32 row, where first is 0.
        const int first = address - segment.firstAddress;
        if (segment.space != space || first < 0 || first >= segment.elements)
            continue;
        // Comparing with what is left avoids the sum of first and count, which could overflow.
        // Coil 0x0DFF with count 2 ends here: it is the last of the first DevM row, and the next
        // address belongs to DevC.
        if (count > segment.elements - first)
            return std::nullopt;
        return ElementRange{segment.deviceType, segment.firstOffset + first, count};
    }
    return std::nullopt;
}

int ProtocolAddress(int deviceType, int offset)
{
    for (const Segment &segment : kSegments) {
        // Offset 5000 of DevD lies past the first DevD row and gives 904 in the second, so its
        // address is 0x9388.
        const int first = offset - segment.firstOffset;
        if (segment.deviceType == deviceType && first >= 0 && first < segment.elements)
            return segment.firstAddress + first;
    }
    return -1;
}

QStringList MapLines()
{
    QStringList lines;
    for (const Segment &segment : kSegments) {
        const QString elements = ElementText(segment.deviceType, segment.firstOffset)
            + QLatin1Char('-')
            + ElementText(segment.deviceType, segment.firstOffset + segment.elements - 1);
        lines.append(
            QString("%1 %2 %3-%4")
                .arg(elements, -13)
                .arg(QLatin1String(SpaceWords(segment.space)), -18)
                .arg(Hex(segment.firstAddress), Hex(segment.firstAddress + segment.elements - 1)));
    }
    return lines;
}

} // namespace dvphost
