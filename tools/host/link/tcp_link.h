// Modbus ASCII carried raw over TCP, as serial device servers and the
// simulator speak it.
#pragma once

#include "tools/host/link/link.h"
#include "tools/host/link/socket_stream.h"

#include <QTcpSocket>

namespace dvphost {

class TcpLink : public Link {
public:
    TcpLink(const QString &host, quint16 port, int timeoutMs);

    bool open(QString &error) override;
    bool write(const QByteArray &bytes) override;
    bool readSome(QByteArray &into, int waitMs) override;
    QString lossReason() override;
    void giveUp(const QString &reason) override;

private:
    QString host_;
    quint16 port_;
    int timeoutMs_;
    int connectTimeoutMs_;
    QTcpSocket socket_;
    QString givenUp_; // why the connection was closed as of no use
#ifdef Q_OS_UNIX
    // The connected socket's descriptor, past Qt's waits.
    SocketStream stream_;
#endif
};

} // namespace dvphost
