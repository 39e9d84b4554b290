#include "tools/sim/sim_options.h"

#include "tools/common/line_options.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QStringList>

#include <optional>

namespace dvpsim {

namespace {

constexpr int kLowestDataBits = 7; // ASCII frames need 7, the binary variant 8
constexpr int kMostFaultMs = 3600000;

QString Bad(const QString &option, const QString &value, const QString &expected)
{
    return dvptools::Refusal(option, value, QStringLiteral("expected ") + expected);
}

std::optional<double> Probability(const QString &text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !(number >= 0 && number <= 1))
        return std::nullopt;
    return number;
}

// [HOST:]PORT; HOST may be an IPv4 or IPv6 address (in brackets), or localhost.
bool ReadListenEndpoint(const QString &text, SimOptions &options, QString &error)
{
    dvptools::TcpEndpoint endpoint;
    if (!dvptools::ReadTcpEndpoint(QStringLiteral("tcp"), text,
                                   dvptools::EndpointRule{options.tcpHost, 0}, endpoint, error))
        return false;
    if (endpoint.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        endpoint.host = QStringLiteral("127.0.0.1");
    if (QHostAddress(endpoint.host).isNull()) {
        error = dvptools::Refusal(QStringLiteral("tcp"), text,
                                  QStringLiteral("listen on an IP address or localhost"));
        return false;
    }
    options.tcpHost = endpoint.host;
    options.tcpPort = endpoint.port;
    return true;
}

QString StationsText(const QList<int> &stations)
{
    QStringList texts;
    for (int station : stations)
        texts.append(QString::number(station));
    return texts.join(QLatin1Char(','));
}

// Every default the help names comes from SimOptions{}; README's table is
// held to the help by a test.
struct OptionSet {
    const SimOptions defaults;
    QCommandLineOption tcp{QStringLiteral("tcp"),
                           QStringLiteral("Listen for Modbus ASCII over TCP on [HOST:]PORT; port 0 "
                                          "picks a free one")
                               + dvptools::DefaultNote(defaults.tcpHost + QLatin1Char(':')
                                                       + QString::number(defaults.tcpPort)),
                           QStringLiteral("[HOST:]PORT")};
    QCommandLineOption serial{QStringLiteral("serial"),
                              QStringLiteral("Answer on the serial port DEVICE instead of TCP."),
                              QStringLiteral("DEVICE")};
    QCommandLineOption stations{QStringLiteral("stations"),
                                QStringLiteral("Stations on the line, e.g. 1,2,3 or 1-4")
                                    + dvptools::DefaultNote(StationsText(defaults.stations)),
                                QStringLiteral("LIST")};
    QCommandLineOption set{QStringLiteral("set"), InitialValueHelp(), QStringLiteral("VAR=VALUE")};
    QCommandLineOption animate{
        QStringLiteral("animate"),
        QStringLiteral("Demo: D0 counts up every 100 ms, M0 blinks, TV0 counts to 30 in 3 s, "
                       "T0 closes for 1 s, and again.")};
    QCommandLineOption drop{
        QStringLiteral("drop"),
        QStringLiteral("Probability 0..1 that a request is lost")
            + dvptools::DefaultNote(QString::number(defaults.faults.dropProbability)),
        QStringLiteral("P")};
    QCommandLineOption corrupt{
        QStringLiteral("corrupt"),
        QStringLiteral("Probability 0..1 that a reply has a wrong digit")
            + dvptools::DefaultNote(QString::number(defaults.faults.corruptProbability)),
        QStringLiteral("P")};
    QCommandLineOption exception{
        QStringLiteral("exception"),
        QStringLiteral("Probability 0..1 that a request is refused with exception 04")
            + dvptools::DefaultNote(QString::number(defaults.faults.exceptionProbability)),
        QStringLiteral("P")};
    QCommandLineOption echo{QStringLiteral("echo"),
                            QStringLiteral("Echo every request before its reply, as a two-wire "
                                           "RS-485 adapter may.")};
    QCommandLineOption duplicate{
        QStringLiteral("duplicate"),
        QStringLiteral("Probability 0..1 that a reply is sent twice, the copy 0 to MS "
                       "milliseconds later")
            + dvptools::DefaultNote(QString("%1, MS %2")
                                        .arg(defaults.faults.duplicateProbability)
                                        .arg(defaults.faults.duplicateMaxMs)),
        QStringLiteral("P[:MS]")};
    QCommandLineOption late{
        QStringLiteral("late"),
        QStringLiteral("Probability 0..1 that a reply is late, by 0 to MS milliseconds beyond "
                       "its delay")
            + dvptools::DefaultNote(QString::number(defaults.faults.lateProbability)),
        QStringLiteral("P:MS")};
    QCommandLineOption delay{QStringLiteral("delay"),
                             QStringLiteral("Wait MS milliseconds before every reply")
                                 + dvptools::DefaultNote(QString::number(defaults.delayMs)),
                             QStringLiteral("MS")};
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Seed of the fault injection")
                                + dvptools::DefaultNote(QString::number(defaults.faults.seed)),
                            QStringLiteral("N")};
    QCommandLineOption lineRate{
        QStringLiteral("line-rate"),
        QStringLiteral("Pace replies as a serial line of BAUD would, 10 bits "
                       "per character, request and reply")
            + dvptools::DefaultNote(QStringLiteral("none")),
        QStringLiteral("BAUD")};
    QCommandLineOption maxClients{
        QStringLiteral("max-clients"),
        QStringLiteral("TCP: most clients served at once; more wait until one leaves")
            + dvptools::DefaultNote(QString::number(defaults.maxClients)),
        QStringLiteral("N")};
    QCommandLineOption idleDrop{
        QStringLiteral("idle-drop"),
        QStringLiteral("TCP: when a client waits for room, drop one that has sent nothing for "
                       "SECONDS")
            + dvptools::DefaultNote(QString::number(defaults.idleDropS)),
        QStringLiteral("SECONDS")};
    QCommandLineOption log{QStringLiteral("log"),
                           QStringLiteral("Print every frame in and out, timestamped, on standard "
                                          "error.")};
};

// P or P:MS; MS is kept as it was when not given and `msRequired` is false.
bool ReadChanceAndSpan(const QString &text, bool msRequired, double &probability, int &ms)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2 || (msRequired && parts.size() < 2))
        return false;
    const auto number = Probability(parts.constFirst());
    if (!number)
        return false;
    int span = ms;
    if (parts.size() == 2) {
        bool ok = false;
        span = parts.at(1).toInt(&ok);
        if (!ok || span < 0 || span > kMostFaultMs)
            return false;
    }
    probability = *number;
    ms = span;
    return true;
}

