#include "tools/host/link/tcp_link.h"

#include "tools/host/link/blocking_io.h"

namespace dvphost {

namespace {

// Connecting may take longer than a reply on a slow network; never wait
// less than this.
constexpr int kLeastConnectTimeoutMs = 3000;

} // namespace

TcpLink::TcpLink(const QString &host, quint16 port, int timeoutMs)
    : host_(host), port_(port), timeoutMs_(timeoutMs),
      connectTimeoutMs_(qMax(timeoutMs, kLeastConnectTimeoutMs))
{
}

bool TcpLink::open(QString &error)
{
    socket_.abort();
    givenUp_.clear();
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

bool TcpLink::write(const QByteArray &bytes)
{
    if (!lossReason().isEmpty())
        return false;
#ifdef Q_OS_UNIX
    return stream_.write(bytes);
#else
    return WriteWhole(socket_, bytes, timeoutMs_);
#endif
}

bool TcpLink::readSome(QByteArray &into, int waitMs)
{
    if (!lossReason().isEmpty())
        return false;
#ifdef Q_OS_UNIX
    return stream_.readSome(into, waitMs);
#else
    return ReadSome(socket_, into, waitMs);
#endif
}

void TcpLink::giveUp(const QString &reason)
{
    givenUp_ = reason;
    socket_.abort();
}

QString TcpLink::lossReason()
{
    if (!givenUp_.isEmpty())
        return givenUp_;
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
