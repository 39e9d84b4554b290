#include "tools/host/line/reply_reception.h"

#include "tools/host/line/copy_look.h"
#include "tools/host/line/line_frames.h"

#include <algorithm>

namespace dvphost {

namespace {

// Looks behind replies equal to a recent one that waited and found no copy,
// on a line that has shown none: a station whose response swings would
// have every one of them wait.
constexpr int kPlainLooks = 3;
// Station, function with its high bit set, exception code.
constexpr int kExceptionBytes = 3;
constexpr int kExceptionBit = 0x80;

bool IsWholeFrame(const QByteArray &frame)
{
    return frame.endsWith('\n');
}

} // namespace

ReplyReception::ReplyReception(const ReceptionSetup &setup, qint64 nowMs, LineLearning &learning)
    : setup_(setup), deadlineMs_(nowMs + setup.waitMs),
      stripEcho_(setup.stripEcho && IsAsciiFrame(setup.request)),
      answer_(ShapeOfAnswer(setup.request)), learning_(learning)
{
}

void ReplyReception::feed(const QByteArray &bytes, qint64 nowMs)
{
    fed_ += bytes.size();
    partial_.append(bytes);
    cutFrames(nowMs);
}

void ReplyReception::cutFrames(qint64 nowMs)
{
    for (;;) {
        // Bytes before a frame's start belong to no frame: a transceiver
        // turning round, noise after a reply.
        if (partial_.isEmpty())
            return;
        const int start = int(partial_.indexOf(':'));
        if (start != 0) {
            const QByteArray stray = start < 0 ? partial_ : partial_.left(start);
            discarded_.add(stray);
            strays_.add(stray);
            partial_.remove(0, start < 0 ? partial_.size() : start);
            if (start < 0)
                return;
        }
        const int lineFeed = int(partial_.indexOf('\n'));
        const int restart = int(partial_.indexOf(':', 1));
        const int cutShortAt = restart > 0 ? restart : int(partial_.size());
        int end = -1;
        if (lineFeed >= 0 && lineFeed < cutShortAt && lineFeed < kLongestFrame)
            end = lineFeed + 1;
        else if (kLongestFrame <= cutShortAt)
            end = kLongestFrame;
        if (end > 0 && end <= partial_.size()) {
            frames_.append({partial_.left(end), nowMs, fed_ - (partial_.size() - end)});
            partial_.remove(0, end);
        } else if (restart > 0) {
            // Another frame began before this one ended: a clipped echo, a
            // reply cut short. What follows may be whole.
            notes_.append({QStringLiteral("cut short"), partial_.left(restart)});
            discarded_.add(partial_.left(restart));
            partial_.remove(0, restart);
        } else {
            return;
        }
    }
}

qint64 ReplyReception::waitEndMs() const
{
    if (partial_.isEmpty() && frames_.isEmpty() && firstByteEndMs_ >= 0)
        return qMin(deadlineMs_, firstByteEndMs_);
    return deadlineMs_;
}

bool ReplyReception::takeFrame(qint64 nowMs, Framed &framed)
{
    if (!frames_.isEmpty()) {
        framed = frames_.takeFirst();
        return true;
    }
    if (!lost_ && nowMs < waitEndMs())
        return false;
    if (partial_.isEmpty() && !early_.isEmpty() && phase_ != Phase::BehindCopy) {
        outranTheRate_ = true;
        framed = {std::exchange(early_, QByteArray()), nowMs, fed_};
        return true;
    }
    framed = {std::exchange(partial_, QByteArray()), nowMs, fed_};
    return true;
}

qint64 ReplyReception::earliestEndMs(const QByteArray &frame) const
{
    if (setup_.rate.baud <= 0)
        return 0;
    // The clock counts whole milliseconds: a frame read at the millisecond
    // it became possible may show one less.
    const int characters = int(setup_.request.size() + frame.size());
    return setup_.sentAtMs + WireTimeMs(characters, setup_.rate) - 1;
}

bool ReplyReception::passOver(const Framed &framed)
{
    const QByteArray &frame = framed.frame;
    if (!frame.endsWith('\n') || frame == setup_.request)
        return false;
    QString why;
    const ReplyShape shape = ShapeOfReply(frame);
    if (LooksLikeRequest(frame)) {
        sawAnotherMaster_ = true;
        why = QStringLiteral("another master's request");
        // Its answer comes next on the line, before any other.
        otherMastersAnswer_ = ShapeOfAnswer(frame);
    } else if (otherMastersAnswer_.isValid() && shape == otherMastersAnswer_) {
        why = QStringLiteral("another master's reply");
        otherMastersAnswer_ = ReplyShape();
    } else if (setup_.earlier.shapes.contains(shape)) {
        why = QStringLiteral("answers an earlier request");
        earlierAnswers_.append({frame, framed.atMs});
    } else if (isLateCopy(framed)) {
        why = QStringLiteral("copy of an earlier reply, later than a reply comes");
        earlierAnswers_.append({frame, framed.atMs});
    } else if (shape.isValid() && answer_.isValid() && shape != answer_
               && learning_.isRecentAnswer(frame, framed.atMs)) {
        // Another request's reply again, which cannot answer this one: a
        // copy, whatever follows it.
        why = QStringLiteral("copy");
        learning_.repeats = true;
    } else if (framed.atMs < earliestEndMs(frame)) {
        why = QStringLiteral("too early for a reply");
        sawTooEarly_ = true;
        if (!setup_.rateProven)
            early_ = frame;
    } else {
        return false;
    }
    notes_.append({why, frame});
    discarded_.add(frame);
    return true;
}

int ReplyReception::lineCharactersAhead() const
{
    const bool echoes = stripEcho_ && learning_.echo == LineLearning::Echo::Echoes;
    return int(setup_.request.size()) * (echoes ? 2 : 1);
}

bool ReplyReception::isLateCopy(const Framed &framed) const
{
    // The same reply twice is no proof: blocks of equal memory are answered
    // alike. A reply comes at the pace the stations have shown, though; the
    // same frame later than that is the earlier one's, come again.
    if (!setup_.earlier.repliesAlike.contains(framed.frame))
        return false;
    // Whatever came before it held the line too: an echo, another's copy.
    const int characters = int(setup_.request.size() + framed.carried);
    const qint64 dueByMs =
        ReplyDueByMs(setup_.sentAtMs, characters, setup_.rate, learning_.slowestResponseUs);
    return dueByMs >= 0 && framed.atMs > dueByMs;
}

bool ReplyReception::mayAnswerEarlier(const QByteArray &frame) const
{
    const QByteArray message = MessageOf(frame);
    if (message.size() != kExceptionBytes || !(quint8(message.at(1)) & kExceptionBit))
        return false;
    const int station = quint8(message.at(0));
    const int function = quint8(message.at(1)) & ~kExceptionBit;
    if (otherMastersAnswer_.station == station && otherMastersAnswer_.function == function)
        return true;
    for (const ExceptionSource &source : setup_.earlier.exceptionSources) {
        if (source.station == station && source.function == function
            && (source.exception.isEmpty() || source.exception == frame))
            return true;
    }
    return false;
}

bool ReplyReception::hold(const Framed &framed)
{
    const bool awaitingReply = phase_ == Phase::Reply || phase_ == Phase::AfterEcho;
    if (!awaitingReply || !IsWholeFrame(framed.frame) || !mayAnswerEarlier(framed.frame))
        return false;
    if (!held_.isEmpty()) {
        notes_.append({QStringLiteral("may answer an earlier request"), held_});
        discarded_.add(held_);
    }
    held_ = framed.frame;
    // Another master's answer has come, if this was it.
    otherMastersAnswer_ = ReplyShape();
    return true;
}

LineStep ReplyReception::next(qint64 nowMs)
{
    Framed framed;
    while (phase_ != Phase::Done) {
        if (!takeFrame(nowMs, framed))
            return LineStep::readUntil(waitEndMs());
        if (passOver(framed) || hold(framed))
            continue;
        switch (phase_) {
        case Phase::Reply: onFirstFrame(std::move(framed), nowMs); break;
        case Phase::AfterEcho: consider(std::move(framed), nowMs); break;
        case Phase::BehindCopy: onBehindCopy(std::move(framed), nowMs); break;
        case Phase::Done: break;
        }
    }
    return LineStep::finished();
}

void ReplyReception::onFirstFrame(Framed framed, qint64 nowMs)
{
    if (stripEcho_) {
        // The reply of a write of one point equals its echo: only a line
        // known to echo has the first of them dropped.
        const bool itself = RepliedWithItself(setup_.request);
        if (framed.frame == setup_.request
            && !(itself && learning_.echo != LineLearning::Echo::Echoes)) {
            learning_.echo = LineLearning::Echo::Echoes;
            notes_.append({QStringLiteral("echo"), framed.frame});
            phase_ = Phase::AfterEcho;
            return;
        }
        // A reply to the request, not its echo, teaches that the line does
        // not echo; anything else (a damaged echo) teaches nothing.
        if (learning_.echo == LineLearning::Echo::Unknown && !itself
            && ShapeOfReply(framed.frame) == ShapeOfAnswer(setup_.request))
            learning_.echo = LineLearning::Echo::Plain;
    }
    consider(std::move(framed), nowMs);
}

void ReplyReception::consider(Framed framed, qint64 nowMs)
{
    const QByteArray &frame = framed.frame;
    if (!held_.isEmpty()) {
        const bool nothingElse = !IsWholeFrame(frame);
        notes_.append({nothingElse ? QStringLiteral("may answer an earlier request, taken: "
                                                    "nothing else came")
                                   : QStringLiteral("may answer an earlier request"),
                       held_});
        if (nothingElse) {
            discarded_.add(frame);
            exceptionInDoubt_ = true;
            finish(std::exchange(held_, QByteArray()), nowMs);
            return;
        }
        discarded_.add(std::exchange(held_, QByteArray()));
    }
    // A copy is told from the same answer by what follows it: the reply
    // (on a line known to repeat, one of another length is no reply to this
    // request at all: the reply is waited for). Before the line has shown a
    // copy, a frame equal to any reply of a request alike is looked behind,
    // and the look lasts until such a reply would have begun to arrive,
    // mostly past once the frame has come whole; a line whose looks kept
    // waiting for nothing is looked at a few times only.
    const bool repeated = learning_.isRecentReply(frame, nowMs)
        || (!learning_.repeats && setup_.earlier.repliesAlike.contains(frame));
    if (frame.isEmpty() || !repeated
        || (!learning_.repeats && learning_.plainLooks >= kPlainLooks)) {
        take(std::move(framed), nowMs);
        return;
    }
    qint64 lookEndMs = framed.atMs + kCopyFollowMs;
    if (!learning_.repeats) {
        lookEndMs = CopyLookEndMs({setup_.sentAtMs, lineCharactersAhead(), setup_.rate,
                                   learning_.slowestResponseUs, framed.atMs});
        if (lookEndMs <= nowMs) {
            take(std::move(framed), nowMs);
            return;
        }
    }
    const bool waitOut = learning_.repeats && frame.size() != setup_.replyLength;
    firstByteEndMs_ = waitOut ? -1 : lookEndMs;
    candidate_ = std::move(framed);
    phase_ = Phase::BehindCopy;
}

void ReplyReception::onBehindCopy(Framed framed, qint64 nowMs)
{
    if (framed.frame.isEmpty()) {
        learning_.plainLooks += learning_.repeats ? 0 : 1;
        take(std::move(candidate_), nowMs);
        return;
    }
    notes_.append({QStringLiteral("copy"), candidate_.frame});
    learning_.repeats = true;
    consider(std::move(framed), nowMs);
}

void ReplyReception::take(Framed framed, qint64 nowMs)
{
    if (IsWholeFrame(framed.frame) && !outranTheRate_) {
        // Whatever came before it held the line too: an echo, another's copy.
        const int characters = int(setup_.request.size() + framed.carried);
        learning_.slowestResponseUs =
            std::max(learning_.slowestResponseUs,
                     ResponseUs(setup_.sentAtMs, framed.atMs, characters, setup_.rate));
    }
    finish(std::move(framed.frame), nowMs);
}

void ReplyReception::finish(QByteArray frame, qint64 nowMs)
{
    if (setup_.replyLength > 0 && frame.size() > setup_.replyLength) {
        excess_ = frame.mid(setup_.replyLength);
        frame.truncate(setup_.replyLength);
    }
    learning_.noteReply(frame, nowMs, ShapeOfReply(frame) == answer_);
    reply_ = std::move(frame);
    phase_ = Phase::Done;
}

QByteArray ReplyReception::takeLeftover()
{
    QByteArray rest = std::exchange(excess_, QByteArray());
    for (const Framed &framed : frames_)
        rest += framed.frame;
    frames_.clear();
    return rest + std::exchange(partial_, QByteArray());
}

} // namespace dvphost
