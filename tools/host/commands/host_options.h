// The command line of dvp-host, parsed and checked before anything is opened
// or sent.
#pragma once

#include "tools/common/line_options.h"
#include "tools/host/commands/serve_options.h"
#include "tools/host/line/offline_stations.h"
#include "tools/host/model/value_codec.h"
#include "tools/host/model/plc_variable.h"
#include "tools/host/model/write_assignment.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dvphost {

enum class Command { Read, Write, Poll, Serve };

// HostOptions{} is the defaults record: each default is declared once, in
// these records and the ones they hold, and the help prints it from there
// (the manual page is made from the help, README's table is held to it by a
// test). The line's and the link's own settings take their values from here.
struct LinkSettings {
    bool tcp = true;
    QString host; // --tcp
    quint16 port = 0;
    QString device; // --serial
    dvptools::SerialLine line;
    int timeoutMs = 1000;
    // These two follow the --timeout unless given: the parser sets them.
    int settleMs = 0;      // quiet on the line before a resend
    int longestWaitMs = 0; // --max-wait
    int lineRate = 0;      // --line-rate: TCP to a serial line at this baud; 0: none
    bool stripEcho = true; // --echo auto
    bool log = false;      // every frame on standard error
};

struct HostOptions {
    Command command = Command::Read;
    LinkSettings link;
    QString driverPath; // empty: look beside the executable
    int station = 1;
    int blockLength = 32;
    int retryLimit = 3;
    OfflineSettings offline;
    bool binary = false;
    bool multiStation = false; // some variable names its own station
    bool json = false;
    bool csv = false;
    ValueStyle style;
    int intervalMs = 1000;
    int cycles = 0;            // 0: until interrupted
    QList<Variable> variables; // read and poll, the page's first; stations filled in
    QList<WriteItem> writes;   // write; stations filled in
    ServeSettings serve;
};

struct ParsedCommandLine {
    enum Outcome { Run, Help, Version, Error } outcome = Error;
    HostOptions options;
    QString text; // help text or error sentence
};

// The other end as the frame log and the live view name it, the way
// dvp-sim names its peers: /dev/ttyUSB0, 127.0.0.1:5020, [::1]:5020.
QString PeerName(const LinkSettings &settings);

// arguments as main receives them, the program name first.
ParsedCommandLine ParseCommandLine(const QStringList &arguments);

} // namespace dvphost
