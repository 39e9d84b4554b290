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
#pragma once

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

// A frame and when its end came.
struct HeardFrame {
    QByteArray frame;
    qint64 atMs = 0;
};

// An answer to an earlier request: whose, how long after its send, and
// whether that request had gone unanswered (its station is late).
struct EarlierAnswer {
    int station = -1;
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
    // The request in flight was answered with reply, as it came.
    void noteAnswered(const QByteArray &reply);
    // A frame that answers an earlier request came: the line's lateness is
    // at least its age.
    EarlierAnswer noteEarlierAnswer(const HeardFrame &heard);
    // How late answers to earlier requests have come on this line.
    qint64 lateSeenMs() const { return lateSeenMs_; }

private:
    struct Sent {
        ReplyShape shape;
        qint64 sentAtMs = 0;
        bool answered = false;
        QByteArray reply; // as it came, whose copy is itself
    };

    // Of the requests before the one about to be sent (all of sent_).
    QList<ReplyShape> liveShapes(qint64 nowMs, size_t before) const;

    int longestWaitMs_;
    qint64 lateSeenMs_ = 0;
    std::deque<Sent> sent_; // oldest first; the last is in flight
};

} // namespace dvphost