// --duplicate and --late; the error text when one is bad.
QString ReadTimedFaults(const QCommandLineParser &parser, const OptionSet &o, FaultSettings &faults)
{
    const QString spanText = QStringLiteral(" from 0 to %1").arg(kMostFaultMs);
    if (parser.isSet(o.duplicate)
        && !ReadChanceAndSpan(parser.value(o.duplicate), false, faults.duplicateProbability,
                              faults.duplicateMaxMs))
        return Bad(QStringLiteral("duplicate"), parser.value(o.duplicate),
                   QStringLiteral("P[:MS], a number from 0 to 1 and milliseconds") + spanText);
    if (parser.isSet(o.late)
        && !ReadChanceAndSpan(parser.value(o.late), true, faults.lateProbability, faults.lateMaxMs))
        return Bad(QStringLiteral("late"), parser.value(o.late),
                   QStringLiteral("P:MS, a number from 0 to 1 and milliseconds") + spanText);
    return {};
}

// Reads every option that is set into `options`; the error text when one is bad.
QString ReadOptions(const QCommandLineParser &parser, const OptionSet &o, SimOptions &options)
{
    QString error;
    if (parser.isSet(o.tcp) && parser.isSet(o.serial))
        return QStringLiteral("--tcp and --serial exclude each other");
    if (parser.isSet(o.tcp) && !ReadListenEndpoint(parser.value(o.tcp), options, error))
        return error;
    if (parser.isSet(o.serial)) {
        options.link = LinkKind::Serial;
        options.serialDevice = parser.value(o.serial);
        if (options.serialDevice.isEmpty())
            return Bad(QStringLiteral("serial"), QString(), QStringLiteral("a device name"));
    }
    if (!dvptools::ReadSerialLine(parser, kLowestDataBits, options.line, error))
        return error;
    struct IntegerOption {
        const QCommandLineOption &option;
        int lowest;
        int highest;
        int &target;
    };
    const IntegerOption integers[] = {
        {o.delay, 0, 3600000, options.delayMs},
        {o.lineRate, 1, 4000000, options.lineRate},
        {o.maxClients, 1, 100000, options.maxClients},
        {o.idleDrop, 1, 86400, options.idleDropS},
    };
    for (const IntegerOption &integer : integers) {
        if (parser.isSet(integer.option)
            && !dvptools::ReadNumber(integer.option.names().constFirst(),
                                     parser.value(integer.option), integer.lowest, integer.highest,
                                     integer.target, error))
            return error;
    }
    if (parser.isSet(o.stations)
        && !dvptools::ReadStationList(QStringLiteral("stations"), parser.value(o.stations),
                                      options.stations, error))
        return error;
    struct ProbabilityOption {
        const QCommandLineOption &option;
        double &target;
    };
    const ProbabilityOption probabilities[] = {
        {o.drop, options.faults.dropProbability},
        {o.corrupt, options.faults.corruptProbability},
        {o.exception, options.faults.exceptionProbability},
    };
    for (const ProbabilityOption &probability : probabilities) {
        if (!parser.isSet(probability.option))
            continue;
        const QString value = parser.value(probability.option);
        const auto number = Probability(value);
        if (!number)
            return Bad(probability.option.names().constFirst(), value,
                       QStringLiteral("a number from 0 to 1"));
        probability.target = *number;
    }
    const QString timed = ReadTimedFaults(parser, o, options.faults);
    if (!timed.isEmpty())
        return timed;
    options.faults.echo = parser.isSet(o.echo);
    if (parser.isSet(o.seed)) {
        bool ok = false;
        options.faults.seed = parser.value(o.seed).toUInt(&ok);
        if (!ok)
            return Bad(QStringLiteral("seed"), parser.value(o.seed),
                       QStringLiteral("a whole number from 0"));
    }
    for (const QString &text : parser.values(o.set)) {
        InitialValue initial;
        QString reason;
        if (!ParseInitialValue(text, initial, reason))
            return dvptools::Refusal(QStringLiteral("set"), text, reason);
        if (initial.station != kEveryStation && !options.stations.contains(initial.station))
            return Bad(QStringLiteral("set"), text, QStringLiteral("a station of --stations"));
        options.initialValues.append(initial);
    }
    options.animate = parser.isSet(o.animate);
    options.log = parser.isSet(o.log);
    return {};
}

} // namespace

