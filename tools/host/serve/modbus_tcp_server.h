// The sockets of dvp-host serve: Modbus TCP clients, each answered in the
// order of its requests, however late the answers come. Bounded: a client
// has a few requests open at most and its unread answers are capped, so
// that no client stalls the others or grows memory; a bad frame closes it.
#pragma once

#include "tools/host/serve/client_request.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace dvphost {

struct ServerSettings {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 5020;
    int maxClients = 128;
    int idleDropSeconds = 60; // a client silent this long gives way to one waiting
    bool log = false;         // every request and answer on standard error
};

class ModbusTcpServer : public QObject {
public:
    // Requests beyond these wait unread in the socket until answers go out.
    static constexpr int kOpenRequestsPerClient = 16;
    static constexpr qint64 kMaxUnreadAnswerBytes = 64 * 1024;

    ModbusTcpServer(const ServerSettings &settings,
                    std::function<void(const ClientRequest &)> onRequest);
    ~ModbusTcpServer() override;

    bool listen(QString &error);
    quint16 port() const;
    // The answer PDU to a request; one of a client that has left is dropped.
    void answer(quint64 requestId, const QByteArray &pdu);

    int clients() const { return int(clients_.size()); }

private:
    struct Open {
        quint64 id;
        MbapFrame frame;
        bool answered = false;
        QByteArray pdu;
    };
    struct Client {
        QTcpSocket *socket = nullptr;
        QString peer;
        QByteArray buffer;
        std::deque<Open> open;
        QElapsedTimer lastHeard;
    };

    void admit(QTcpSocket *socket);
    void admitWaiting();
    void readFrom(QTcpSocket *socket);
    void sendAnswered(Client &client);
    void close(QTcpSocket *socket, const QString &why);
    void dropIdleForWaiting();

    ServerSettings settings_;
    std::function<void(const ClientRequest &)> onRequest_;
    QTcpServer *server_;
    QTimer *idleCheck_;
    QHash<QTcpSocket *, Client> clients_;
    QList<QTcpSocket *> waiting_; // accepted, not yet served: every place was taken
    QHash<quint64, QTcpSocket *> owners_;
    quint64 nextId_ = 1;
};

} // namespace dvphost
