// PLC variables as the user names them on the command line:
// [DEVICE][NUMBER][:COUNT][/TYPE][@STATION], numbers as the PLC's
// documentation writes them (X and Y in octal).
#pragma once

#include "tools/host/model/value_type.h"

#include <QString>

namespace dvphost {

struct Variable {
    int deviceType = 0; // DeviceType code
    int number = 0;     // first element; X/Y: point index; 32-bit counters: 200..255
    int count = 1;      // elements; with a pair type, values of two registers each
    int station = -1;   // -1: the default station of the command line
    ValueType type = ValueType::Native;
    QString label; // a page file's name for it; empty: named by its address
};

// A device as the host names it, one row per device of the driver.
struct HostDevice {
    const char *letters; // CV names the 16-bit and the 32-bit counters by their numbers
    int deviceType;      // DeviceType code
    int base;            // how the PLC writes its numbers: 8 for X and Y
    int first;           // first and last number the PLC documents
    int last;
    int width;        // bytes of one element's value: 1 a point, 2 a word, 4 a 32-bit value
    bool writable;    // false for inputs
    const char *what; // for the help and the messages: "data registers"
};

// The row of a device code, or null.
const HostDevice *FindHostDevice(int deviceType);

// Every device with its numbers, for the help: "  X0-X377 inputs (octal), ...".
QString DeviceHelp();

// Fills variable or returns false with a sentence naming the bad text.
bool ParseVariable(const QString &text, Variable &variable, QString &error);

// True when every element lies in its device; otherwise error says why.
bool CheckVariableRange(const QString &text, const Variable &variable, QString &error);

bool IsWritable(int deviceType);

// "D101", "X20", "CV201"; with a station, "D101@2".
QString ElementName(const Variable &variable, int index, int station = -1);
// "D100:10", "D200/f32"; with a station, "D100:10@2".
QString VariableName(const Variable &variable, int station = -1);

// The driver's address text of the first element: octal digits for X/Y,
// the counter number for 32-bit counters, decimal otherwise.
QString AddressText(const Variable &variable);
// Offset of the first element in the driver's list units: points, words or
// counters (32-bit counters count from C200).
int FirstOffset(const Variable &variable);
// Count in the read list's units: points, registers, or 32-bit counters.
int ListCount(const Variable &variable);
// 2 for a pair of registers, else 1: element i starts that many units after
// element i - 1, in the list as in the PLC's numbers.
int ListUnitsPerElement(const Variable &variable);
// Count as GetRegisterData, SetRegisterData and once-reads take it: 32-bit
// counters in 16-bit words, two per counter.
int TransferCount(const Variable &variable);
// Bytes of one element of a device in the driver's value bytes: 1, 2 or 4.
int ValueWidth(int deviceType);
// True when each element is a pair of 16-bit registers (a 32-bit type on
// words); a 32-bit counter is one element of its own whatever its type.
bool IsRegisterPair(const Variable &variable);
// Bytes of one element of the variable: 4 for a pair of registers.
int ElementWidth(const Variable &variable);

} // namespace dvphost
