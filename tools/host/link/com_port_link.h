// Modbus ASCII over a serial port on Windows, through the Win32 port.
#pragma once

#include "tools/host/link/serial_link_settings.h"
#include "tools/host/link/link.h"
#include "tools/win32/com_port.h"

namespace dvphost {

class ComPortLink : public Link {
public:
    explicit ComPortLink(const SerialLinkSettings &settings);

    bool open(QString &error) override;
    bool write(const QByteArray &bytes) override;
    bool readSome(QByteArray &into, int waitMs) override;
    void dropArrived(Discarded &discarded) override;
    QString lossReason() override;
    void giveUp(const QString &reason) override;

private:
    SerialLinkSettings settings_;
    dvpwin32::ComPort port_;
    QString givenUp_;
};

} // namespace dvphost
