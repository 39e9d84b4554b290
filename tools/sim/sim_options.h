// The command line of dvp-sim.
#pragma once

#include "tools/common/line_options.h"
#include "tools/sim/fault_injection.h"
#include "tools/sim/initial_values.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dvpsim {

enum class LinkKind { Tcp, Serial };

struct SimOptions {
    LinkKind link = LinkKind::Tcp;
    QString tcpHost = QStringLiteral("127.0.0.1");
    int tcpPort = 5020; // 0: any free port, printed at start
    QString serialDevice;
    dvptools::SerialLine line;
    QList<int> stations{1};
    QList<InitialValue> initialValues;
    bool animate = false;
    FaultSettings faults;
    int delayMs = 0;
    int lineRate = 0;    // baud; 0 for no pacing
    int maxClients = 16; // TCP clients served at once
    int idleDropS = 180; // TCP: a client silent this long gives way to one waiting
    bool log = false;
};

enum class ParseOutcome { Run, Help, Version, UsageError };

struct ParsedCommandLine {
    ParseOutcome outcome = ParseOutcome::Run;
    SimOptions options;
    QString text; // the help text, or the error naming the bad argument
};

// `arguments` starts with the program name, as QCoreApplication gives it.
ParsedCommandLine ParseSimCommandLine(const QStringList &arguments);

} // namespace dvpsim