ParsedCommandLine ParseSimCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates DVP-series PLC stations answering Modbus ASCII and the binary "
                       "frame variant, over TCP or a serial port."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const OptionSet options;
    parser.addOptions({options.tcp, options.serial});
    parser.addOptions(dvptools::SerialLineOptions(kLowestDataBits));
    parser.addOptions({options.stations, options.set, options.animate, options.drop,
                       options.corrupt, options.exception, options.echo, options.duplicate,
                       options.late, options.delay, options.seed, options.lineRate,
                       options.maxClients, options.idleDrop, options.log});
    ParsedCommandLine parsed;
    if (!parser.parse(arguments)) {
        parsed.outcome = ParseOutcome::UsageError;
        parsed.text = parser.errorText();
        return parsed;
    }
    if (parser.isSet(help)) {
        parsed.outcome = ParseOutcome::Help;
        parsed.text = parser.helpText();
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.outcome = ParseOutcome::Version;
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.outcome = ParseOutcome::UsageError;
        parsed.text = QStringLiteral("unexpected argument \"%1\"")
                          .arg(parser.positionalArguments().constFirst());
        return parsed;
    }
    parsed.text = ReadOptions(parser, options, parsed.options);
    if (!parsed.text.isEmpty())
        parsed.outcome = ParseOutcome::UsageError;
    return parsed;
}

} // namespace dvpsim
