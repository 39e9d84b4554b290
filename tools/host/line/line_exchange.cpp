#include "tools/host/line/line_exchange.h"

#include "tools/common/frame_log.h"
#include "tools/host/line/reply_end.h"

#include <QElapsedTimer>

#include <utility>

namespace dvphost {

namespace {

// No ASCII frame is longer; what runs on without LF is cut here.
constexpr int kLongestFrame = 1024;
// Replies kept to recognise a copy of one, at most.
constexpr size_t kRecentReplies = 64;
// A frame equal to a reply that came this recently may be its copy.
constexpr qint64 kCopyAgeMs = 100;
// How long a frame that may be a copy waits for a reply to follow it.
constexpr int kCopyFollowMs = 100;
// Replies equal to a recent one looked behind on a line that has shown no
// copies.
constexpr int kPlainLooks = 3;
constexpr int kWriteCoilFunction = 0x05;
constexpr int kReadCoilsFunction = 0x01;
// ":" station function byte-count data LRC CR LF
constexpr int kOnePointReplyLength = 13;

bool IsAscii(const QByteArray &frame)
{
    return frame.startsWith(':') && frame.endsWith("\r\n");
}

int FunctionOf(const QByteArray &request)
{
    bool ok = false;
    const int function = request.mid(3, 2).toInt(&ok, 16);
    return ok ? function : -1;
}

// Answered with itself: a write of one point.
bool RepliedWithItself(const QByteArray &request)
{
    return IsAscii(request) && FunctionOf(request) == kWriteCoilFunction;
}

// A read of the point that a write of one point is for.
QByteArray ReadOfSamePoint(const QByteArray &write)
{
    const QByteArray message = QByteArray::fromHex(write.mid(1, 8)) + QByteArray::fromHex("0001");
    QByteArray probe = message;
    probe[1] = char(kReadCoilsFunction);
    int sum = 0;
    for (char byte : std::as_const(probe))
        sum += quint8(byte);
    probe.append(char((-sum) & 0xFF));
    return ':' + probe.toHex().toUpper() + "\r\n";
}

} // namespace

LineExchange::LineExchange(Link &link, bool stripEcho, QString logPeer)
    : link_(link), stripEcho_(stripEcho), logPeer_(std::move(logPeer))
{
    clock_.start();
}

bool LineExchange::send(const QByteArray &request)
{
    Discarded stale;
    stale.add(pending_);
    pending_.clear();
    link_.dropArrived(stale);
    logDiscarded(stale);
    // The last reply again, after it: a line that repeats replies, whose
    // copies the next reply must not be taken for.
    if (!stale.isEmpty() && !recent_.empty()
        && stale.head.startsWith(recent_.back().reply.left(Discarded::kKeptBytes)))
        repeats_ = true;
    const bool sent = link_.write(request);
    log(sent ? QStringLiteral("->") : QStringLiteral("-> (not sent)"), request);
    return sent;
}

QByteArray LineExchange::nextFrame(int length, const QDeadlineTimer &deadline, int firstByteMs)
{
    const int cut = length > 0 ? length : kLongestFrame;
    const QDeadlineTimer firstByte(firstByteMs < 0 ? deadline : QDeadlineTimer(firstByteMs));
    for (;;) {
        const int end = ReplyEnd(pending_, cut);
        if (end >= 0) {
            const QByteArray frame = pending_.left(end);
            pending_.remove(0, end);
            return frame;
        }
        const qint64 left = pending_.isEmpty()
            ? qMin(deadline.remainingTime(), firstByte.remainingTime())
            : deadline.remainingTime();
        if (left <= 0 || (!link_.readSome(pending_, int(left)) && !link_.lossReason().isEmpty()))
            return std::exchange(pending_, QByteArray());
    }
}

QByteArray LineExchange::takeEcho(const QByteArray &request, QByteArray frame, int scan,
                                  const QDeadlineTimer &deadline)
{
    const bool itself = RepliedWithItself(request);
    if (frame != request || (itself && echo_ != Echo::Echoes)) {
        // A reply that differs from its request teaches that the line
        // does not echo.
        if (echo_ == Echo::Unknown && !itself && IsAscii(frame))
            echo_ = Echo::Plain;
        return frame;
    }
    echo_ = Echo::Echoes;
    log(QStringLiteral("echo"), frame);
    return nextFrame(scan, deadline);
}

bool LineExchange::isRecentReply(const QByteArray &frame) const
{
    for (const Answered &answered : recent_) {
        if (answered.reply == frame && clock_.elapsed() - answered.atMs <= kCopyAgeMs)
            return true;
    }
    return false;
}

QByteArray LineExchange::skipCopies(QByteArray frame, int replyLength, int scan,
                                    const QDeadlineTimer &deadline)
{
    while (!frame.isEmpty() && isRecentReply(frame)) {
        // A copy is told from the same answer by what follows it: the reply,
        // soon (on a line known to repeat, one of another length is no reply
        // to this request at all: the reply is waited for). A copy of this
        // request's own earlier reply would leave this reply to cross into
        // the next request. Looking costs a wait whenever requests are
        // answered alike (a PLC's blank memory): a line that has shown no
        // copies is looked at a few times only.
        if (!repeats_ && plainLooks_ >= kPlainLooks)
            break;
        const bool waitOut = repeats_ && frame.size() != replyLength;
        QByteArray next = nextFrame(scan, deadline, waitOut ? -1 : kCopyFollowMs);
        if (next.isEmpty()) {
            plainLooks_ += repeats_ ? 0 : 1;
            break;
        }
        log(QStringLiteral("copy"), frame);
        repeats_ = true;
        frame = std::move(next);
    }
    return frame;
}

QByteArray LineExchange::receive(const QByteArray &request, int replyLength, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    // Wide enough to take an echo or a copy whole, which the reply's
    // length would cut; the variant's frames have no LF to end them.
    int scan = replyLength;
    if (IsAscii(request) && replyLength > 0) {
        if (stripEcho_)
            scan = qMax(scan, int(request.size()));
        for (const Answered &answered : recent_)
            scan = qMax(scan, int(answered.reply.size()));
    }
    QByteArray frame = nextFrame(scan, deadline);
    if (stripEcho_ && IsAscii(request))
        frame = takeEcho(request, std::move(frame), scan, deadline);
    frame = skipCopies(std::move(frame), replyLength, scan, deadline);
    if (replyLength > 0 && frame.size() > replyLength) {
        pending_.prepend(frame.mid(replyLength));
        frame.truncate(replyLength);
    }
    log(frame.isEmpty() ? QStringLiteral("no reply") : QStringLiteral("<-"), frame);
    const qint64 now = clock_.elapsed();
    while (!recent_.empty()
           && (recent_.size() >= kRecentReplies || now - recent_.front().atMs > kCopyAgeMs))
        recent_.pop_front();
    if (!frame.isEmpty())
        recent_.push_back({frame, now});
    return frame;
}

void LineExchange::learnEchoFor(const QByteArray &request, int waitMs)
{
    if (!stripEcho_ || echo_ != Echo::Unknown || !RepliedWithItself(request))
        return;
    const QByteArray probe = ReadOfSamePoint(request);
    if (!send(probe))
        return;
    receive(probe, kOnePointReplyLength, waitMs);
    // An echoing adapter echoes whether the PLC answers or not: silence
    // says the line is plain too.
    if (echo_ == Echo::Unknown && link_.lossReason().isEmpty())
        echo_ = Echo::Plain;
}

Discarded LineExchange::settle(int quietMs, int leastMs, int limitMs)
{
    return discardUntilQuiet(quietMs, leastMs, limitMs, QByteArray());
}

Discarded LineExchange::dropCopy(int quietMs, int limitMs)
{
    return discardUntilQuiet(quietMs, 0, limitMs,
                             recent_.empty() ? QByteArray() : recent_.back().reply);
}

Discarded LineExchange::discardUntilQuiet(int quietMs, int leastMs, int limitMs,
                                          const QByteArray &until)
{
    QElapsedTimer clock;
    clock.start();
    Discarded discarded;
    if (pending_.contains('\n'))
        discarded.lineEndMs = 0;
    discarded.add(pending_);
    QByteArray tail = std::exchange(pending_, QByteArray()); // the last bytes, for until
    qint64 lastByteMs = 0;
    QByteArray chunk;
    while (link_.lossReason().isEmpty() && !(!until.isEmpty() && tail.contains(until))) {
        const qint64 now = clock.elapsed();
        const qint64 wait = qMin(limitMs - now, qMax(leastMs - now, quietMs - (now - lastByteMs)));
        if (wait <= 0)
            break;
        if (!link_.readSome(chunk, int(wait)))
            continue;
        lastByteMs = clock.elapsed();
        if (discarded.lineEndMs < 0 && chunk.contains('\n'))
            discarded.lineEndMs = lastByteMs;
        discarded.add(chunk);
        tail = (tail + chunk).right(2 * until.size());
        chunk.clear();
    }
    logDiscarded(discarded);
    return discarded;
}

void LineExchange::log(const QString &event, const QByteArray &frame) const
{
    if (!logPeer_.isEmpty())
        dvptools::LogFrame(logPeer_, event, frame);
}

void LineExchange::logDiscarded(const Discarded &discarded) const
{
    if (discarded.isEmpty())
        return;
    if (discarded.count <= discarded.head.size())
        log(QStringLiteral("discarded"), discarded.head);
    else
        log(QString("discarded %1 bytes, the first:").arg(discarded.count), discarded.head);
}

} // namespace dvphost
