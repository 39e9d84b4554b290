// Exchanges over a link: a request sent, its reply picked out of what comes
// back, the rest thrown away counted. What the line adds to the traffic is
// learned here: an adapter that echoes every request, a repeater that sends
// replies twice.
#pragma once

#include "tools/host/link/link.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <deque>

namespace dvphost {

class LineExchange {
public:
    // stripEcho: look for the echo of each request (Modbus ASCII frames
    // only); logPeer: how the frame log names the other end, empty for no
    // log.
    LineExchange(Link &link, bool stripEcho, QString logPeer);

    // Throws away what came after the last reply, which belongs to no
    // request, then sends request; false when the link broke.
    bool send(const QByteArray &request);
    // The reply to request, ending at LF or at replyLength characters,
    // within waitMs of now; an echo of the request is dropped on the way,
    // and so is a copy of an earlier reply (to another request) that a
    // reply follows. What came, possibly incomplete or empty.
    QByteArray receive(const QByteArray &request, int replyLength, int waitMs);
    // A write of one point is answered with its own request, byte for
    // byte: before the first of them on a line not yet known to echo or
    // not, one read of the same point finds out.
    void learnEchoFor(const QByteArray &request, int waitMs);
    // Throws away what arrives until the line has been quiet for quietMs
    // and leastMs have passed, returning after limitMs at the latest.
    Discarded settle(int quietMs, int leastMs, int limitMs);
    // On a line that repeats replies: throws away the last reply's copy,
    // returning once it has come, or once the line has been quiet for
    // quietMs, after limitMs at the latest.
    Discarded dropCopy(int quietMs, int limitMs);

    // A copy of a reply came after it: every reply is to be followed by a
    // short quiet time before the next request.
    bool repeats() const { return repeats_; }
    // The quiet time after a reply in which its copy would begin.
    static constexpr int kCopyGapMs = 30;

private:
    enum class Echo { Unknown, Echoes, Plain };
    struct Answered {
        QByteArray reply;
        qint64 atMs = 0; // when it came, on clock_
    };

    // The next frame of pending_ and the link: up to LF or length
    // characters, or what came by the deadline; with firstByteMs >= 0,
    // empty when no byte came within firstByteMs.
    QByteArray nextFrame(int length, const QDeadlineTimer &deadline, int firstByteMs = -1);
    QByteArray takeEcho(const QByteArray &request, QByteArray frame, int scan,
                        const QDeadlineTimer &deadline);
    QByteArray skipCopies(QByteArray frame, int replyLength, int scan,
                          const QDeadlineTimer &deadline);
    // A reply came just now that frame may be a copy of.
    bool isRecentReply(const QByteArray &frame) const;
    void log(const QString &event, const QByteArray &frame = {}) const;
    void logDiscarded(const Discarded &discarded) const;

    // The settle's loop; with until, it ends once until has come whole.
    Discarded discardUntilQuiet(int quietMs, int leastMs, int limitMs, const QByteArray &until);

    Link &link_;
    bool stripEcho_;
    QString logPeer_;
    Echo echo_ = Echo::Unknown;
    bool repeats_ = false;
    int plainLooks_ = 0; // looks behind a repeated reply that found no copy
    QByteArray pending_; // received, not yet taken
    QElapsedTimer clock_;
    std::deque<Answered> recent_; // the last replies, newest last
};

} // namespace dvphost
