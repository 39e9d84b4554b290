// Every device type the driver knows, one row each: what an element is, how
// many the image holds and the PLC has, where they live in the Modbus address
// space and how a read reply carries them. The device map, the image's
// arrays, the reply sizes and the range checks all follow from these rows, so
// adding or correcting a device is one row here.
#pragma once

#include "dvp_driver.h"
#include "rules/function_codes.h"

namespace dvp {

enum class ElementKind { None, Bit, Word, DoubleWord };

struct DeviceRow {
    int deviceType;
    ElementKind kind;
    int elementsHeld;  // the image's room
    int elementsOnPlc; // what a request may name
    int readFunction;
    int writeFunction; // kFunctionNone: never written
    int base;          // protocol address of offset 0, for reading and writing
    int upperStart;    // first offset of an upper protocol segment, 0 for none
    int upperBase;     // protocol address of offset 0 in that segment's numbering
    int replyChars;    // characters per list-form unit in a read reply's data
    int numberBase;    // of the numbers in address texts: 8 for the octal X and Y
    int firstNumber;   // number of offset 0 in address texts
};

// inline: one table for the whole program, so that rows found in one file
// are the rows of every other.
inline constexpr DeviceRow kDeviceTable[] = {
    {DevX, ElementKind::Bit, 256, 256, kReadDiscreteInputs, kFunctionNone, 0x0400, 0, 0, 2, 8, 0},
    {DevY, ElementKind::Bit, 256, 256, kReadCoils, kWriteSingleCoil, 0x0500, 0, 0, 2, 8, 0},
    // M1536 lives at 0xB000.
    {DevM, ElementKind::Bit, 4096, 4096, kReadCoils, kWriteSingleCoil, 0x0800, 1536, 0xAA00, 2, 10,
     0},
    {DevS, ElementKind::Bit, 1024, 1024, kReadCoils, kWriteSingleCoil, 0x0000, 0, 0, 2, 10, 0},
    {DevT, ElementKind::Bit, 256, 256, kReadCoils, kWriteSingleCoil, 0x0600, 0, 0, 2, 10, 0},
    {DevC, ElementKind::Bit, 256, 256, kReadCoils, kWriteSingleCoil, 0x0E00, 0, 0, 2, 10, 0},
    // D4096 lives at 0x9000.
    {DevD, ElementKind::Word, 10000, 10000, kReadHoldingRegisters, kWriteMultipleRegisters, 0x1000,
     4096, 0x8000, 4, 10, 0},
    {DevTV, ElementKind::Word, 256, 256, kReadHoldingRegisters, kWriteMultipleRegisters, 0x0600, 0,
     0, 4, 10, 0},
    {DevCV, ElementKind::Word, 200, 200, kReadHoldingRegisters, kWriteMultipleRegisters, 0x0E00, 0,
     0, 4, 10, 0},
    // C200 continues the counter numbering of the 16-bit counters at 0x0E00.
    // The PLC's 32-bit counters end at C255; the image keeps room up to C311
    // for values a host keeps locally.
    {DevCV32, ElementKind::DoubleWord, 112, 56, kReadHoldingRegisters, kWriteMultipleRegisters,
     0x0EC8, 0, 0, 8, 10, 200},
};

// The row of a device type, or null for a code that names no device. A row
// standing at the index of its code is found without a search.
constexpr const DeviceRow *FindDevice(int deviceType)
{
    constexpr int rows = int(sizeof(kDeviceTable) / sizeof(kDeviceTable[0]));
    if (deviceType >= 0 && deviceType < rows && kDeviceTable[deviceType].deviceType == deviceType)
        return &kDeviceTable[deviceType];
    for (const DeviceRow &row : kDeviceTable) {
        if (row.deviceType == deviceType)
            return &row;
    }
    return nullptr;
}

// Elements of every device of a kind, side by side in the order of the table.
constexpr int ElementsOfKind(ElementKind kind)
{
    int elements = 0;
    for (const DeviceRow &row : kDeviceTable) {
        if (row.kind == kind)
            elements += row.elementsHeld;
    }
    return elements;
}

// Where a device's elements start among those of its kind; 0 for no device.
// No pointer into the table is tested here: GCC's UndefinedBehaviorSanitizer
// keeps such a test out of constant evaluation.
constexpr int FirstElementOfKind(int deviceType)
{
    ElementKind kind = ElementKind::None;
    for (const DeviceRow &row : kDeviceTable) {
        if (row.deviceType == deviceType)
            kind = row.kind;
    }
    int first = 0;
    for (const DeviceRow &row : kDeviceTable) {
        if (row.deviceType == deviceType)
            return first;
        if (row.kind == kind)
            first += row.elementsHeld;
    }
    return 0;
}

// Characters a read reply gives one list-form unit of a kind: a byte of 8
// points, a 16-bit word, a 32-bit value.
constexpr int ReplyCharsOf(ElementKind kind)
{
    return kind == ElementKind::Bit ? 2 : kind == ElementKind::Word ? 4 : 8;
}

// Protocol addresses [first, end) of one segment of a row.
struct AddressRange {
    int first;
    int end;
};

constexpr AddressRange LowerSegment(const DeviceRow &row)
{
    return {row.base, row.base + (row.upperStart != 0 ? row.upperStart : row.elementsOnPlc)};
}

constexpr AddressRange UpperSegment(const DeviceRow &row)
{
    if (row.upperStart == 0)
        return {0, 0};
    return {row.upperBase + row.upperStart, row.upperBase + row.elementsOnPlc};
}

constexpr bool Overlap(AddressRange a, AddressRange b)
{
    return a.first < a.end && b.first < b.end && a.first < b.end && b.first < a.end;
}

// Points and registers are apart in the protocol (timers' contacts and
// values share addresses); within each, no two devices may share one.
constexpr bool AddressesApart(const DeviceRow &a, const DeviceRow &b)
{
    if ((a.kind == ElementKind::Bit) != (b.kind == ElementKind::Bit))
        return true;
    const AddressRange first[] = {LowerSegment(a), UpperSegment(a)};
    const AddressRange second[] = {LowerSegment(b), UpperSegment(b)};
    for (AddressRange x : first) {
        for (AddressRange y : second) {
            if (Overlap(x, y))
                return false;
        }
    }
    return true;
}

constexpr bool RowsAreSound()
{
    for (const DeviceRow &row : kDeviceTable) {
        // Bit devices are stored, read and merged in whole groups of 8.
        if (row.kind == ElementKind::Bit
            && (row.elementsHeld % 8 != 0 || row.elementsOnPlc % 8 != 0))
            return false;
        if (row.elementsOnPlc > row.elementsHeld || row.upperStart >= row.elementsHeld)
            return false;
        // The split builders count a 32-bit value's write in 16-bit words.
        if (row.kind == ElementKind::DoubleWord && row.upperStart != 0)
            return false;
        if (FindDevice(row.deviceType) != &row)
            return false;
    }
    return true;
}
static_assert(RowsAreSound(),
              "each device once; bit devices in whole groups; the PLC within "
              "the image; one segment for 32-bit values");

constexpr bool ReplyCharsFollowKinds()
{
    for (const DeviceRow &row : kDeviceTable) {
        if (row.kind == ElementKind::None || row.replyChars != ReplyCharsOf(row.kind))
            return false;
    }
    return true;
}
static_assert(ReplyCharsFollowKinds(),
              "a read reply carries 2 characters per 8 points, 4 per word, 8 per 32-bit value");

constexpr bool DevicesAreApart()
{
    for (const DeviceRow &a : kDeviceTable) {
        for (const DeviceRow &b : kDeviceTable) {
            if (&a != &b && !AddressesApart(a, b))
                return false;
        }
    }
    return true;
}
static_assert(DevicesAreApart(), "no two devices share a protocol address of points or registers");

} // namespace dvp
