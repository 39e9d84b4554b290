// The line on a serial port.
#pragma once

#include "tools/sim/line_service.h"
#include "tools/sim/system_session_clock.h"

#include <QObject>
#include <QSerialPort>

namespace dvpsim {

class SerialLine : public QObject {
public:
    explicit SerialLine(LineService &service, QObject *parent = nullptr);

    // False with the reason in `error` when the port cannot be opened. A
    // framing the port refuses (pseudo terminals take no 7 bits or parity)
    // leaves it open, named in `warning`.
    bool open(const SimOptions &options, QString *error, QString *warning);

private:
    LineService &service_;
    SystemSessionClock clock_;
    QSerialPort port_;
};

} // namespace dvpsim
