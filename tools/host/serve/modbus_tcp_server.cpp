#include "tools/host/serve/modbus_tcp_server.h"

#include "tools/common/frame_log.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace dvphost {

namespace {

// Clients waiting for a place: beyond these a new one is closed at once.
constexpr int kMaxWaiting = 64;
constexpr int kIdleCheckMs = 1000;

QString PeerOf(const QTcpSocket *socket)
{
    QHostAddress address = socket->peerAddress();
    bool ipv4 = false;
    const quint32 v4 = address.toIPv4Address(&ipv4);
    if (ipv4)
        address = QHostAddress(v4);
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
        : address.toString();
    return host + QLatin1Char(':') + QString::number(socket->peerPort());
}

void Refuse(QTcpSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

ModbusTcpServer::ModbusTcpServer(const ServerSettings &settings,
                                 std::function<void(const ClientRequest &)> onRequest)
    : settings_(settings), onRequest_(std::move(onRequest)), server_(new QTcpServer(this)),
      idleCheck_(new QTimer(this))
{
    server_->setMaxPendingConnections(kMaxWaiting);
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            if (int(clients_.size()) < settings_.maxClients)
                admit(socket);
            else if (waiting_.size() < kMaxWaiting)
                waiting_.append(socket);
            else
                Refuse(socket);
        }
        dropIdleForWaiting();
    });
    idleCheck_->setInterval(kIdleCheckMs);
    connect(idleCheck_, &QTimer::timeout, this, [this] { dropIdleForWaiting(); });
    idleCheck_->start();
}

ModbusTcpServer::~ModbusTcpServer()
{
    for (QTcpSocket *socket : clients_.keys())
        socket->abort();
}

bool ModbusTcpServer::listen(QString &error)
{
    if (server_->listen(settings_.address, settings_.port))
        return true;
    error = QString("cannot listen on %1:%2: %3")
                .arg(settings_.address.toString())
                .arg(settings_.port)
                .arg(server_->errorString());
    return false;
}

quint16 ModbusTcpServer::port() const
{
    return server_->serverPort();
}

void ModbusTcpServer::admit(QTcpSocket *socket)
{
    Client client;
    client.socket = socket;
    client.peer = PeerOf(socket);
    client.lastHeard.start();
    // Qt reads no further than this ahead: the rest waits in the kernel.
    socket->setReadBufferSize(4 * kMaxAduBytes);
    clients_.insert(socket, client);
    if (settings_.log)
        dvptools::LogFrame(client.peer, QStringLiteral("client connected"));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, this,
            [this, socket] { close(socket, QStringLiteral("client disconnected")); });
    readFrom(socket);
}

void ModbusTcpServer::admitWaiting()
{
    while (!waiting_.isEmpty() && int(clients_.size()) < settings_.maxClients) {
        QTcpSocket *socket = waiting_.takeFirst();
        if (socket->state() == QAbstractSocket::ConnectedState)
            admit(socket);
        else
            socket->deleteLater();
    }
}

void ModbusTcpServer::dropIdleForWaiting()
{
    if (waiting_.isEmpty() || int(clients_.size()) < settings_.maxClients) {
        admitWaiting();
        return;
    }
    QTcpSocket *idlest = nullptr;
    qint64 longest = qint64(settings_.idleDropSeconds) * 1000;
    for (auto it = clients_.cbegin(); it != clients_.cend(); ++it) {
        // A client with a request open is waiting for us, not idle.
        if (it->open.empty() && it->lastHeard.elapsed() >= longest) {
            longest = it->lastHeard.elapsed();
            idlest = it.key();
        }
    }
    if (idlest)
        close(idlest, QString("dropped: silent for %1 s while a client waits").arg(longest / 1000));
    admitWaiting();
}

void ModbusTcpServer::readFrom(QTcpSocket *socket)
{
    for (;;) {
        // Found again each time: the handler may have answered, closed this
        // client or admitted another, which moves the records.
        const auto found = clients_.find(socket);
        if (found == clients_.end())
            return;
        Client &client = found.value();
        if (int(client.open.size()) >= kOpenRequestsPerClient)
            return;
        MbapTake take = TakeMbapFrame(client.buffer);
        if (take.outcome == MbapTake::Bad) {
            close(socket, take.fault);
            return;
        }
        if (take.outcome == MbapTake::NeedMore) {
            // Never more than one frame's bytes held here.
            const qint64 room = kMaxAduBytes - client.buffer.size();
            const QByteArray more = socket->read(room);
            if (more.isEmpty())
                return;
            client.buffer.append(more);
            client.lastHeard.restart();
            continue;
        }
        const quint64 id = nextId_++;
        client.open.push_back(Open{id, take.frame, false, QByteArray()});
        owners_.insert(id, socket);
        if (settings_.log)
            dvptools::LogFrame(client.peer, QStringLiteral("<-"),
                               EncodeMbap(take.frame.transaction, take.frame.unit, take.frame.pdu));
        onRequest_(ClientRequest{id, client.peer, take.frame});
    }
}

void ModbusTcpServer::answer(quint64 requestId, const QByteArray &pdu)
{
    QTcpSocket *socket = owners_.take(requestId);
    auto found = clients_.find(socket);
    if (!socket || found == clients_.end())
        return;
    for (Open &open : found->open) {
        if (open.id == requestId) {
            open.answered = true;
            open.pdu = pdu;
        }
    }
    sendAnswered(found.value());
}

void ModbusTcpServer::sendAnswered(Client &client)
{
    bool sent = false;
    while (!client.open.empty() && client.open.front().answered) {
        const Open &open = client.open.front();
        const QByteArray adu = EncodeMbap(open.frame.transaction, open.frame.unit, open.pdu);
        if (settings_.log)
            dvptools::LogFrame(client.peer, QStringLiteral("->"), adu);
        client.socket->write(adu);
        client.open.pop_front();
        sent = true;
    }
    if (client.socket->bytesToWrite() > kMaxUnreadAnswerBytes) {
        close(client.socket, QStringLiteral("closed: it leaves its answers unread"));
        return;
    }
    // Room for more requests: take what waits in the socket.
    if (sent) {
        QTcpSocket *socket = client.socket;
        QTimer::singleShot(0, this, [this, socket] { readFrom(socket); });
    }
}

void ModbusTcpServer::close(QTcpSocket *socket, const QString &why)
{
    auto found = clients_.find(socket);
    if (found == clients_.end())
        return;
    if (settings_.log || !why.startsWith(QLatin1String("client disconnected")))
        dvptools::LogFrame(found->peer, why);
    for (const Open &open : found->open)
        owners_.remove(open.id);
    clients_.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    admitWaiting();
}

} // namespace dvphost
