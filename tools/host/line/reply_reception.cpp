#include "tools/host/line/reply_reception.h"

#include "tools/host/line/line_frames.h"
#include "tools/host/line/reply_end.h"

namespace dvphost {

namespace {

// No ASCII frame is longer; what runs on without LF is cut here.
constexpr int kLongestFrame = 1024;
// How long a frame that may be a copy waits for a reply to follow it.
constexpr qint64 kCopyFollowMs = 100;
// Replies equal to a recent one looked behind on a line that has shown no
// copies.
constexpr int kPlainLooks = 3;

} // namespace

ReplyReception::ReplyReception(const QByteArray &request, int replyLength, int waitMs,
                               bool stripEcho, QByteArray pending, qint64 nowMs,
                               LineLearning &learning)
    : request_(request), replyLength_(replyLength), deadlineMs_(nowMs + waitMs),
      stripEcho_(stripEcho && IsAsciiFrame(request)), learning_(learning),
      pending_(std::move(pending))
{
    // Wide enough to take an echo or a copy whole, which the reply's length
    // would cut; the variant's frames have no LF to end them.
    scan_ = replyLength > 0 ? replyLength : kLongestFrame;
    if (IsAsciiFrame(request) && replyLength > 0) {
        if (stripEcho_)
            scan_ = qMax(scan_, int(request.size()));
        scan_ = qMax(scan_, learning.longestRecent());
    }
}

void ReplyReception::feed(const QByteArray &bytes, qint64)
{
    pending_.append(bytes);
}

qint64 ReplyReception::waitEndMs() const
{
    if (pending_.isEmpty() && firstByteEndMs_ >= 0)
        return qMin(deadlineMs_, firstByteEndMs_);
    return deadlineMs_;
}

bool ReplyReception::takeFrame(qint64 nowMs, QByteArray &frame)
{
    const int end = ReplyEnd(pending_, scan_);
    if (end >= 0) {
        frame = pending_.left(end);
        pending_.remove(0, end);
        return true;
    }
    if (!lost_ && nowMs < waitEndMs())
        return false;
    frame = std::exchange(pending_, QByteArray());
    return true;
}

LineStep ReplyReception::next(qint64 nowMs)
{
    QByteArray frame;
    while (phase_ != Phase::Done) {
        if (!takeFrame(nowMs, frame))
            return LineStep::readUntil(waitEndMs());
        switch (phase_) {
        case Phase::Reply: onFirstFrame(std::move(frame), nowMs); break;
        case Phase::AfterEcho: consider(std::move(frame), nowMs); break;
        case Phase::BehindCopy: onBehindCopy(std::move(frame), nowMs); break;
        case Phase::Done: break;
        }
    }
    return LineStep::finished();
}

void ReplyReception::onFirstFrame(QByteArray frame, qint64 nowMs)
{
    if (stripEcho_) {
        // The reply of a write of one point equals its echo: only a line
        // known to echo has the first of them dropped.
        const bool itself = RepliedWithItself(request_);
        if (frame == request_ && !(itself && learning_.echo != LineLearning::Echo::Echoes)) {
            learning_.echo = LineLearning::Echo::Echoes;
            notes_.append({QStringLiteral("echo"), frame});
            phase_ = Phase::AfterEcho;
            return;
        }
        // A reply that differs from its request teaches that the line does
        // not echo.
        if (learning_.echo == LineLearning::Echo::Unknown && !itself && IsAsciiFrame(frame))
            learning_.echo = LineLearning::Echo::Plain;
    }
    consider(std::move(frame), nowMs);
}

void ReplyReception::consider(QByteArray frame, qint64 nowMs)
{
    // A copy is told from the same answer by what follows it: the reply,
    // soon (on a line known to repeat, one of another length is no reply to
    // this request at all: the reply is waited for). Looking costs a wait
    // whenever requests are answered alike (a PLC's blank memory): a line
    // that has shown no copies is looked at a few times only.
    if (frame.isEmpty() || !learning_.isRecentReply(frame, nowMs)
        || (!learning_.repeats && learning_.plainLooks >= kPlainLooks)) {
        finish(std::move(frame), nowMs);
        return;
    }
    const bool waitOut = learning_.repeats && frame.size() != replyLength_;
    firstByteEndMs_ = waitOut ? -1 : nowMs + kCopyFollowMs;
    candidate_ = std::move(frame);
    phase_ = Phase::BehindCopy;
}

void ReplyReception::onBehindCopy(QByteArray frame, qint64 nowMs)
{
    if (frame.isEmpty()) {
        learning_.plainLooks += learning_.repeats ? 0 : 1;
        finish(std::move(candidate_), nowMs);
        return;
    }
    notes_.append({QStringLiteral("copy"), candidate_});
    learning_.repeats = true;
    consider(std::move(frame), nowMs);
}

void ReplyReception::finish(QByteArray frame, qint64 nowMs)
{
    if (replyLength_ > 0 && frame.size() > replyLength_) {
        pending_.prepend(frame.mid(replyLength_));
        frame.truncate(replyLength_);
    }
    learning_.noteReply(frame, nowMs);
    reply_ = std::move(frame);
    phase_ = Phase::Done;
}

} // namespace dvphost
