// The simulated line shared by every connection: the stations' memory, with
// fault injection, pacing and the frame log around the pure Answer.
#pragma once

#include "tools/sim/fault_injection.h"
#include "tools/sim/plc_answer.h"
#include "tools/sim/sim_options.h"

#include <QByteArray>
#include <QString>

namespace dvpsim {

struct Outgoing {
    QByteArray echo;      // goes back at once, before the reply; empty: none
    QByteArray reply;     // empty: nothing goes out
    qint64 delayUs = 0;   // from the request's last character
    int copyAfterMs = -1; // the reply goes out again this long after it; -1: once
};

class LineService {
public:
    explicit LineService(const SimOptions &options);

    Outgoing respond(const QByteArray &request, const QString &peer);
    void animate(int tick);
    // An event of a connection, in the frame log.
    void note(const QString &peer, const QString &event, const QByteArray &frame = {}) const
    {
        log(peer, event, frame);
    }
    const PlcLine &line() const { return line_; }

private:
    void log(const QString &peer, const QString &event, const QByteArray &frame = {}) const;

    PlcLine line_;
    FaultInjector faults_;
    int delayMs_;
    int lineRate_;
    bool log_;
};

} // namespace dvpsim
