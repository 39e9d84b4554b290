// Modbus ASCII carried raw over TCP, as serial device servers and the
// simulator speak it.
#pragma once

#include "tools/host/io_device_link.h"
#include "tools/host/socket_stream.h"

#include <QTcpSocket>

namespace dvphost {

class TcpLink : public IoDeviceLink {
public:
    TcpLink(const QString &host, quint16 port, int timeoutMs);

    bool open(QString &error) override;
    QString lossReason() override;
#ifdef Q_OS_UNIX
    // The connected socket's descriptor, past Qt's waits.
    bool send(const QByteArray &bytes, QByteArray &discarded) override
    {
        return stream_.send(bytes, discarded);
    }
    QByteArray receive(int replyLength, int timeoutMs) override
    {
        return stream_.receive(replyLength, timeoutMs);
    }
    QByteArray settle(int quietMs, int limitMs) override
    {
        return stream_.settle(quietMs, limitMs);
    }
#endif

protected:
    QIODevice &device() override
    {
        return socket_;
    }

private:
    QString host_;
    quint16 port_;
    int timeoutMs_;
    int connectTimeoutMs_;
    QTcpSocket socket_;
#ifdef Q_OS_UNIX
    SocketStream stream_;
#endif
};

} // namespace dvphost
