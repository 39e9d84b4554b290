#include "tools/common/line_options.h"

namespace dvptools {

namespace {

constexpr int kLowestBaud = 50;
constexpr int kHighestBaud = 4000000;

bool ReadParity(const QString &text, char &parity, QString &error)
{
    const QString upper = text.toUpper();
    if (upper == QLatin1String("N") || upper == QLatin1String("NONE"))
        parity = 'N';
    else if (upper == QLatin1String("E") || upper == QLatin1String("EVEN"))
        parity = 'E';
    else if (upper == QLatin1String("O") || upper == QLatin1String("ODD"))
        parity = 'O';
    else {
        error = Refusal(QStringLiteral("parity"), text, QStringLiteral("expected N, E or O"));
        return false;
    }
    return true;
}

bool ReadFlow(const QString &text, FlowControl &flow, QString &error)
{
    const QString lower = text.toLower();
    if (lower == QLatin1String("none"))
        flow = FlowControl::None;
    else if (lower == QLatin1String("hardware") || lower == QLatin1String("rtscts"))
        flow = FlowControl::Hardware;
    else if (lower == QLatin1String("software") || lower == QLatin1String("xonxoff"))
        flow = FlowControl::Software;
    else {
        error = Refusal(QStringLiteral("flow"), text,
                        QStringLiteral("expected none, hardware or software"));
        return false;
    }
    return true;
}

// What --flow calls it.
QString FlowName(FlowControl flow)
{
    switch (flow) {
    case FlowControl::Hardware: return QStringLiteral("hardware");
    case FlowControl::Software: return QStringLiteral("software");
    case FlowControl::None: break;
    }
    return QStringLiteral("none");
}

} // namespace

QString Refusal(const QString &option, const QString &text, const QString &reason)
{
    return QString("--%1 \"%2\": %3").arg(option, text, reason);
}

bool ReadNumber(const QString &option, const QString &text, int lowest, int highest, int &value,
                QString &error)
{
    bool ok = false;
    const qlonglong parsed = text.trimmed().toLongLong(&ok);
    if (!ok || parsed < lowest || parsed > highest) {
        error = Refusal(option, text,
                        QString("expected a number from %1 to %2").arg(lowest).arg(highest));
        return false;
    }
    value = int(parsed);
    return true;
}

bool ReadOptionalNumber(const QCommandLineParser &parser, const QString &name, int lowest,
                        int highest, int &value, QString &error)
{
    return !parser.isSet(name)
        || ReadNumber(name, parser.value(name), lowest, highest, value, error);
}

bool ReadTcpEndpoint(const QString &option, const QString &text, const EndpointRule &rule,
                     TcpEndpoint &endpoint, QString &error)
{
    const QString example = rule.defaultHost.isEmpty()
        ? QStringLiteral("expected HOST:PORT, for example 127.0.0.1:5020")
        : QStringLiteral("expected [HOST:]PORT, for example 5020 or "
                         "0.0.0.0:5020");
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    // The port follows the last colon, so ::1:5020 reads as [::1]:5020.
    const bool bracketed = text.startsWith(QLatin1Char('['));
    if ((colon < 0 && rule.defaultHost.isEmpty()) || colon == 0
        || (bracketed && (colon < 1 || text.at(colon - 1) != QLatin1Char(']')))) {
        error = Refusal(option, text, example);
        return false;
    }
    QString host = colon < 0 ? rule.defaultHost : text.left(colon);
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    if (!ok || port < rule.lowestPort || port > 65535) {
        error = Refusal(option, text, QString("the port must be %1 to 65535").arg(rule.lowestPort));
        return false;
    }
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty()) {
        error = Refusal(option, text, example);
        return false;
    }
    endpoint.host = host;
    endpoint.port = port;
    return true;
}

bool ReadStation(const QString &option, const QString &text, int &station, QString &error)
{
    bool ok = false;
    const qlonglong parsed = text.trimmed().toLongLong(&ok);
    if (!ok || parsed < 1 || parsed > kHighestStation) {
        error = Refusal(option, text, QString("a station is 1 to %1").arg(kHighestStation));
        return false;
    }
    station = int(parsed);
    return true;
}

bool ReadStationList(const QString &option, const QString &text, QList<int> &stations,
                     QString &error)
{
    QList<int> read;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QStringList ends = part.split(QLatin1Char('-'));
        int first = 0;
        int last = 0;
        if (ends.size() > 2 || !ReadStation(option, ends.constFirst(), first, error)
            || !ReadStation(option, ends.constLast(), last, error)) {
            error = Refusal(option, text,
                            QString("expected stations 1 to %1 separated by commas, or ranges "
                                    "such as 1-4")
                                .arg(kHighestStation));
            return false;
        }
        if (last < first) {
            error = Refusal(option, text, QString("the range %1 runs backwards").arg(part));
            return false;
        }
        for (int station = first; station <= last; ++station) {
            if (!read.contains(station))
                read.append(station);
        }
    }
    stations = read;
    return true;
}

QString DefaultNote(const QString &value)
{
    return QString(" (default %1).").arg(value);
}

QList<QCommandLineOption> SerialLineOptions(int lowestDataBits)
{
    const SerialLine defaults;
    return {
        {QStringLiteral("baud"),
         QStringLiteral("Serial line rate") + DefaultNote(QString::number(defaults.baud)),
         QStringLiteral("BAUD")},
        {QStringLiteral("parity"),
         QStringLiteral("Serial parity: N, E or O")
             + DefaultNote(QChar::fromLatin1(defaults.parity)),
         QStringLiteral("PARITY")},
        {QStringLiteral("data-bits"),
         QString("Serial data bits, %1 to 8").arg(lowestDataBits)
             + DefaultNote(QString::number(defaults.dataBits)),
         QStringLiteral("BITS")},
        {QStringLiteral("stop-bits"),
         QStringLiteral("Serial stop bits, 1 or 2")
             + DefaultNote(QString::number(defaults.stopBits)),
         QStringLiteral("BITS")},
        {QStringLiteral("flow"),
         QStringLiteral("Serial flow control: none, hardware (RTS/CTS) or software (XON/XOFF)")
             + DefaultNote(FlowName(defaults.flow)),
         QStringLiteral("FLOW")},
    };
}

bool ReadSerialLine(const QCommandLineParser &parser, int lowestDataBits, SerialLine &line,
                    QString &error)
{
    struct NumberOption {
        const char *name;
        int lowest;
        int highest;
        int &target;
    };
    const NumberOption numbers[] = {
        {"baud", kLowestBaud, kHighestBaud, line.baud},
        {"data-bits", lowestDataBits, 8, line.dataBits},
        {"stop-bits", 1, 2, line.stopBits},
    };
    for (const NumberOption &number : numbers) {
        const QString name = QLatin1String(number.name);
        if (parser.isSet(name)
            && !ReadNumber(name, parser.value(name), number.lowest, number.highest, number.target,
                           error))
            return false;
    }
    if (parser.isSet(QStringLiteral("parity"))
        && !ReadParity(parser.value(QStringLiteral("parity")), line.parity, error))
        return false;
    return !parser.isSet(QStringLiteral("flow"))
        || ReadFlow(parser.value(QStringLiteral("flow")), line.flow, error);
}

} // namespace dvptools
