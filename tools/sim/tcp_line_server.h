// The line over TCP: every client gets its own session on the shared stations.
#pragma once

#include "tools/sim/line_service.h"

#include <QObject>
#include <QTcpServer>

namespace dvpsim {

class TcpLineServer : public QObject {
public:
    // At most maxClients are served at once, fewer if the descriptor limit
    // allows fewer; the others wait in the listening queue until one leaves.
    TcpLineServer(LineService &service, int maxClients, QObject *parent = nullptr);
    int maxClients() const { return maxClients_; }

    // False with the reason in `error` when the address cannot be bound.
    bool listen(const QString &host, int port, QString *error);
    int port() const { return server_.serverPort(); }

private:
    void acceptConnections();
    void clientLeft();
    void acceptFailed(QAbstractSocket::SocketError error);
    void resumeIfRoom();

    LineService &service_;
    int maxClients_;
    int clients_ = 0;
    QTcpServer server_;
};

} // namespace dvpsim
