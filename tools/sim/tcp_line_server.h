// The line over TCP: every client gets its own session on the shared stations.
#pragma once

#include "tools/sim/line_service.h"

#include <QObject>
#include <QTcpServer>

namespace dvpsim {

class TcpLineServer : public QObject {
public:
    explicit TcpLineServer(LineService &service, QObject *parent = nullptr);

    // False with the reason in `error` when the address cannot be bound.
    bool listen(const QString &host, int port, QString *error);
    int port() const { return server_.serverPort(); }

private:
    void acceptConnections();

    LineService &service_;
    QTcpServer server_;
};

} // namespace dvpsim
