// Modbus ASCII over a serial port.
#pragma once

#include "tools/host/host_options.h"
#include "tools/host/io_device_link.h"

#include <QSerialPort>

namespace dvphost {

class SerialLink : public IoDeviceLink {
public:
    explicit SerialLink(const LinkSettings &settings);

    bool open(QString &error) override;
    QString lossReason() override;

protected:
    QIODevice &device() override { return port_; }

private:
    LinkSettings settings_;
    QSerialPort port_;
};

} // namespace dvphost
