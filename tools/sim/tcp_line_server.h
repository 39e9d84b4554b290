// The line over TCP: every client gets its own session on the shared stations.
#pragma once

#include "tools/sim/line_service.h"
#include "tools/sim/system_session_clock.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

namespace dvpsim {

class ReplySession;

class TcpLineServer : public QObject {
public:
    // At most maxClients are served at once, fewer if the descriptor limit
    // allows fewer; the others wait in the listening queue until one leaves,
    // or until a client that has sent nothing for idleDropMs is dropped.
    TcpLineServer(LineService &service, int maxClients, int idleDropMs, QObject *parent = nullptr);
    int maxClients() const { return maxClients_; }

    // False with the reason in `error` when the address cannot be bound.
    bool listen(const QString &host, int port, QString *error);
    int port() const { return server_.serverPort(); }

private:
    void acceptConnections();
    void serve(QTcpSocket *socket);
    void clientLeft(QTcpSocket *socket);
    void acceptFailed(QAbstractSocket::SocketError error);
    void resumeIfRoom();
    void makeRoomForWaiting();

    LineService &service_;
    SystemSessionClock clock_;
    int maxClients_;
    int idleDropMs_;
    QHash<QTcpSocket *, ReplySession *> clients_; // those served
    QTcpServer server_;
    QTimer idleCheck_; // while a client waits and none has been idle long enough
};

} // namespace dvpsim
