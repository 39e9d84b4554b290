// dvp-host serve: a Modbus TCP server whose answers come from the driver's
// image and whose writes go through its write list, on the event loop of
// the main thread; the communication thread polls the read list meanwhile.
#include "tools/host/commands/session.h"
#include "tools/host/presentation/output.h"
#include "tools/host/serve/modbus_tcp_server.h"
#include "tools/host/serve/serve_gateway.h"
#include "tools/host/serve/serve_status.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <csignal>

namespace dvphost {

namespace {

std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int)
{
    g_stopRequested.store(true);
}

// How often waiting requests are looked at against their time limits.
constexpr int kExpiryCheckMs = 20;

GatewaySettings GatewayFor(const HostOptions &options)
{
    GatewaySettings gateway;
    gateway.defaultStation = options.station;
    gateway.blockLength = options.blockLength;
    gateway.maxAgeMs = options.serve.maxAgeMs;
    // A block's first read may wait behind every try of a station that has
    // just stopped answering.
    gateway.readWaitMs =
        (options.retryLimit + 1) * (options.link.timeoutMs + options.link.settleMs);
    // Every try of a job, each waited out to the longest, and then some.
    gateway.writeWaitMs =
        (options.retryLimit + 2) * (options.link.longestWaitMs + options.link.settleMs);
    gateway.log = options.link.log;
    return gateway;
}

ServerSettings ServerFor(const HostOptions &options)
{
    ServerSettings server;
    const QString host = options.serve.listenHost;
    server.address = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost)
                                                        : QHostAddress(host);
    server.port = quint16(options.serve.listenPort);
    server.maxClients = options.serve.maxClients;
    server.idleDropSeconds = options.serve.idleDropSeconds;
    server.log = options.link.log;
    return server;
}

class StatusPrinter {
public:
    StatusPrinter(const ServeGateway &gateway, const ModbusTcpServer &server, bool json)
        : gateway_(gateway), server_(server), json_(json)
    {
        since_.start();
    }

    void print()
    {
        const GatewayCounts &counts = gateway_.counts();
        ServeStatus status;
        status.time = QDateTime::currentDateTime();
        status.clients = server_.clients();
        status.requests = counts.requests - last_.requests;
        status.fromImage = counts.fromImage - last_.fromImage;
        status.exceptions = counts.exceptions - last_.exceptions;
        status.requestsPerSecond =
            1000.0 * double(status.requests) / double(qMax<qint64>(1, since_.restart()));
        status.scanMs = gateway_.scanMs();
        status.stationsOffScan = gateway_.stationsOffScan();
        status.linkUp = gateway_.linkUp();
        last_ = counts;
        if (json_)
            PrintJson(StatusJson(status));
        else
            PrintLines({StatusText(status)});
    }

private:
    const ServeGateway &gateway_;
    const ModbusTcpServer &server_;
    bool json_;
    GatewayCounts last_;
    QElapsedTimer since_;
};

} // namespace

int PrintServeMap()
{
    QStringList lines{QStringLiteral("Elements      Modbus space       Addresses")};
    lines += MapLines();
    lines += QStringLiteral("A 32-bit counter is one address and two registers, high word first.");
    PrintLines(lines);
    return kExitOk;
}

int RunServe(Session &session)
{
    const HostOptions &options = session.options;
    ReadCoverage coverage(options.variables, options.serve.learn, options.serve.maxLearned);
    QList<ReadVarItem> items = coverage.items();
    session.api.reCreateReadVarList(&items);
    session.loop.announceWork();

    // The loop's clock: the ages of the image count from when its replies came.
    ServeGateway gateway(session.api, session.loop, GatewayFor(options), std::move(coverage),
                         session.loop.clock());
    ModbusTcpServer server(ServerFor(options), [&gateway](const ClientRequest &request) {
        gateway.takeRequest(request);
    });
    gateway.setAnswerSink([&server](quint64 id, const QByteArray &pdu) { server.answer(id, pdu); });
    QString error;
    if (!server.listen(error)) {
        PrintError(error);
        session.loop.stop();
        return kExitNoLink;
    }
    PrintError(
        QString("serving Modbus TCP on %1:%2").arg(options.serve.listenHost).arg(server.port()));

    // The communication thread wakes this one through the event loop.
    std::atomic<bool> drainPosted{false};
    const auto drain = [&] {
        drainPosted.store(false);
        CommEvent event;
        while (session.loop.events().pop(event, 0))
            gateway.takeEvent(event);
    };
    session.loop.events().setPushListener([&] {
        if (!drainPosted.exchange(true))
            QMetaObject::invokeMethod(&gateway, drain, Qt::QueuedConnection);
    });
    drain();

    g_stopRequested.store(false);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    QTimer expiry;
    QObject::connect(&expiry, &QTimer::timeout, &gateway, [&gateway] {
        gateway.expire();
        if (g_stopRequested.load())
            QCoreApplication::quit();
    });
    expiry.start(kExpiryCheckMs);
    StatusPrinter status(gateway, server, options.json);
    QTimer statusTimer;
    QObject::connect(&statusTimer, &QTimer::timeout, &gateway, [&status] { status.print(); });
    if (options.serve.statusSeconds > 0)
        statusTimer.start(options.serve.statusSeconds * 1000);

    QCoreApplication::exec();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // The listener points into this frame: the thread that calls it ends first.
    session.loop.stop();
    session.loop.events().setPushListener(nullptr);
    PrintError(QStringLiteral("stopped"));
    return kExitOk;
}

} // namespace dvphost
