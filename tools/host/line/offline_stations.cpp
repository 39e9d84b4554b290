#include "tools/host/line/offline_stations.h"

#include <algorithm>

namespace dvphost {

namespace {

// Due frames of an offline station passed over for a smaller one, at most.
constexpr int kPassedOverAtMost = 8;

} // namespace

bool OfflineStations::sends(int station, int replyLength, qint64 nowMs)
{
    const auto smallest = smallestReply_.find(station);
    if (smallest == smallestReply_.end() || replyLength < *smallest)
        smallestReply_[station] = replyLength;
    const auto found = backoff_.find(station);
    if (found == backoff_.end())
        return true;
    if (nowMs < found->nextProbeMs)
        return false;
    if (replyLength > smallestReply_.value(station) && found->passedOver < kPassedOverAtMost) {
        ++found->passedOver;
        return false;
    }
    found->passedOver = 0;
    return true;
}

qint64 OfflineStations::firstProbeMs() const
{
    qint64 first = 0;
    for (const Backoff &backoff : backoff_) {
        if (first == 0 || backoff.nextProbeMs < first)
            first = backoff.nextProbeMs;
    }
    return first;
}

void OfflineStations::probeNow(const QSet<int> &stations, qint64 nowMs)
{
    for (auto backoff = backoff_.begin(); backoff != backoff_.end(); ++backoff) {
        if (!stations.contains(backoff.key()))
            continue;
        backoff->nextProbeMs = nowMs;
        backoff->intervalMs = 0;
    }
}

void OfflineStations::noteAnswered(int station)
{
    backoff_.remove(station);
}

void OfflineStations::noteUnanswered(int station, bool jobAbandoned, qint64 nowMs)
{
    const auto found = backoff_.find(station);
    if (found != backoff_.end()) {
        // A probe that went unanswered.
        found->intervalMs = found->intervalMs == 0
            ? settings_.retryMs
            : int(std::min<qint64>(2 * qint64(found->intervalMs), settings_.maxMs));
        found->nextProbeMs = nowMs + found->intervalMs;
        return;
    }
    if (!jobAbandoned || settings_.retryMs <= 0)
        return;
    Backoff &taken = backoff_[station];
    taken.intervalMs = settings_.retryMs;
    taken.nextProbeMs = nowMs + taken.intervalMs;
}

} // namespace dvphost
