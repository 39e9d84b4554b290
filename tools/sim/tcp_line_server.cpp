#include "tools/sim/tcp_line_server.h"

#include "tools/sim/descriptor_budget.h"
#include "tools/sim/reply_session.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#  include <sys/socket.h>
#endif

namespace dvpsim {

namespace {

// After a failed accept (the server pauses itself), how long to wait before
// trying again: the waiting connection stays readable, and asking at once
// would only spin.
constexpr int kAcceptRetryMs = 250;

// Sends the reply now. The socket's own write buffer would switch its write
// notifier on and off around every reply, each switch a wake-up of the
// event loop; it takes only what the descriptor does not.
void WriteNow(QTcpSocket &socket, const QByteArray &reply)
{
    qint64 sent = 0;
#ifdef Q_OS_UNIX
    if (socket.bytesToWrite() == 0) {
        const ssize_t done = ::send(int(socket.socketDescriptor()), reply.constData(),
                                    size_t(reply.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = done > 0 ? done : 0;
    }
#endif
    if (sent < reply.size()) {
        socket.write(reply.constData() + sent, reply.size() - sent);
        socket.flush();
    }
}

} // namespace

TcpLineServer::TcpLineServer(LineService &service, int maxClients, int idleDropMs, QObject *parent)
    : QObject(parent), service_(service),
      maxClients_(qMin(maxClients, ConnectionsWithinDescriptorLimit())), idleDropMs_(idleDropMs)
{
    // Every connection the server takes from the listening queue holds a
    // descriptor, served or not: let it take one ahead of the clients, so
    // that the descriptor limit is met by no more than maxClients_ + 1. That
    // one is the client known to wait; the server takes no other meanwhile.
    server_.setMaxPendingConnections(1);
    connect(&server_, &QTcpServer::newConnection, this, &TcpLineServer::acceptConnections);
    connect(&server_, &QTcpServer::acceptError, this, &TcpLineServer::acceptFailed);
    idleCheck_.setSingleShot(true);
    connect(&idleCheck_, &QTimer::timeout, this, &TcpLineServer::makeRoomForWaiting);
}

bool TcpLineServer::listen(const QString &host, int port, QString *error)
{
    if (server_.listen(QHostAddress(host), quint16(port)))
        return true;
    *error = server_.errorString();
    return false;
}

void TcpLineServer::acceptConnections()
{
    while (int(clients_.size()) < maxClients_) {
        QTcpSocket *socket = server_.nextPendingConnection();
        if (!socket)
            break;
        serve(socket);
    }
    if (server_.hasPendingConnections())
        makeRoomForWaiting();
}

void TcpLineServer::serve(QTcpSocket *socket)
{
    const QString peer =
        QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    // A client that sends and never reads is dropped once its replies
    // pile up, before they cost the line its memory.
    const auto send = [this, socket, peer](const QByteArray &reply) {
        WriteNow(*socket, reply);
        if (socket->bytesToWrite() <= kMaxUnsentBytes)
            return true;
        service_.note(
            peer,
            QStringLiteral("dropped: %1 bytes of replies unread").arg(socket->bytesToWrite()));
        socket->abort();
        return false;
    };
    // Past its read buffer the socket leaves requests to TCP's flow control.
    socket->setReadBufferSize(kMaxPendingRequestBytes);
    // A frame leaves when it is due, as on a line: held back until the client
    // acknowledged the one before (an echo, a reply), a reply after an echo or
    // a reply's copy would come as late as the client's delayed acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const auto take = [socket](qint64 most) { return socket->read(most); };
    // The session is the socket's child, so it never outlives the socket it writes to.
    auto *session = new ReplySession(service_, peer, take, send, clock_, socket);
    clients_.insert(socket, session);
    connect(socket, &QTcpSocket::readyRead, session, &ReplySession::readable);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { clientLeft(socket); });
    // A client that waited in the queue may have sent, or left, before
    // anyone listened.
    if (socket->state() != QAbstractSocket::ConnectedState)
        socket->deleteLater();
    else if (socket->bytesAvailable() > 0)
        session->readable();
}

void TcpLineServer::clientLeft(QTcpSocket *socket)
{
    clients_.remove(socket);
    resumeIfRoom();
}

void TcpLineServer::acceptFailed(QAbstractSocket::SocketError)
{
    // The server has paused itself; clients already served go on.
    server_.pauseAccepting();
    QTimer::singleShot(kAcceptRetryMs, this, &TcpLineServer::resumeIfRoom);
}

void TcpLineServer::resumeIfRoom()
{
    if (int(clients_.size()) < maxClients_) {
        server_.resumeAccepting();
        // Connections already taken from the queue wait inside the server.
        if (server_.hasPendingConnections())
            acceptConnections();
    }
}

void TcpLineServer::makeRoomForWaiting()
{
    if (!server_.hasPendingConnections() || int(clients_.size()) < maxClients_)
        return;
    auto idlest = clients_.cbegin();
    for (auto client = clients_.cbegin(); client != clients_.cend(); ++client) {
        if (client.value()->idleMs() > idlest.value()->idleMs())
            idlest = client;
    }
    const qint64 idleMs = idlest.value()->idleMs();
    if (idleMs < idleDropMs_) {
        idleCheck_.start(int(idleDropMs_ - idleMs) + 1);
        return;
    }
    service_.note(idlest.value()->peer(),
                  QStringLiteral("dropped: nothing sent for %1 s while another client waits")
                      .arg(idleMs / 1000));
    // Leaving, the client makes the room the waiting one is served in.
    idlest.key()->abort();
}

} // namespace dvpsim
