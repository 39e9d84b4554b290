#include "tools/host/commands/host_options.h"

#include "dvp_driver.h"
#include "rules/function_codes.h"

#include "tools/host/line/reply_fault.h"
#include "tools/host/model/page_file.h"

#include <QCommandLineParser>

#include <utility>

namespace dvphost {

namespace {

const char kDescription[] =
    "Talks to DVP-series PLCs through the driver library, as an HMI host does.\n"
    "\n"
    "Commands:\n"
    "  read VAR...          read each variable once and print NAME = VALUE per element\n"
    "  write VAR=V[,V]...   write values to consecutive elements from VAR on and\n"
    "                       print NAME = VALUE ok per element, or the failure\n"
    "  poll VAR...          read the variables cyclically and print them after every\n"
    "                       pass; on a terminal, a live view of the whole page by\n"
    "                       station (PgDn/PgUp, Space/j/k or Right/Left page, Down/Up\n"
    "                       go by station, Home/End, t trends, s signed too, q quits)\n"
    "  serve [VAR...]       a Modbus TCP server on --listen, answering from the image\n"
    "                       of the page and of what clients read; serve --map prints\n"
    "                       the Modbus addresses of the PLC's devices\n"
    "\n"
    "Variables: DEVICE NUMBER[:COUNT][/TYPE][@STATION], numbers as the PLC writes them:\n";
// Then the devices, from the host's table of them.
const char kDescriptionAfterDevices[] =
    "\n  Examples: X17, M100:16, D100:10@2.\n"
    "  A variable with its own @STATION switches to multi-station mode; the others\n"
    "  then go to --station, and every name is printed with its station.\n"
    "Types: a suffix reads words as typed values: /i16 /u16 /hex for one register,\n"
    "  /i32 /u32 /f32 for a pair (D100:4/u32 is 4 values in D100 to D107), the low\n"
    "  word first unless --word-order high. CV200 and up are 32-bit as they are.\n"
    "Values: decimal, negative or 0x hex; f32 also with a fraction; points take 0 or 1.\n"
    "\n"
    "Exit status: 0 all succeeded, 1 an exchange failed after its retries,\n"
    "2 bad command line, 3 the driver or the link cannot be opened.";

const char kEpilogue[] =
    "\nFailures are printed in words with the driver's code: no reply (41),\n"
    "bad checksum (11), wrong length (71); codes from 111 on concern requests\n"
    "sent before the request tag changed.\n"
    "\n"
    "Examples:\n"
    "  dvp-host --tcp 127.0.0.1:5020 read D100:4 M0:8 CV200\n"
#if defined(_WIN32)
    "  dvp-host --serial COM3 --baud 19200 write D100=1,2,3 Y0=1\n"
    "  dvp-host --tcp 10.0.0.7:4001 --json poll D0:10@1 D0:10@2 --cycles 5\n"
    "  dvp-host --tcp 127.0.0.1:5020 write D200/f32=3.5 D300/i32=-70000\n"
    "  dvp-host --serial COM3 --page pump.page --csv poll --interval 500 >> pump.csv\n"
    "The COM number of a USB adapter is in the Device Manager, under Ports (COM & LPT);\n"
    "COM10 and up are named the same way (--serial COM12). Ctrl-C stops a poll.\n"
#else
    "  dvp-host --serial /dev/ttyUSB0 --baud 19200 write D100=1,2,3 Y0=1\n"
    "  dvp-host --tcp 10.0.0.7:4001 --json poll D0:10@1 D0:10@2 --cycles 5\n"
    "  dvp-host --tcp 127.0.0.1:5020 write D200/f32=3.5 D300/i32=-70000\n"
    "  dvp-host --serial /dev/ttyUSB0 --page pump.page --csv poll --interval 500 >> pump.csv\n"
#endif
    "--tcp carries Modbus ASCII raw over TCP, as serial device servers pass it on\n"
    "(often on port 4001); it does not speak Modbus/TCP to the PLC. serve answers\n"
    "Modbus TCP clients (dvp-host serve --map: the PLC's Modbus addresses).\n";

constexpr int kLowestDataBits = 5;
// Unless --max-wait says otherwise, a late station is waited for up to this
// many time-outs.
constexpr int kLongestWaitTimeouts = 3;

struct Choice {
    const char *name;
    bool value;
};
// --echo: whether a copy of the request ahead of the reply is dropped.
constexpr Choice kEchoChoices[] = {{"auto", true}, {"off", false}};

struct WordOrderName {
    const char *name;
    WordOrder order;
};
constexpr WordOrderName kWordOrders[] = {{"low", WordOrder::LowFirst},
                                         {"high", WordOrder::HighFirst}};

QString EchoName(bool stripEcho)
{
    for (const Choice &choice : kEchoChoices) {
        if (choice.value == stripEcho)
            return QLatin1String(choice.name);
    }
    return {};
}

QString WordOrderText(WordOrder order)
{
    for (const WordOrderName &entry : kWordOrders) {
        if (entry.order == order)
            return QLatin1String(entry.name);
    }
    return {};
}

// A reply later than its time-out by up to one more time-out falls into a
// settle as long as the time-out, and is discarded with it.
bool ReadSettle(const QCommandLineParser &parser, LinkSettings &link, QString &error)
{
    link.settleMs = link.timeoutMs;
    return dvptools::ReadOptionalNumber(parser, "settle", 0, 600000, link.settleMs, error);
}

bool ReadEcho(const QString &text, bool &stripEcho, QString &error)
{
    for (const Choice &choice : kEchoChoices) {
        if (text == QLatin1String(choice.name)) {
            stripEcho = choice.value;
            return true;
        }
    }
    error = dvptools::Refusal("echo", text, "expected auto or off");
    return false;
}

// A station that has answered late is waited for longer, up to the bound.
bool ReadWaits(const QCommandLineParser &parser, LinkSettings &link, QString &error)
{
    link.longestWaitMs = int(qMin<qint64>(600000, qint64(kLongestWaitTimeouts) * link.timeoutMs));
    if (!dvptools::ReadOptionalNumber(parser, "max-wait", 1, 600000, link.longestWaitMs, error)
        || !dvptools::ReadOptionalNumber(parser, "line-rate", 1, 4000000, link.lineRate, error))
        return false;
    if (link.longestWaitMs < link.timeoutMs) {
        error = QString("--max-wait %1 is shorter than --timeout %2")
                    .arg(link.longestWaitMs)
                    .arg(link.timeoutMs);
        return false;
    }
    if (!link.tcp && parser.isSet("line-rate")) {
        error = QString("--line-rate applies to --tcp; a serial line's rate is its --baud");
        return false;
    }
    return !parser.isSet("echo") || ReadEcho(parser.value("echo"), link.stripEcho, error);
}

bool ReadOffline(const QCommandLineParser &parser, OfflineSettings &offline, QString &error)
{
    if (!dvptools::ReadOptionalNumber(parser, "offline-retry", 0, 3600000, offline.retryMs, error)
        || !dvptools::ReadOptionalNumber(parser, "offline-max", 1, 3600000, offline.maxMs, error))
        return false;
    if (offline.retryMs > offline.maxMs) {
        error = QString("--offline-max %1 is shorter than --offline-retry %2")
                    .arg(offline.maxMs)
                    .arg(offline.retryMs);
        return false;
    }
    return true;
}

bool ReadLink(const QCommandLineParser &parser, LinkSettings &link, QString &error)
{
    const bool tcp = parser.isSet("tcp");
    const bool serial = parser.isSet("serial");
    if (tcp == serial) {
        error = tcp ? QString("--tcp and --serial exclude each other")
                    : QString("no link: give --tcp HOST:PORT or --serial DEVICE");
        return false;
    }
    if (tcp) {
        dvptools::TcpEndpoint endpoint;
        if (!dvptools::ReadTcpEndpoint("tcp", parser.value("tcp"), dvptools::EndpointRule{},
                                       endpoint, error))
            return false;
        link.tcp = true;
        link.host = endpoint.host;
        link.port = quint16(endpoint.port);
    }
    if (serial) {
        link.tcp = false;
        link.device = parser.value("serial");
        if (link.device.isEmpty()) {
            error = QString("--serial: the device name is empty");
            return false;
        }
    }
    if (!dvptools::ReadSerialLine(parser, kLowestDataBits, link.line, error))
        return false;
    link.log = parser.isSet("log");
    return dvptools::ReadOptionalNumber(parser, "timeout", 1, 600000, link.timeoutMs, error)
        && ReadSettle(parser, link, error) && ReadWaits(parser, link, error);
}

bool ReadTargets(Command command, const QStringList &texts, HostOptions &options, QString &error)
{
    // serve learns what its clients read.
    if (texts.isEmpty() && options.variables.isEmpty() && command != Command::Serve) {
        error = command == Command::Write
            ? QString("write: give at least one VAR=VALUE")
            : QString("give at least one variable to read, or --page FILE");
        return false;
    }
    for (const QString &text : texts) {
        if (command == Command::Write) {
            WriteItem item;
            if (!ParseAssignment(text, item, error))
                return false;
            options.writes.append(item);
            options.variables.append(item.variable);
        } else {
            Variable variable;
            if (!ParseVariable(text, variable, error))
                return false;
            options.variables.append(variable);
        }
    }
    bool counters32 = false;
    for (const Variable &variable : std::as_const(options.variables)) {
        options.multiStation = options.multiStation || variable.station >= 0;
        counters32 = counters32 || ValueWidth(variable.deviceType) == 4;
    }
    // The variant's read replies carry 4 characters per counter, half a value:
    // the upper half of the counters read would keep stale values unnoticed.
    if (counters32 && options.binary && options.command != Command::Write) {
        error = QString("--binary cannot read 32-bit counters (CV200 to CV255): read them "
                        "without --binary");
        return false;
    }
    if (counters32 && options.blockLength < 2) {
        error = QString("--block %1 is too small for 32-bit counters (2 words each): use 2 or more")
                    .arg(options.blockLength);
        return false;
    }
    for (Variable &variable : options.variables) {
        if (variable.station < 0)
            variable.station = options.station;
    }
    for (WriteItem &item : options.writes) {
        if (item.variable.station < 0)
            item.variable.station = options.station;
    }
    return true;
}

bool ReadWordOrder(const QString &text, WordOrder &order, QString &error)
{
    for (const WordOrderName &entry : kWordOrders) {
        if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            order = entry.order;
            return true;
        }
    }
    error = dvptools::Refusal("word-order", text, "expected low or high");
    return false;
}

bool ReadCommand(const QString &text, Command &command, QString &error)
{
    if (text == QLatin1String("read"))
        command = Command::Read;
    else if (text == QLatin1String("write"))
        command = Command::Write;
    else if (text == QLatin1String("poll"))
        command = Command::Poll;
    else if (text == QLatin1String("serve"))
        command = Command::Serve;
    else {
        error = QString("unknown command \"%1\" (expected read, write, poll or serve)").arg(text);
        return false;
    }
    return true;
}

// Every default the help names comes from the defaults record, HostOptions{}.
QList<QCommandLineOption> KnownOptions()
{
    using dvptools::DefaultNote;
    const HostOptions defaults;
    const auto number = [](int value) { return QString::number(value); };
    QList<QCommandLineOption> options;
    options += QList<QCommandLineOption>
    {
        {"tcp",
         "Modbus ASCII carried raw over TCP to HOST:PORT (a serial device server, "
         "or dvp-sim).",
         "HOST:PORT"},
#if defined(_WIN32)
            {"serial", "Modbus ASCII over the serial port DEVICE, e.g. COM3.", "DEVICE"},
#else
            {"serial", "Modbus ASCII over the serial port DEVICE, e.g. /dev/ttyUSB0.", "DEVICE"},
#endif
    };
    options += dvptools::SerialLineOptions(kLowestDataBits);
    options += QList<QCommandLineOption>{
        {"timeout",
         "Milliseconds to wait for a complete reply, on top of the time the "
         "request and the reply take on the serial line; a reply ends at LF or "
         "at its expected length"
             + DefaultNote(number(defaults.link.timeoutMs)),
         "MS"},
        {"settle",
         "After a missed or refused reply, milliseconds the line must stay quiet "
         "before the next request; what arrives meanwhile is discarded"
             + DefaultNote("as long as the --timeout"),
         "MS"},
        {"max-wait",
         "A block whose replies come after the --timeout is waited for longer, and "
         "so are its station's larger blocks, up to MS; after a request's last try "
         "the line stays quiet until then"
             + DefaultNote(QString("%1 x the --timeout").arg(kLongestWaitTimeouts)),
         "MS"},
        {"line-rate",
         "With --tcp to a serial device server: the baud rate of its serial side, so "
         "that the time frames take on it is waited for too"
             + DefaultNote("none"),
         "BAUD"},
        {"echo",
         "auto: a copy of the request ahead of the reply, as an RS-485 adapter may "
         "echo it, is dropped; off: it is not looked for"
             + DefaultNote(EchoName(defaults.link.stripEcho)),
         "auto|off"},
        {"station",
         QString("Station of every variable without its own @STATION, 1 to %1")
                 .arg(dvptools::kHighestStation)
             + DefaultNote(number(defaults.station)),
         "N"},
        {"block",
         QString("Largest number of words, or of 8-point groups, in one request, 1 to %1")
                 .arg(dvp::kMaxWriteRegisters)
             + DefaultNote(number(defaults.blockLength)),
         "N"},
        {"retries",
         QString("Resends after a rejected reply before an exchange fails; a PLC "
                 "exception %1 ends it at once")
                 .arg(FinalExceptionCodes())
             + DefaultNote(number(defaults.retryLimit)),
         "N"},
        {"offline-retry",
         "A station whose job failed for want of a reply is off scan: its "
         "requests fail at once without traffic, and one goes out as a probe "
         "after MS, then after twice as long each time it stays silent; 0 keeps "
         "every station on scan"
             + DefaultNote(number(defaults.offline.retryMs)),
         "MS"},
        {"offline-max",
         "The longest wait between probes of a station off scan"
             + DefaultNote(number(defaults.offline.maxMs)),
         "MS"},
        {"binary", "Encode requests in the binary frame variant instead of Modbus ASCII."},
        {"driver",
         "The driver library to load"
             + DefaultNote("libdvpdriver beside dvp-host, or in the library directory of "
                           "its installation"),
         "PATH"},
        {"hex", "Print word and counter values in hex (0x04D2)."},
        {"signed", "Print word and counter values as signed numbers."},
        {"word-order",
         "Which register of a 32-bit pair (/i32, /u32, /f32) holds the low word: "
         "low (the first, as the PLC's 32-bit instructions store it) or high"
             + DefaultNote(WordOrderText(defaults.style.wordOrder)),
         "ORDER"},
        {"log", "Print every frame sent and received, timestamped, on standard error."},
        {"json",
         "Print one JSON object per read, write or poll pass (serve: per status line), "
         "for scripts."},
        {"csv",
         "read, poll: print a CSV header row, then one row per read or pass: the time, "
         "then one column per element."},
        {"page",
         "read, poll: the variables of FILE first, one a line, each with an optional "
         "name (speed = D200/f32) that the output shows; # starts a comment.",
         "FILE"},
        {"interval",
         "poll: milliseconds from the start of one pass to the start of the next"
             + DefaultNote(number(defaults.intervalMs)),
         "MS"},
        {"cycles",
         "poll: stop after N passes; 0 polls until interrupted"
             + DefaultNote(number(defaults.cycles)),
         "N"},
    };
    options += ServeOptions();
    return options;
}

int EditDistance(const QString &a, const QString &b)
{
    QVector<int> row(int(b.size()) + 1);
    for (int j = 0; j <= int(b.size()); ++j)
        row[j] = j;
    for (int i = 1; i <= int(a.size()); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= int(b.size()); ++j) {
            const int above = row[j];
            row[j] = qMin(qMin(row[j] + 1, row[j - 1] + 1),
                          diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1));
            diagonal = above;
        }
    }
    return row[int(b.size())];
}

