#include "tools/host/line/line_learning.h"

namespace dvphost {

namespace {

// Replies kept to recognise a copy of one, at most.
constexpr size_t kRecentReplies = 64;

} // namespace

bool LineLearning::isRecentReply(const QByteArray &frame, qint64 nowMs) const
{
    for (const Answered &answered : recent) {
        if (answered.reply == frame && nowMs - answered.atMs <= kCopyAgeMs)
            return true;
    }
    return false;
}

bool LineLearning::isRecentAnswer(const QByteArray &frame, qint64 nowMs) const
{
    for (const Answered &answered : recent) {
        if (answered.fitsItsRequest && answered.reply == frame
            && nowMs - answered.atMs <= kCopyAgeMs)
            return true;
    }
    return false;
}

void LineLearning::noteReply(const QByteArray &reply, qint64 nowMs, bool fitsItsRequest)
{
    while (!recent.empty()
           && (recent.size() >= kRecentReplies || nowMs - recent.front().atMs > kCopyAgeMs))
        recent.pop_front();
    if (!reply.isEmpty())
        recent.push_back({reply, nowMs, fitsItsRequest});
}

} // namespace dvphost
