#include "tools/host/line/line_exchange.h"

#include "tools/common/frame_log.h"
#include "tools/host/line/line_frames.h"
#include "tools/host/line/line_settle.h"
#include "tools/host/line/reply_reception.h"

#include <utility>

namespace dvphost {

namespace {

// ":" station function byte-count data LRC CR LF
constexpr int kOnePointReplyLength = 13;
// Receptions in a row with frames too early for a reply and no reply, on a
// line whose rate a reply once proved, before the rate is doubted.
constexpr int kTooEarlyToDoubt = 2;

} // namespace

LineExchange::LineExchange(Link &link, const Clock &clock, const LineRate &rate, bool stripEcho,
                           QString logPeer)
    : link_(link), clock_(clock), rate_(rate), stripEcho_(stripEcho), logPeer_(std::move(logPeer))
{
}

template <typename Machine> void LineExchange::drive(Machine &machine)
{
    if (!link_.lossReason().isEmpty())
        machine.linkLost();
    QByteArray chunk;
    for (;;) {
        const qint64 now = clock_.nowMs();
        const LineStep step = machine.next(now);
        if (step.done)
            return;
        chunk.clear();
        if (link_.readSome(chunk, int(step.untilMs - now)))
            machine.feed(chunk, clock_.nowMs());
        else if (!link_.lossReason().isEmpty())
            machine.linkLost();
    }
}

bool LineExchange::send(const QByteArray &request)
{
    Discarded stale;
    stale.add(pending_);
    pending_.clear();
    link_.dropArrived(stale);
    logDiscarded(stale);
    noteAnotherMaster(HoldsRequest(stale.head));
    // The last reply again, after it: a line that repeats replies, whose
    // copies the next reply must not be taken for.
    if (!stale.isEmpty() && !learning_.recent.empty()
        && stale.head.startsWith(learning_.recent.back().reply.left(Discarded::kKeptBytes)))
        learning_.repeats = true;
    sentAtMs_ = clock_.nowMs();
    const bool sent = link_.write(request);
    log(sent ? QStringLiteral("->") : QStringLiteral("-> (not sent)"), request);
    return sent;
}

QByteArray LineExchange::receive(const QByteArray &request, int replyLength, int waitMs,
                                 const EarlierRequests &earlier)
{
    ReceptionSetup setup;
    setup.request = request;
    setup.replyLength = replyLength;
    setup.waitMs = waitMs;
    setup.stripEcho = stripEcho_;
    setup.sentAtMs = sentAtMs_;
    setup.rate = rate_;
    setup.rateProven = rateProven_;
    setup.earlier = earlier;
    const qint64 now = clock_.nowMs();
    ReplyReception reception(setup, now, learning_);
    reception.feed(std::exchange(pending_, QByteArray()), now);
    drive(reception);
    pending_ = reception.takeLeftover();
    earlierAnswers_ = reception.earlierAnswers();
    exceptionInDoubt_ = reception.exceptionInDoubt();
    for (const LineNote &note : reception.notes())
        log(note.event, note.frame);
    logDiscarded(reception.strays());
    noteAnotherMaster(reception.sawAnotherMaster());
    noteRate(reception);
    const QByteArray &reply = reception.reply();
    heardDamage_ = !reception.discarded().isEmpty();
    heardAnything_ = !reply.isEmpty() || heardDamage_;
    log(reply.isEmpty() ? QStringLiteral("no reply") : QStringLiteral("<-"), reply);
    return reply;
}

void LineExchange::learnEchoFor(const QByteArray &request, int waitMs)
{
    if (!stripEcho_ || learning_.echo != LineLearning::Echo::Unknown || !RepliedWithItself(request))
        return;
    const QByteArray probe = ReadOfSamePoint(request);
    if (!send(probe))
        return;
    receive(probe, kOnePointReplyLength, waitMs);
    // An echoing adapter echoes whether the PLC answers or not: silence
    // says the line is plain too. Anything damaged on the way, or a frame
    // that was neither echo nor reply, leaves it unsure.
    if (learning_.echo == LineLearning::Echo::Echoes || !link_.lossReason().isEmpty())
        return;
    if (heardDamage_ || (learning_.echo == LineLearning::Echo::Unknown && heardAnything_))
        learning_.echo = LineLearning::Echo::Unsure;
    else if (learning_.echo == LineLearning::Echo::Unknown)
        learning_.echo = LineLearning::Echo::Plain;
}

bool LineExchange::readBackConfirms(const QByteArray &write, int waitMs)
{
    const QByteArray probe = ReadOfSamePoint(write);
    if (!send(probe))
        return false;
    // The write's own reply, behind its echo, may come yet.
    const QByteArray reply =
        receive(probe, kOnePointReplyLength, waitMs, {{ShapeOfReply(write)}, {}, {}});
    const bool confirmed = HoldsWrittenPoint(reply, write);
    log(confirmed ? QStringLiteral("write confirmed by reading it back")
                  : QStringLiteral("write not confirmed by reading it back"),
        write);
    return confirmed;
}

Discarded LineExchange::settle(const SettleWindow &window)
{
    LineSettle settle(std::exchange(pending_, QByteArray()), clock_.nowMs(), window);
    drive(settle);
    logDiscarded(settle.discarded());
    noteAnotherMaster(HoldsRequest(settle.discarded().head));
    settledFrames_ = settle.frames();
    return settle.discarded();
}

Discarded LineExchange::dropCopy(const SettleWindow &window)
{
    LineSettle settle(std::exchange(pending_, QByteArray()), clock_.nowMs(), window,
                      learning_.recent.empty() ? QByteArray() : learning_.recent.back().reply);
    drive(settle);
    logDiscarded(settle.discarded());
    return settle.discarded();
}

void LineExchange::noteAnotherMaster(bool seen)
{
    if (!seen || anotherMasterSeen_)
        return;
    anotherMasterSeen_ = true;
    notices_.append(QStringLiteral("another master on this line"));
}

void LineExchange::noteRate(const ReplyReception &reception)
{
    if (rate_.baud <= 0)
        return;
    if (reception.reply().isEmpty()) {
        // A reply in time proves the rate only until the line shows otherwise:
        // a virtual port that stalled once delivers its replies late, then at
        // once ever after. Try after try of frames too early, and nothing
        // else, has the next one taken at the end of its wait.
        if (rateProven_ && reception.sawTooEarly() && ++tooEarlyInARow_ >= kTooEarlyToDoubt)
            rateProven_ = false;
        return;
    }
    tooEarlyInARow_ = 0;
    if (!reception.outranTheRate()) {
        rateProven_ = true;
        return;
    }
    notices_.append(QString("replies come sooner than %1 baud carries them (a virtual serial "
                            "port?): they are no longer timed against it")
                        .arg(rate_.baud));
    rate_ = LineRate();
}

QStringList LineExchange::takeNotices()
{
    return std::exchange(notices_, QStringList());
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
