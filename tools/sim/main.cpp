// dvp-sim: DVP-series PLC stations on a simulated line, for demos, tests and
// trying an HMI page without hardware.
#include "tools/sim/line_service.h"
#include "tools/sim/plc_animation.h"
#include "tools/sim/sim_options.h"
#include "tools/sim/tcp_line_server.h"
// Windows has the Win32 port where Qt SerialPort is not built.
#if defined(_WIN32)
#  include "tools/sim/com_port_line.h"
using PlatformSerialLine = dvpsim::ComPortLine;
#else
#  include "tools/sim/serial_line.h"
using PlatformSerialLine = dvpsim::SerialLine;
#endif

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitPort = 3;

void Say(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

QString StationList(const QList<int> &stations)
{
    QStringList names;
    for (int station : stations)
        names.append(QString::number(station));
    return names.join(QLatin1Char(','));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dvp-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DVP_SIM_VERSION));
    const dvpsim::ParsedCommandLine parsed =
        dvpsim::ParseSimCommandLine(QCoreApplication::arguments());
    if (parsed.outcome == dvpsim::ParseOutcome::Help) {
        std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parsed.outcome == dvpsim::ParseOutcome::Version) {
        Say(stdout, QStringLiteral("dvp-sim " DVP_SIM_VERSION));
        return 0;
    }
    if (parsed.outcome == dvpsim::ParseOutcome::UsageError) {
        Say(stderr,
            QStringLiteral("dvp-sim: %1\nTry 'dvp-sim --help' for the options.").arg(parsed.text));
        return kExitUsage;
    }
    const dvpsim::SimOptions &options = parsed.options;
    dvpsim::LineService service(options);

    QTimer animation;
    int tick = 0;
    if (options.animate) {
        QObject::connect(&animation, &QTimer::timeout,
                         [&service, &tick] { service.animate(++tick); });
        animation.start(dvpsim::kAnimationTickMs);
    }

    QString error;
    const QString stations = StationList(options.stations);
    if (options.link == dvpsim::LinkKind::Serial) {
        auto *serial = new PlatformSerialLine(service, &app);
        QString warning;
        if (!serial->open(options, &error, &warning)) {
            Say(stderr,
                QStringLiteral("dvp-sim: cannot open %1: %2").arg(options.serialDevice, error));
            return kExitPort;
        }
        if (!warning.isEmpty())
            Say(stderr,
                QStringLiteral("dvp-sim: warning: %1: %2").arg(options.serialDevice, warning));
        Say(stdout,
            QStringLiteral("dvp-sim: answering on %1 (%2 %3%4%5), stations %6")
                .arg(options.serialDevice)
                .arg(options.line.baud)
                .arg(options.line.dataBits)
                .arg(QLatin1Char(options.line.parity))
                .arg(options.line.stopBits)
                .arg(stations));
    } else {
        auto *server =
            new dvpsim::TcpLineServer(service, options.maxClients, options.idleDropS * 1000, &app);
        if (!server->listen(options.tcpHost, options.tcpPort, &error)) {
            Say(stderr,
                QStringLiteral("dvp-sim: cannot listen on %1:%2: %3")
                    .arg(options.tcpHost)
                    .arg(options.tcpPort)
                    .arg(error));
            return kExitPort;
        }
        Say(stdout,
            QStringLiteral("dvp-sim: listening on %1:%2, stations %3")
                .arg(options.tcpHost)
                .arg(server->port())
                .arg(stations));
        if (server->maxClients() < options.maxClients)
            Say(stderr,
                QStringLiteral("dvp-sim: warning: serving at most %1 clients at once, "
                               "as many as the descriptor limit allows")
                    .arg(server->maxClients()));
    }
    return app.exec();
}
