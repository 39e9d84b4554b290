#include "tools/sim/sim_options.h"

#include <QCommandLineParser>
#include <QHostAddress>

#include <optional>

namespace dvpsim {

namespace {

constexpr int kHighestStation = 247;

QString Bad(const QString &option, const QString &value, const QString &expected)
{
    return QStringLiteral("bad value '%1' for --%2: expected %3").arg(value, option, expected);
}

std::optional<int> IntegerIn(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < lowest || number > highest)
        return std::nullopt;
    return number;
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
bool ParseTcpEndpoint(const QString &text, SimOptions &options)
{
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    QString host = colon >= 0 ? text.left(colon) : options.tcpHost;
    const auto port = IntegerIn(text.mid(colon + 1), 0, 65535);
    if (!port)
        return false;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    if (QHostAddress(host).isNull())
        return false;
    options.tcpHost = host;
    options.tcpPort = *port;
    return true;
}

std::optional<char> Parity(const QString &text)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("e") || lower == QLatin1String("even"))
        return 'E';
    if (lower == QLatin1String("o") || lower == QLatin1String("odd"))
        return 'O';
    if (lower == QLatin1String("n") || lower == QLatin1String("none"))
        return 'N';
    return std::nullopt;
}

std::optional<QList<int>> Stations(const QString &text)
{
    QList<int> stations;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const auto station = IntegerIn(part.trimmed(), 1, kHighestStation);
        if (!station)
            return std::nullopt;
        if (!stations.contains(*station))
            stations.append(*station);
    }
    return stations;
}

struct OptionSet {
    QCommandLineOption tcp{QStringLiteral("tcp"),
                           QStringLiteral("Listen for Modbus ASCII over TCP on [HOST:]PORT "
                                          "(default 127.0.0.1:5020; port 0 picks a free one)."),
                           QStringLiteral("[HOST:]PORT")};
    QCommandLineOption serial{QStringLiteral("serial"),
                              QStringLiteral("Answer on the serial port DEVICE instead of TCP."),
                              QStringLiteral("DEVICE")};
    QCommandLineOption baud{QStringLiteral("baud"), QStringLiteral("Serial speed (default 9600)."),
                            QStringLiteral("BAUD")};
    QCommandLineOption parity{QStringLiteral("parity"),
                              QStringLiteral("Serial parity E, O or N (default E)."),
                              QStringLiteral("P")};
    QCommandLineOption dataBits{QStringLiteral("data-bits"),
                                QStringLiteral("Serial data bits 7 or 8 (default 7)."),
                                QStringLiteral("N")};
    QCommandLineOption stopBits{QStringLiteral("stop-bits"),
                                QStringLiteral("Serial stop bits 1 or 2 (default 1)."),
                                QStringLiteral("N")};
    QCommandLineOption stations{QStringLiteral("stations"),
                                QStringLiteral("Stations on the line, e.g. 1,2,3 (default 1)."),
                                QStringLiteral("LIST")};
    QCommandLineOption set{QStringLiteral("set"),
                           QStringLiteral("Start value, repeatable: D100=5, M5=1, X17=1 (octal), Y0, S0, "
                                          "T5 and C5 contacts, TV5, CV5, CV200=100000; 2:D100=5 for "
                                          "station 2 alone."),
                           QStringLiteral("VAR=VALUE")};
    QCommandLineOption animate{QStringLiteral("animate"),
                               QStringLiteral("Demo: D0 counts up every 100 ms, M0 blinks, T0 runs.")};
    QCommandLineOption drop{QStringLiteral("drop"),
                            QStringLiteral("Probability 0..1 that a request is lost."),
                            QStringLiteral("P")};
    QCommandLineOption corrupt{QStringLiteral("corrupt"),
                               QStringLiteral("Probability 0..1 that a reply has a wrong digit."),
                               QStringLiteral("P")};
    QCommandLineOption exception{QStringLiteral("exception"),
                                 QStringLiteral("Probability 0..1 that a request is refused with "
                                                "exception 04."),
                                 QStringLiteral("P")};
    QCommandLineOption delay{QStringLiteral("delay"),
                             QStringLiteral("Wait MS milliseconds before every reply."),
                             QStringLiteral("MS")};
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Seed of the fault injection (default 0)."),
                            QStringLiteral("N")};
    QCommandLineOption lineRate{QStringLiteral("line-rate"),
                                QStringLiteral("Pace replies as a serial line of BAUD would, 10 bits "
                                               "per character, request and reply."),
                                QStringLiteral("BAUD")};
    QCommandLineOption maxClients{QStringLiteral("max-clients"),
                                  QStringLiteral("TCP: most clients served at once; more wait "
                                                 "until one leaves (default 16)."),
                                  QStringLiteral("N")};
    QCommandLineOption log{QStringLiteral("log"),
                           QStringLiteral("Print every frame in and out, timestamped, on standard "
                                          "error.")};
};

