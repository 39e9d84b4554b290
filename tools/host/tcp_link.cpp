#include "tools/host/tcp_link.h"

namespace dvphost {

namespace {

// Connecting may take longer than a reply on a slow network; never wait
// less than this.
constexpr int kLeastConnectTimeoutMs = 3000;

} // namespace

TcpLink::TcpLink(const QString &host, quint16 port, int timeoutMs)
    : IoDeviceLink(timeoutMs), host_(host), port_(port),
      connectTimeoutMs_(qMax(timeoutMs, kLeastConnectTimeoutMs))
{
}

bool TcpLink::open(QString &error)
{
    if (connectSocket())
        return true;
    error = QString("cannot connect to %1:%2: %3").arg(host_).arg(port_).arg(socket_.errorString());
    return false;
}

bool TcpLink::ready()
{
    return socket_.state() == QAbstractSocket::ConnectedState || connectSocket();
}

bool TcpLink::connectSocket()
{
    socket_.abort();
    socket_.connectToHost(host_, port_);
    if (!socket_.waitForConnected(connectTimeoutMs_))
        return false;
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

} // namespace dvphost
