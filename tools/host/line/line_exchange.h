// Exchanges over a link: a request sent, its reply picked out of what comes
// back, the rest thrown away counted. What the line adds to the traffic is
// learned here: an adapter that echoes every request, a repeater that sends
// replies twice. The decisions are the machines' (ReplyReception,
// LineSettle); this drives them on the blocking link and the clock.
#pragma once

#include "tools/host/line/clock.h"
#include "tools/host/line/line_learning.h"
#include "tools/host/line/reply_attribution.h"
#include "tools/host/line/reply_wait.h"
#include "tools/host/line/settle_windows.h"
#include "tools/host/link/link.h"

#include <QStringList>

namespace dvphost {

class ReplyReception;

class LineExchange {
public:
    // rate: of the serial line behind the link, which no reply outruns;
    // stripEcho: look for the echo of each request (Modbus ASCII frames
    // only); logPeer: how the frame log names the other end, empty for no
    // log.
    LineExchange(Link &link, const Clock &clock, const LineRate &rate, bool stripEcho,
                 QString logPeer);

    // Throws away what came after the last reply, which belongs to no
    // request, then sends request; false when the link broke.
    bool send(const QByteArray &request);
    // The reply to request, ending at LF or at replyLength characters,
    // within waitMs of now; an echo of the request is dropped on the way,
    // and so is a copy of an earlier reply (to another request) that a
    // reply follows. What came, possibly incomplete or empty.
    // What came for the requests of earlier is passed over or held (see
    // ReceptionSetup).
    QByteArray receive(const QByteArray &request, int replyLength, int waitMs,
                       const EarlierRequests &earlier = {});
    // The frames the last receive passed over as answers to earlier requests.
    const QList<HeardFrame> &earlierAnswers() const { return earlierAnswers_; }
    // The last receive took an exception that may answer an earlier request.
    bool exceptionInDoubt() const { return exceptionInDoubt_; }
    // A write of one point is answered with its own request, byte for
    // byte: before the first of them on a line not yet known to echo or
    // not, one read of the same point finds out.
    void learnEchoFor(const QByteArray &request, int waitMs);
    // On a line whose echo is not known for sure, a write of one point
    // answered with its own request may have been answered by its echo
    // alone: reading the point back tells. True when it holds the value
    // written.
    bool echoUnsure() const { return learning_.echo == LineLearning::Echo::Unsure; }
    bool readBackConfirms(const QByteArray &write, int waitMs);
    // Throws away what arrives until the window ends.
    Discarded settle(const SettleWindow &window);
    // The whole frames the last settle threw away, each as its LF came.
    const QList<HeardFrame> &settledFrames() const { return settledFrames_; }
    // On a line that repeats replies: throws away the last reply's copy,
    // returning once it has come, or once the window ends.
    Discarded dropCopy(const SettleWindow &window);

    // A copy of a reply came after it: every reply is to be followed by a
    // short quiet time before the next request.
    bool repeats() const { return learning_.repeats; }
    // What the line has shown that the user should know, each said once:
    // another master on the line, replies faster than its rate.
    QStringList takeNotices();

private:
    template <typename Machine> void drive(Machine &machine);
    void log(const QString &event, const QByteArray &frame = {}) const;
    void logDiscarded(const Discarded &discarded) const;

    void noteAnotherMaster(bool seen);
    void noteRate(const ReplyReception &reception);

    Link &link_;
    const Clock &clock_;
    LineRate rate_;
    bool stripEcho_;
    QString logPeer_;
    LineLearning learning_;
    QByteArray pending_;  // received, not yet taken
    qint64 sentAtMs_ = 0; // of the last request
    bool rateProven_ = false;
    int tooEarlyInARow_ = 0; // receptions with only frames too early, since the rate was proven
    bool anotherMasterSeen_ = false;
    QStringList notices_; // not taken yet
    QList<HeardFrame> earlierAnswers_;
    bool exceptionInDoubt_ = false;
    QList<HeardFrame> settledFrames_;
    // In the last receive: anything at all, and anything thrown away.
    bool heardAnything_ = false;
    bool heardDamage_ = false;
};

} // namespace dvphost
