// Modbus ASCII over a serial port.
#pragma once

#include "tools/host/host_options.h"
#include "tools/host/link.h"

#include <QSerialPort>

namespace dvphost {

class SerialLink : public Link {
public:
    explicit SerialLink(const LinkSettings &settings);

    bool open(QString &error) override;
    bool write(const QByteArray &bytes) override;
    bool readSome(QByteArray &into, int waitMs) override;
    QString lossReason() override;
    void giveUp(const QString &reason) override;

private:
    LinkSettings settings_;
    QSerialPort port_;
    QString givenUp_;
};

} // namespace dvphost
