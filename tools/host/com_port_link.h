// Modbus ASCII over a serial port on Windows, through the Win32 port.
#pragma once

#include "tools/host/host_options.h"
#include "tools/host/link.h"
#include "tools/win32/com_port.h"

namespace dvphost {

class ComPortLink : public Link {
public:
    explicit ComPortLink(const LinkSettings &settings);

    bool open(QString &error) override;
    bool send(const QByteArray &bytes, QByteArray &discarded) override;
    QByteArray receive(int replyLength, int timeoutMs) override;
    QByteArray settle(int quietMs, int limitMs) override;
    QString lossReason() override { return port_.failure(); }

private:
    LinkSettings settings_;
    dvpwin32::ComPort port_;
};

} // namespace dvphost
