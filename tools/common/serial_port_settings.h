// The serial line settings of both tools as Qt's serial port takes them.
// Header-only: only the executables, which link Qt SerialPort, include it.
#pragma once

#include "tools/common/line_options.h"

#include <QSerialPort>

namespace dvptools {

inline QSerialPort::Parity SerialPortParity(char parity)
{
    switch (parity) {
    case 'N': return QSerialPort::NoParity;
    case 'O': return QSerialPort::OddParity;
    default: return QSerialPort::EvenParity;
    }
}

inline QSerialPort::FlowControl SerialPortFlow(FlowControl flow)
{
    switch (flow) {
    case FlowControl::Hardware: return QSerialPort::HardwareControl;
    case FlowControl::Software: return QSerialPort::SoftwareControl;
    case FlowControl::None: break;
    }
    return QSerialPort::NoFlowControl;
}

} // namespace dvptools
