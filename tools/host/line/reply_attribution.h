// Which request a reply answers, told by what it carries. A read reply
// carries its station, its function and its byte count only, so reads that
// may still be answered on the line are sent with byte counts apart: a
// block gets spare elements around it within the PLC's memory, and its reply
// is cut back to what the driver asked for. A write's reply carries its
// address and its quantity or value. A frame that fits an earlier request
// whose answer may still come is never taken for the request in flight.
//
// An earlier request may still be answered when it is one of the last
// kAlwaysApart requests, when it went unanswered less than the longest wait
// ago, or when it was sent within twice the lateness the line has shown
// (frames that answered earlier requests, a copy's delay). Reads are tagged in
// Modbus ASCII only; a block that fills its area leaves no room and goes as
// asked.
//
// An exception reply carries its station and function only. One that an
// earlier request of that station and function, of another block or write,
// may still be answered with (it went unanswered less than the longest wait
// ago, or, on a line that repeats replies or has brought late answers, got
// this very exception, whose copy may come), or one after another master's
// request of that station and function, is not taken at once: the request's
// own reply is waited for within its wait, and passes the exception over. If
// none comes the exception is taken as a failed try, resent, neither ending
// the job at once nor taking the station off scan. Any other exception is
// taken at once, as the answer; an earlier try of the same request is that
// request.
#pragma once

#include "tools/host/line/request_block.h"

#include <QByteArray>
#include <QList>

#include <deque>

namespace dvphost {

// What ties a reply to its request. Invalid (station -1) for a frame that
// carries no such thing: an exception, a broken or unknown frame.
struct ReplyShape {
    int station = -1;
    int function = -1;
    int byteCount = -1; // a read's
    int address = -1;   // a write's
    int field = -1;     // a write's quantity or value

    bool isValid() const { return station >= 0; }
    bool operator==(const ReplyShape &other) const
    {
        return station == other.station && function == other.function
            && byteCount == other.byteCount && address == other.address && field == other.field;
    }
    bool operator!=(const ReplyShape &other) const { return !(*this == other); }
};

// The shape of the answer to a Modbus ASCII request.
ReplyShape ShapeOfAnswer(const QByteArray &request);
// The shape a whole frame with a good LRC carries as a reply.
ReplyShape ShapeOfReply(const QByteArray &frame);

// An earlier request that an exception reply may answer: its station and
// function, and the exception it was answered with, if any (then only a copy
// of it can come).
struct ExceptionSource {
    int station = -1;
    int function = -1;
    QByteArray exception; // empty: it went unanswered
    bool operator==(const ExceptionSource &other) const
    {
        return station == other.station && function == other.function
            && exception == other.exception;
    }
};

// What a reception is told of the requests before the one in flight.
struct EarlierRequests {
    QList<ReplyShape> shapes; // of the answers that may still come
    QList<ExceptionSource> exceptionSources;
    // The replies and exceptions that other blocks or writes were answered
    // with, of the shape of the answer in flight: one of them again may be
    // its copy.
    QList<QByteArray> repliesAlike;
};

// A frame and when its end came.
struct HeardFrame {
    QByteArray frame;
    qint64 atMs = 0;
};

// An answer to an earlier request: whose, of which block, how long after
// its send, and whether that request had gone unanswered (its station is
// late).
struct EarlierAnswer {
    int station = -1;
    RequestBlock block; // as the driver asked for it
    qint64 ageMs = 0;
    bool wasMissed = false;
};

// A request as it goes on the line, and how its reply becomes the driver's.
struct TaggedRequest {
    QByteArray request;
    int replyLength = 0;
    ReplyShape shape;
    // No earlier request that may still be answered has an answer of its
    // shape: nothing but its own reply fits it.
    bool apart = false;
    // There was room for spare elements, but every byte count it gives is
    // one an earlier request may still be answered with: not to be sent
    // yet (see nextFreeingMs), and not noted as sent.
    bool crowded = false;
    // Of a padded read's reply data: bytes ahead of those asked for, those
    // asked for, and the mask of the last (points beyond the block).
    bool padded = false;
    int askedLength = 0; // of the reply the driver asked for
    int skipBytes = 0;
    int keptBytes = 0;
    quint8 lastByteMask = 0xFF;
};

// The reply of a padded read cut back to the request the driver built, with
// what is wrong with it kept (a bad LRC, a wrong station), so that the
// driver judges it as it would the reply to its own request; a frame of
// another length passes as it came, and what is no whole frame is cut at
// the length the driver asked for, as the reception cuts it.
QByteArray UntagReply(const TaggedRequest &tagged, const QByteArray &reply);

class ReplyAttribution {
public:
    static constexpr int kAlwaysApart = 2;

    explicit ReplyAttribution(int longestWaitMs) : longestWaitMs_(longestWaitMs) {}

    // The request to send for the driver's, now in flight; with mayWait, a
    // crowded one is not, and is to be tagged again later.
    TaggedRequest tag(const QByteArray &request, int replyLength, qint64 nowMs,
                      bool mayWait = false);
    // When the first earlier request stops being one that may still be
    // answered; -1 for none.
    qint64 nextFreeingMs(qint64 nowMs) const;
    // Shapes of the requests before the one in flight that may still be
    // answered.
    QList<ReplyShape> earlierShapes(qint64 nowMs) const;
    // Requests before the one in flight, of other blocks or writes, that an
    // exception may answer: those unanswered that may still be, and, on a
    // line that repeats replies or has shown late answers, those answered
    // with an exception whose copy may still come.
    QList<ExceptionSource> exceptionSources(qint64 nowMs, bool lineRepeats) const;
    // All of it, for the reception of the reply in flight.
    EarlierRequests earlier(qint64 nowMs, bool lineRepeats) const;
    // The request in flight was answered with reply, as it came.
    void noteAnswered(const QByteArray &reply);
    // The request in flight got exception, whole, taken for its answer.
    void noteException(const QByteArray &exception);
    // A frame that answers an earlier request came: the line's lateness is
    // at least its age.
    EarlierAnswer noteEarlierAnswer(const HeardFrame &heard);
    // A frame that came after the wait of the request in flight, which may
    // be its own late answer as well as an earlier request's.
    EarlierAnswer noteLateAnswer(const HeardFrame &heard);
    // How late answers to earlier requests have come on this line.
    qint64 lateSeenMs() const { return lateSeenMs_; }

private:
    struct Sent {
        ReplyShape shape;
        RequestBlock block;
        qint64 sentAtMs = 0;
        bool answered = false;
        QByteArray reply;     // as it came, whose copy is itself
        QByteArray asked;     // the driver's request, before any tag
        QByteArray exception; // that it got, taken for its answer
    };

    // Of the requests before the one about to be sent (all of sent_).
    QList<ReplyShape> liveShapes(qint64 nowMs, size_t before) const;
    bool isLive(size_t index, size_t before, qint64 nowMs) const;
    // Drops the requests that can no longer be answered, but the latest.
    void forget(qint64 nowMs);
    // The answer heard is to one of the requests before the last `skipped`.
    EarlierAnswer noteAnswerOf(const HeardFrame &heard, size_t skipped);

    int longestWaitMs_;
    qint64 lateSeenMs_ = 0;
    std::deque<Sent> sent_; // oldest first; the last is in flight
};

} // namespace dvphost
