// One reply's reception, as a machine fed bytes and time. Frames start at
// ':' and end at LF: what comes between frames, and a frame cut short by the
// start of another, is thrown away counted. The echo of the request is
// dropped on the way, a copy of an earlier reply is told from the reply by
// what follows it (see copy_look.h), and a frame that cannot answer the
// request (another master's request, or one complete before the request and
// its reply could have crossed the line) is passed over. An exception that
// may answer an earlier request is held while the request's own reply may
// still come. It reads no clock and touches no link: the caller feeds it
// what arrived and when, and asks it how long to read on.
#pragma once

#include "tools/host/line/line_learning.h"
#include "tools/host/line/line_step.h"
#include "tools/host/line/reply_attribution.h"
#include "tools/host/line/reply_wait.h"
#include "tools/host/link/link.h"

#include <QList>
#include <QString>

namespace dvphost {

// Something the reception saw, for the frame log.
struct LineNote {
    QString event; // "echo", "copy", "too early", ...
    QByteArray frame;
};

struct ReceptionSetup {
    QByteArray request;
    int replyLength = 0;    // characters; <= 0: the reply ends at LF only
    int waitMs = 0;         // for the complete reply, from the reception's start
    bool stripEcho = false; // look for the request's echo (Modbus ASCII only)
    // No frame answers the request before it and the frame itself have
    // crossed the line at its rate, from the send (rate.baud 0: unknown).
    qint64 sentAtMs = 0;
    LineRate rate;
    // A reply has come in time on this line: the rate holds. Until then a
    // frame too early is still taken if nothing else comes (a virtual
    // serial port's replies keep no rate).
    bool rateProven = false;
    // The requests before: a frame that fits the answer of one that may
    // still come is passed over, an exception one of them may have is held
    // while the reply may come (see ReplyAttribution::exceptionSources), and
    // a frame equal to a reply one of them had, whole later than the
    // request's own reply comes at the stations' pace, is that reply's copy.
    EarlierRequests earlier;
};

class ReplyReception {
public:
    ReplyReception(const ReceptionSetup &setup, qint64 nowMs, LineLearning &learning);

    void feed(const QByteArray &bytes, qint64 nowMs);
    LineStep next(qint64 nowMs);
    // Nothing more can come: what arrived is all there is.
    void linkLost() { lost_ = true; }

    // Once done: what came, possibly incomplete or empty.
    const QByteArray &reply() const { return reply_; }
    // Once done: what arrived after the reply.
    QByteArray takeLeftover();
    const QList<LineNote> &notes() const { return notes_; }
    // Bytes not taken: outside frames, or frames passed over or cut short.
    const Discarded &discarded() const { return discarded_; }
    // Of them, those outside frames (the frames are in the notes).
    const Discarded &strays() const { return strays_; }
    // Frames passed over as answers to earlier requests.
    const QList<HeardFrame> &earlierAnswers() const { return earlierAnswers_; }
    // A request of another master came by.
    bool sawAnotherMaster() const { return sawAnotherMaster_; }
    // The reply taken came sooner than the line's rate allows.
    bool outranTheRate() const { return outranTheRate_; }
    // A frame was passed over as complete sooner than the line's rate allows.
    bool sawTooEarly() const { return sawTooEarly_; }
    // The reply taken is an exception that may answer an earlier request:
    // nothing else came in the wait.
    bool exceptionInDoubt() const { return exceptionInDoubt_; }

private:
    enum class Phase { Reply, AfterEcho, BehindCopy, Done };
    struct Framed {
        QByteArray frame;
        qint64 atMs = 0;    // when its end came
        qint64 carried = 0; // characters the line carried by then, since the request
    };

    void cutFrames(qint64 nowMs);
    // The next frame, or what came by the wait's end; false: wait on.
    bool takeFrame(qint64 nowMs, Framed &framed);
    qint64 waitEndMs() const;
    qint64 earliestEndMs(const QByteArray &frame) const;
    // A frame that cannot be the reply: passed over, said so in the log.
    bool passOver(const Framed &framed);
    // An exception that may answer an earlier request: held, in case the
    // reply comes.
    // What the line carries before a reply can begin: the request, and its
    // echo where the line echoes.
    int lineCharactersAhead() const;
    // An earlier request's reply again, later than this one's comes.
    bool isLateCopy(const Framed &framed) const;
    bool mayAnswerEarlier(const QByteArray &frame) const;
    bool hold(const Framed &framed);
    void onFirstFrame(Framed framed, qint64 nowMs);
    void consider(Framed framed, qint64 nowMs);
    void onBehindCopy(Framed framed, qint64 nowMs);
    // The frame is the reply: a whole one in time shows how soon the
    // station answers.
    void take(Framed framed, qint64 nowMs);
    void finish(QByteArray frame, qint64 nowMs);

    const ReceptionSetup setup_;
    const qint64 deadlineMs_;
    const bool stripEcho_;
    const ReplyShape answer_; // of the request
    LineLearning &learning_;
    Phase phase_ = Phase::Reply;
    QByteArray partial_;         // a frame begun, or nothing
    QList<Framed> frames_;       // complete, not yet taken
    Framed candidate_;           // BehindCopy: the frame that may be a copy
    qint64 firstByteEndMs_ = -1; // BehindCopy: by when a reply must begin to follow it
    bool lost_ = false;
    qint64 fed_ = 0; // characters fed so far
    QByteArray reply_;
    QByteArray excess_; // of the frame taken, past the reply's length
    QList<LineNote> notes_;
    Discarded discarded_;
    Discarded strays_;
    QList<HeardFrame> earlierAnswers_;
    bool sawAnotherMaster_ = false;
    ReplyShape otherMastersAnswer_; // awaited: its request came by
    QByteArray early_;              // the last frame too early for a reply
    bool outranTheRate_ = false;
    bool sawTooEarly_ = false;
    QByteArray held_; // an exception that may answer an earlier request
    bool exceptionInDoubt_ = false;
};

} // namespace dvphost
