#include "tools/host/commands/serve_options.h"

#include "tools/common/line_options.h"

namespace dvphost {

QList<QCommandLineOption> ServeOptions()
{
    using dvptools::DefaultNote;
    const ServeSettings defaults;
    const auto number = [](int value) { return QString::number(value); };
    return {
        {"listen",
         "serve: the address and port Modbus TCP clients connect to; Modbus TCP has no "
         "authentication, so bind it to the plant network only"
             + DefaultNote(defaults.listenHost + QLatin1Char(':') + number(defaults.listenPort)),
         "ADDR:PORT"},
        {"max-age",
         "serve: the oldest value, in milliseconds since the PLC sent it, answered from "
         "the image (default: three scan times, at least 1000).",
         "MS"},
        {"no-learn",
         "serve: refuse a read outside the page (exception 02) instead of adding its "
         "block to the read list."},
        {"max-clients",
         "serve: clients served at once; more wait for a place"
             + DefaultNote(number(defaults.maxClients)),
         "N"},
        {"idle-drop",
         "serve: while a client waits for a place, the client silent longest is dropped "
         "once it has sent nothing for SECONDS"
             + DefaultNote(number(defaults.idleDropSeconds)),
         "SECONDS"},
        {"status-every",
         "serve: print a status line every SECONDS; 0 prints none"
             + DefaultNote(number(defaults.statusSeconds)),
         "SECONDS"},
        {"map", "serve: print where the PLC's devices lie among Modbus addresses, and end."},
    };
}

bool NoServeOption(const QCommandLineParser &parser)
{
    for (const QCommandLineOption &option : ServeOptions()) {
        if (parser.isSet(option))
            return false;
    }
    return true;
}

bool ReadServeOptions(const QCommandLineParser &parser, ServeSettings &serve, QString &error)
{
    serve.printMap = parser.isSet("map");
    serve.learn = !parser.isSet("no-learn");
    if (parser.isSet("listen")) {
        dvptools::TcpEndpoint endpoint;
        if (!dvptools::ReadTcpEndpoint("listen", parser.value("listen"),
                                       dvptools::EndpointRule{serve.listenHost, 0}, endpoint,
                                       error))
            return false;
        serve.listenHost = endpoint.host;
        serve.listenPort = endpoint.port;
    }
    return dvptools::ReadOptionalNumber(parser, "max-age", 1, 86400000, serve.maxAgeMs, error)
        && dvptools::ReadOptionalNumber(parser, "max-clients", 1, 1024, serve.maxClients, error)
        && dvptools::ReadOptionalNumber(parser, "idle-drop", 0, 86400, serve.idleDropSeconds, error)
        && dvptools::ReadOptionalNumber(parser, "status-every", 0, 86400, serve.statusSeconds,
                                        error);
}

} // namespace dvphost
