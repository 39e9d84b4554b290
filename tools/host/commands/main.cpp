// dvp-host: loads the driver, opens the link, runs one command.
#include "tools/host/presentation/live_screen.h"
#include "tools/host/presentation/output.h"
#include "tools/host/commands/session.h"
#include "tools/host/link/tcp_link.h"
// Windows has the Win32 port where Qt SerialPort is not built.
#if defined(_WIN32)
#  include "tools/host/link/com_port_link.h"
using PlatformSerialLink = dvphost::ComPortLink;
#else
#  include "tools/host/link/serial_link.h"
using PlatformSerialLink = dvphost::SerialLink;
#endif

#include <QCoreApplication>

#include <cstdio>

using namespace dvphost;

namespace {

std::unique_ptr<Link> MakeLink(const LinkSettings &settings)
{
    if (settings.tcp)
        return std::make_unique<TcpLink>(settings.host, settings.port, settings.timeoutMs);
    return std::make_unique<PlatformSerialLink>(
        SerialLinkSettings{settings.device, settings.line, settings.timeoutMs});
}

CommLoop::LinkFactory LinkFactoryFor(const LinkSettings &settings)
{
    return [settings]() { return MakeLink(settings); };
}

// The pace of the serial line the frames cross: the port's own, or behind
// a device server the one given.
LineRate RateOf(const LinkSettings &settings)
{
    const dvptools::SerialLine &line = settings.line;
    LineRate rate;
    rate.baud = settings.tcp ? settings.lineRate : line.baud;
    rate.bitsPerCharacter = 1 + line.dataBits + (line.parity == 'N' ? 0 : 1) + line.stopBits;
    return rate;
}

ComInfo SettingsFor(const HostOptions &options)
{
    ComInfo info{};
    info.MaxBlockLength = options.blockLength;
    info.Station = options.station;
    info.RetryLimit = options.retryLimit;
    // serve keeps an image per station: a unit id selects the station.
    info.MultiStation = options.multiStation || options.command == Command::Serve ? 1 : 0;
    info.FrameVariant = options.binary ? 1 : 0;
    info.WriteMode = WriteModeQueued;
    return info;
}

// The link opens on the communication thread, which owns it.
bool WaitForLink(CommLoop &loop, QString &error)
{
    for (;;) {
        CommEvent event;
        if (!TakeEvent(loop, event))
            continue;
        if (event.kind == CommEvent::LinkOpened)
            return true;
        if (event.kind == CommEvent::LinkFailed) {
            error = event.error;
            return false;
        }
    }
}

int RunCommand(Session &session)
{
    switch (session.options.command) {
    case Command::Read: return RunRead(session);
    case Command::Write: return RunWrite(session);
    case Command::Poll: return RunPoll(session);
    case Command::Serve: return RunServe(session);
    }
    return kExitUsage;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TakeClosedOutputAsAnError();
    PrepareConsole();
    QCoreApplication::setApplicationName(QStringLiteral("dvp-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DVP_HOST_VERSION));

    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
    switch (parsed.outcome) {
    case ParsedCommandLine::Help: PrintLines({parsed.text}); return kExitOk;
    case ParsedCommandLine::Version:
        PrintLines({QStringLiteral("dvp-host " DVP_HOST_VERSION)});
        return kExitOk;
    case ParsedCommandLine::Error:
        PrintError(parsed.text);
        std::fputs("Try 'dvp-host --help' for the options.\n", stderr);
        return kExitUsage;
    case ParsedCommandLine::Run: break;
    }
    const HostOptions &options = parsed.options;
    if (options.serve.printMap)
        return PrintServeMap();

    QLibrary library;
    DriverApi api;
    QString error;
    if (!LoadDriver(options.driverPath, QCoreApplication::applicationDirPath(), library, api,
                    error)) {
        PrintError(error);
        return kExitNoLink;
    }
    ComInfo info = SettingsFor(options);
    api.setComInfo(&info);
    api.registerCallback(CommLoop::statusCallback(), 0);

    CommSettings comm;
    comm.timeoutMs = options.link.timeoutMs;
    comm.settleMs = options.link.settleMs;
    comm.longestWaitMs = options.link.longestWaitMs;
    comm.rate = RateOf(options.link);
    // The variant's frames are not looked at for echoes.
    comm.stripEcho = options.link.stripEcho && !options.binary;
    if (options.link.log)
        comm.logPeer = PeerName(options.link);
    comm.silenceLosesLink = options.link.tcp;
    comm.offline = options.offline;
    // A poll and a server go on across a lost link; read and write report it
    // and end. A read is one pass of the read list; a server follows every
    // exchange.
    const bool poll = options.command == Command::Poll;
    comm.reopenLostLink = poll || options.command == Command::Serve;
    comm.cutIntoPasses = options.command == Command::Read || poll;
    if (comm.cutIntoPasses) {
        comm.passIntervalMs = poll ? options.intervalMs : 0;
        comm.passLimit = poll ? options.cycles : 1;
        comm.passValues = PollValues(api, options);
        comm.reportEachExchange = poll && !options.json && !options.csv && OutputIsTerminal();
    }
    SteadyClock clock;
    CommLoop loop(api, info, LinkFactoryFor(options.link), comm, clock);
    loop.start();
    if (!WaitForLink(loop, error)) {
        PrintError(error);
        return kExitNoLink;
    }
    Session session{options, api, info, loop, ReportStyle{options.multiStation, options.style}};
    const int status = RunCommand(session);
    loop.stop();
    return status;
}
