// Stations taken off scan: once a job to a station is abandoned for want of
// a reply, its frames are answered at once as unanswered, and one frame per
// back-off interval goes out for real as a probe. Times are milliseconds of
// a monotonic clock the caller reads.
#pragma once

#include <QHash>
#include <QSet>

namespace dvphost {

struct OfflineSettings {
    int retryMs = 1000; // the first back-off; 0 keeps every station on scan
    int maxMs = 30000;  // the back-off doubles up to this
};

class OfflineStations {
public:
    explicit OfflineStations(const OfflineSettings &settings) : settings_(settings) {}

    // False for an offline station whose probe is not due: its frame is
    // answered without traffic. A due probe goes with the station's
    // smallest block (replyLength characters): one slow only on a large
    // block comes back on its fast ones; a larger one is sent after a few
    // passed over, where the smallest no longer comes.
    bool sends(int station, int replyLength, qint64 nowMs);
    // What a frame sent for real to station came to.
    void noteAnswered(int station);
    void noteUnanswered(int station, bool jobAbandoned, qint64 nowMs);

    // Each of stations that is off scan is probed at its next frame, its
    // back-off begun afresh (a link opened anew, or a station back on it:
    // an outage of the line says nothing of a station that answered on it).
    void probeNow(const QSet<int> &stations, qint64 nowMs);

    bool isOffline(int station) const { return backoff_.contains(station); }
    // An offline station's next probe; meaningless for one on scan.
    qint64 nextProbeMs(int station) const { return backoff_.value(station).nextProbeMs; }
    // The earliest probe of all; 0 with every station on scan.
    qint64 firstProbeMs() const;

private:
    struct Backoff {
        qint64 nextProbeMs = 0;
        int intervalMs = 0; // 0: begun afresh, the next wait is the first
        int passedOver = 0; // due frames not the smallest, since the probe fell due
    };

    OfflineSettings settings_;
    QHash<int, Backoff> backoff_;
    QHash<int, int> smallestReply_; // of every station's frames so far
};

} // namespace dvphost
