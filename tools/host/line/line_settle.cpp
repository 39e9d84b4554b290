#include "tools/host/line/line_settle.h"

#include "tools/host/line/line_frames.h"

#include <utility>

namespace dvphost {

LineSettle::LineSettle(const QByteArray &pending, qint64 nowMs, const SettleWindow &window,
                       QByteArray untilBytes)
    : startMs_(nowMs), window_(window), untilBytes_(std::move(untilBytes)), tail_(pending)
{
    if (pending.contains('\n'))
        discarded_.lineEndMs = 0;
    discarded_.add(pending);
    collectFrames(pending, nowMs);
}

void LineSettle::collectFrames(const QByteArray &bytes, qint64 nowMs)
{
    for (const char c : bytes) {
        if (c == ':')
            frame_ = QByteArray(1, c);
        else if (!frame_.isEmpty())
            frame_.append(c);
        if (c == '\n' && !frame_.isEmpty())
            frames_.append({std::exchange(frame_, QByteArray()), nowMs});
        if (frame_.size() > kLongestFrame)
            frame_.clear();
    }
}

void LineSettle::feed(const QByteArray &bytes, qint64 nowMs)
{
    if (bytes.isEmpty())
        return;
    lastByteMs_ = nowMs - startMs_;
    if (discarded_.lineEndMs < 0 && bytes.contains('\n'))
        discarded_.lineEndMs = lastByteMs_;
    discarded_.add(bytes);
    collectFrames(bytes, nowMs);
    tail_ = (tail_ + bytes).right(2 * untilBytes_.size());
}

LineStep LineSettle::next(qint64 nowMs) const
{
    if (lost_ || (!untilBytes_.isEmpty() && tail_.contains(untilBytes_)))
        return LineStep::finished();
    const qint64 sinceStart = nowMs - startMs_;
    const qint64 wait =
        qMin(window_.limitMs - sinceStart,
             qMax(window_.leastMs - sinceStart, window_.quietMs - (sinceStart - lastByteMs_)));
    if (wait <= 0)
        return LineStep::finished();
    return LineStep::readUntil(nowMs + wait);
}

} // namespace dvphost
