// Modbus ASCII carried raw over TCP, as serial device servers and the
// simulator speak it.
#pragma once

#include "tools/host/io_device_link.h"

#include <QTcpSocket>

namespace dvphost {

class TcpLink : public IoDeviceLink {
public:
    TcpLink(const QString &host, quint16 port, int timeoutMs);

    bool open(QString &error) override;
    QString lossReason() override;

protected:
    QIODevice &device() override { return socket_; }

private:
    QString host_;
    quint16 port_;
    int connectTimeoutMs_;
    QTcpSocket socket_;
};

} // namespace dvphost
