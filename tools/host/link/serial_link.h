// Modbus ASCII over a serial port.
#pragma once

#include "tools/host/link/serial_link_settings.h"
#include "tools/host/link/link.h"

#include <QSerialPort>

namespace dvphost {

class SerialLink : public Link {
public:
    explicit SerialLink(const SerialLinkSettings &settings);

    bool open(QString &error) override;
    bool write(const QByteArray &bytes) override;
    bool readSome(QByteArray &into, int waitMs) override;
    QString lossReason() override;
    void giveUp(const QString &reason) override;

private:
    SerialLinkSettings settings_;
    QSerialPort port_;
    QString givenUp_;
};

} // namespace dvphost
