// Sending and receiving over any Qt I/O device, shared by the TCP and the
// serial link.
#pragma once

#include "tools/host/link.h"

class QIODevice;

namespace dvphost {

class IoDeviceLink : public Link {
public:
    bool send(const QByteArray &bytes, QByteArray &discarded) override;
    QByteArray receive(int replyLength, int timeoutMs) override;
    QByteArray settle(int quietMs, int limitMs) override;

protected:
    explicit IoDeviceLink(int writeTimeoutMs) : writeTimeoutMs_(writeTimeoutMs) {}
    virtual QIODevice &device() = 0;

private:
    QByteArray takeArrived();

    int writeTimeoutMs_;
};

} // namespace dvphost
