// Waiting for the line to fall quiet, as a machine fed bytes and time: what
// arrives is thrown away, counted, until the window ends.
#pragma once

#include "tools/host/line/line_step.h"
#include "tools/host/line/reply_attribution.h"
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
    // The frames from ':' to LF among what was thrown away, each with the
    // time its LF came: what they carry tells whose late answers they are.
    const QList<HeardFrame> &frames() const { return frames_; }

private:
    const qint64 startMs_;
    const SettleWindow window_;
    const QByteArray untilBytes_;
    QByteArray tail_;       // the last bytes, to find untilBytes_ in
    qint64 lastByteMs_ = 0; // from the start
    bool lost_ = false;
    Discarded discarded_;
    QByteArray frame_; // since the last ':', while no LF has ended it
    QList<HeardFrame> frames_;

    void collectFrames(const QByteArray &bytes, qint64 nowMs);
};

} // namespace dvphost
