#include "tools/host/tcp_link.h"

namespace dvphost {

namespace {

// Connecting may take longer than a reply on a slow network; never wait
// less than this.
constexpr int kLeastConnectTimeoutMs = 3000;

} // namespace

TcpLink::TcpLink(const QString &host, quint16 port, int timeoutMs)
    : IoDeviceLink(timeoutMs), host_(host), port_(port), timeoutMs_(timeoutMs),
      connectTimeoutMs_(qMax(timeoutMs, kLeastConnectTimeoutMs))
{
}

bool TcpLink::open(QString &error)
{
    socket_.abort();
    socket_.connectToHost(host_, port_);
    if (socket_.waitForConnected(connectTimeoutMs_)) {
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
#ifdef Q_OS_UNIX
        stream_.attach(socket_.socketDescriptor(), timeoutMs_);
#endif
        return true;
    }
    error = QString("cannot connect to %1:%2: %3").arg(host_).arg(port_).arg(socket_.errorString());
    return false;
}

QString TcpLink::lossReason()
{
#ifdef Q_OS_UNIX
    if (socket_.state() == QAbstractSocket::ConnectedState)
        return stream_.lossReason();
#endif
    if (socket_.state() == QAbstractSocket::ConnectedState)
        return QString();
    // A peer that closed cleanly leaves no error behind.
    return socket_.error() == QAbstractSocket::UnknownSocketError
        ? QStringLiteral("The connection was closed")
        : socket_.errorString();
}

} // namespace dvphost
