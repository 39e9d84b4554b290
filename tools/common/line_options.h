// The command-line options dvp-host and dvp-host's peer dvp-sim both take:
// serial line settings, TCP endpoints and stations, read with the same
// rules and refused with the same sentences, `--baud "x": expected ...`.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace dvptools {

constexpr int kHighestStation = 247; // highest unicast Modbus address

enum class FlowControl { None, Hardware, Software };

// The PLC's factory setting for Modbus ASCII, 9600 7E1, which both tools start from.
struct SerialLine {
    int baud = 9600;
    char parity = 'E'; // 'N', 'E' or 'O'
    int dataBits = 7;
    int stopBits = 1;
    FlowControl flow = FlowControl::None;
};

struct TcpEndpoint {
    QString host; // without brackets
    int port = 0;
};

// How an endpoint may be written: dvp-sim listens on PORT alone (its
// default host) and on port 0 (any free one); dvp-host needs HOST:PORT.
struct EndpointRule {
    QString defaultHost; // empty: the host must be given
    int lowestPort = 1;
};

// `--OPTION "TEXT": REASON`, the one shape of every refused option.
QString Refusal(const QString &option, const QString &text, const QString &reason);

// A decimal whole number from lowest to highest.
bool ReadNumber(const QString &option, const QString &text, int lowest, int highest, int &value,
                QString &error);
// The option's number when it is set; value is left as it is otherwise.
bool ReadOptionalNumber(const QCommandLineParser &parser, const QString &name, int lowest,
                        int highest, int &value, QString &error);
bool ReadTcpEndpoint(const QString &option, const QString &text, const EndpointRule &rule,
                     TcpEndpoint &endpoint, QString &error);
bool ReadStation(const QString &option, const QString &text, int &station, QString &error);
// "1,2,5-8": each station once, in the order given.
bool ReadStationList(const QString &option, const QString &text, QList<int> &stations,
                     QString &error);

// " (default VALUE).", the one way the help of both tools ends an option
// that has a default; README's option tables are held to it.
QString DefaultNote(const QString &value);

// --baud, --parity, --data-bits, --stop-bits and --flow, with help texts
// naming the defaults of SerialLine.
QList<QCommandLineOption> SerialLineOptions(int lowestDataBits);
// Reads those of them that are set over the defaults in line.
bool ReadSerialLine(const QCommandLineParser &parser, int lowestDataBits, SerialLine &line,
                    QString &error);

} // namespace dvptools
