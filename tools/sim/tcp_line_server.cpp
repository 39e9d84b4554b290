#include "tools/sim/tcp_line_server.h"

#include "tools/sim/reply_session.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace dvpsim {

TcpLineServer::TcpLineServer(LineService &service, QObject *parent)
    : QObject(parent), service_(service)
{
    connect(&server_, &QTcpServer::newConnection, this, &TcpLineServer::acceptConnections);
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
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        const QString peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        // The session is the socket's child, so it never outlives the socket it writes to.
        auto *session = new ReplySession(
            service_, peer, [socket](const QByteArray &reply) { socket->write(reply); }, socket);
        connect(socket, &QTcpSocket::readyRead, session, [socket, session] { session->receive(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

} // namespace dvpsim
