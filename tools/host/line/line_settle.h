// Waiting for the line to fall quiet, as a machine fed bytes and time: what
// arrives is thrown away, counted, until the window ends.
#pragma once

#include "tools/host/line/line_step.h"
#include "tools/host/line/settle_windows.h"
#include "tools/host/link/link.h"

namespace dvphost {

class LineSettle {
public:
    // pending: bytes that arrived before, thrown away first. untilBytes: the
    // settle ends once these have come whole (a reply's copy); empty: never.
    LineSettle(const QByteArray &pending, qint64 nowMs, const SettleWindow &window,
               QByteArray untilBytes = QByteArray());

    void feed(const QByteArray &bytes, qint64 nowMs);
    LineStep next(qint64 nowMs) const;
    void linkLost() { lost_ = true; }

    // Its lineEndMs counts from the settle's start.
    const Discarded &discarded() const { return discarded_; }

private:
    const qint64 startMs_;
    const SettleWindow window_;
    const QByteArray untilBytes_;
    QByteArray tail_;       // the last bytes, to find untilBytes_ in
    qint64 lastByteMs_ = 0; // from the start
    bool lost_ = false;
    Discarded discarded_;
};

} // namespace dvphost