// Reads every option that is set into `options`; the error text when one is bad.
QString ReadOptions(const QCommandLineParser &parser, const OptionSet &o, SimOptions &options)
{
    if (parser.isSet(o.tcp) && parser.isSet(o.serial))
        return QStringLiteral("--tcp and --serial exclude each other");
    if (parser.isSet(o.tcp) && !ParseTcpEndpoint(parser.value(o.tcp), options))
        return Bad(QStringLiteral("tcp"), parser.value(o.tcp), QStringLiteral("[HOST:]PORT"));
    if (parser.isSet(o.serial)) {
        options.link = LinkKind::Serial;
        options.serialDevice = parser.value(o.serial);
        if (options.serialDevice.isEmpty())
            return Bad(QStringLiteral("serial"), QString(), QStringLiteral("a device name"));
    }
    struct IntegerOption {
        const QCommandLineOption &option;
        int lowest;
        int highest;
        int &target;
    };
    const IntegerOption integers[] = {
        {o.baud, 1, 4000000, options.baud},
        {o.dataBits, 7, 8, options.dataBits},
        {o.stopBits, 1, 2, options.stopBits},
        {o.delay, 0, 3600000, options.delayMs},
        {o.lineRate, 1, 4000000, options.lineRate},
        {o.maxClients, 1, 100000, options.maxClients},
    };
    for (const IntegerOption &integer : integers) {
        if (!parser.isSet(integer.option))
            continue;
        const QString value = parser.value(integer.option);
        const auto number = IntegerIn(value, integer.lowest, integer.highest);
        if (!number)
            return Bad(integer.option.names().constFirst(), value,
                       QStringLiteral("a whole number from %1 to %2").arg(integer.lowest).arg(integer.highest));
        integer.target = *number;
    }
    if (parser.isSet(o.parity)) {
        const auto parity = Parity(parser.value(o.parity));
        if (!parity)
            return Bad(QStringLiteral("parity"), parser.value(o.parity), QStringLiteral("E, O or N"));
        options.parity = *parity;
    }
    if (parser.isSet(o.stations)) {
        const auto stations = Stations(parser.value(o.stations));
        if (!stations)
            return Bad(QStringLiteral("stations"), parser.value(o.stations),
                       QStringLiteral("station numbers 1 to 247, separated by commas"));
        options.stations = *stations;
    }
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
            return Bad(probability.option.names().constFirst(), value, QStringLiteral("a number from 0 to 1"));
        probability.target = *number;
    }
    if (parser.isSet(o.seed)) {
        bool ok = false;
        options.faults.seed = parser.value(o.seed).toUInt(&ok);
        if (!ok)
            return Bad(QStringLiteral("seed"), parser.value(o.seed), QStringLiteral("a whole number from 0"));
    }
    for (const QString &text : parser.values(o.set)) {
        const auto initial = ParseInitialValue(text);
        if (!initial)
            return Bad(QStringLiteral("set"), text,
                       QStringLiteral("VAR=VALUE with a device element of the PLC and a value it holds"));
        if (initial->station != kEveryStation && !options.stations.contains(initial->station))
            return Bad(QStringLiteral("set"), text, QStringLiteral("a station of --stations"));
        options.initialValues.append(*initial);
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
    const OptionSet options;
    parser.addOptions({options.tcp, options.serial, options.baud, options.parity, options.dataBits,
                       options.stopBits, options.stations, options.set, options.animate, options.drop,
                       options.corrupt, options.exception, options.delay, options.seed,
                       options.lineRate, options.maxClients, options.log});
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
    if (!parser.positionalArguments().isEmpty()) {
        parsed.outcome = ParseOutcome::UsageError;
        parsed.text = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst());
        return parsed;
    }
    parsed.text = ReadOptions(parser, options, parsed.options);
    if (!parsed.text.isEmpty())
        parsed.outcome = ParseOutcome::UsageError;
    return parsed;
}

} // namespace dvpsim