// The option meant by a mistyped one: the closest by edits, or one that
// begins the other (--baudrate, --baud); none when nothing is close.
QString NearestOption(const QString &unknown, const QStringList &known)
{
    QString nearest;
    int best = qMax(2, int(unknown.size()) / 3) + 1;
    for (const QString &name : known) {
        if (name.size() < 3)
            continue;
        const bool begins = unknown.startsWith(name) || name.startsWith(unknown);
        const int distance = begins ? 1 : EditDistance(unknown, name);
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

QString UnknownOptionHint(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.isEmpty())
        return parser.errorText();
    QStringList known;
    for (const QCommandLineOption &option : KnownOptions())
        known += option.names();
    known << QStringLiteral("help") << QStringLiteral("version");
    const QString nearest = NearestOption(unknown.first(), known);
    QString text = QString("unknown option --%1").arg(unknown.first());
    if (!nearest.isEmpty())
        text += QString(": did you mean --%1?").arg(nearest);
    return text;
}

} // namespace

QString PeerName(const LinkSettings &settings)
{
    if (!settings.tcp)
        return settings.device;
    const QString host = settings.host.contains(QLatin1Char(':'))
        ? QLatin1Char('[') + settings.host + QLatin1Char(']')
        : settings.host;
    return host + QLatin1Char(':') + QString::number(settings.port);
}

ParsedCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription) + DeviceHelp()
                                     + QString::fromLatin1(kDescriptionAfterDevices));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addOptions(KnownOptions());
    parser.addPositionalArgument("command", "read, write, poll or serve.");
    parser.addPositionalArgument("args",
                                 "Variables (read, poll) or VAR=VALUE[,VALUE...] "
                                 "(write).",
                                 "VAR...");

    ParsedCommandLine result;
    if (!parser.parse(arguments)) {
        result.text = UnknownOptionHint(parser);
        return result;
    }
    if (parser.isSet(helpOption)) {
        result.outcome = ParsedCommandLine::Help;
        result.text = parser.helpText() + QString::fromLatin1(kEpilogue);
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.outcome = ParsedCommandLine::Version;
        return result;
    }

    HostOptions &options = result.options;
    QString &error = result.text;
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        error = QString("no command: give read, write, poll or serve");
        return result;
    }
    if (!ReadCommand(positional.takeFirst(), options.command, error))
        return result;
    if (options.command != Command::Serve && !NoServeOption(parser)) {
        error = QString("--listen, --max-age, --no-learn, --max-clients, --idle-drop, "
                        "--status-every and --map apply to serve only");
        return result;
    }
    if (options.command == Command::Serve && !ReadServeOptions(parser, options.serve, error))
        return result;
    // The map needs no link.
    if (options.serve.printMap) {
        result.outcome = ParsedCommandLine::Run;
        return result;
    }
    if (!ReadLink(parser, options.link, error)
        || (parser.isSet("station")
            && !dvptools::ReadStation("station", parser.value("station"), options.station, error))
        || !dvptools::ReadOptionalNumber(parser, "block", 1, dvp::kMaxWriteRegisters,
                                         options.blockLength, error)
        || !dvptools::ReadOptionalNumber(parser, "retries", 0, 1000, options.retryLimit, error)
        || !ReadOffline(parser, options.offline, error)
        || !dvptools::ReadOptionalNumber(parser, "interval", 0, 86400000, options.intervalMs, error)
        || !dvptools::ReadOptionalNumber(parser, "cycles", 0, 2147483647, options.cycles, error))
        return result;
    if (options.command != Command::Poll && (parser.isSet("interval") || parser.isSet("cycles"))) {
        error = QString("--interval and --cycles apply to poll only");
        return result;
    }
    options.binary = parser.isSet("binary");
    options.json = parser.isSet("json");
    options.csv = parser.isSet("csv");
    if (options.json && options.csv) {
        error = QString("--json and --csv exclude each other");
        return result;
    }
    if (options.command == Command::Write && (options.csv || parser.isSet("page"))) {
        error = QString("--csv and --page apply to read and poll only");
        return result;
    }
    if (options.command == Command::Serve && options.csv) {
        error = QString("--csv applies to read and poll only");
        return result;
    }
    if (parser.isSet("page") && !ReadPageFile(parser.value("page"), options.variables, error))
        return result;
    options.style.hex = parser.isSet("hex");
    options.style.isSigned = parser.isSet("signed");
    if (parser.isSet("word-order")
        && !ReadWordOrder(parser.value("word-order"), options.style.wordOrder, error))
        return result;
    if (options.style.hex && options.style.isSigned) {
        error = QString("--hex and --signed exclude each other");
        return result;
    }
    options.driverPath = parser.value("driver");
    if (!ReadTargets(options.command, positional, options, error))
        return result;
    result.outcome = ParsedCommandLine::Run;
    return result;
}

} // namespace dvphost
