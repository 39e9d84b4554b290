// One connection to the line: cuts its bytes into frames and answers them
// one at a time, each reply its delay after the request's last character
// (or after the reply before it), in the order of the requests. An echo of
// a request goes back at once; a reply's copy follows on a timer of its own.
// It takes bytes from the connection only as it answers, so that a client
// sending faster than the line answers is held back instead of piling up
// requests in memory.
#pragma once

#include "tools/sim/frame_splitter.h"
#include "tools/sim/line_service.h"
#include "tools/sim/session_clock.h"

#include <QObject>

#include <functional>

namespace dvpsim {

// Replies a client has not taken yet beyond which it is given up on: a
// well-behaved client has one reply of at most a few hundred bytes on its way.
constexpr qint64 kMaxUnsentBytes = 64 * 1024;
// Request bytes taken from a connection and not answered yet, at most; the
// connection's own read buffer is to be held to this too.
constexpr qint64 kMaxPendingRequestBytes = 64 * 1024;

class ReplySession : public QObject {
public:
    // Up to `most` bytes that have arrived, none when nothing waits.
    using Source = std::function<QByteArray(qint64 most)>;
    // False: the client is gone, and nothing more is answered.
    using Sender = std::function<bool(const QByteArray &)>;

    // clock: when frames arrive and replies are due; it outlives the session.
    ReplySession(LineService &service, const QString &peer, Source take, Sender send,
                 SessionClock &clock, QObject *parent);

    // Bytes have arrived on the connection.
    void readable();
    const QString &peer() const { return peer_; }
    // Milliseconds since bytes last arrived, or since the session began.
    qint64 idleMs() const { return (clock_.nowNs() - lastBytesNs_) / 1000000; }

private:
    bool takeMore();
    void answerPending();
    void send(const QByteArray &frame);
    void sendReply(const Outgoing &outgoing);

    LineService &service_;
    QString peer_;
    Source take_;
    Sender send_;
    SessionClock &clock_;
    FrameSplitter splitter_;
    qint64 lastBytesNs_ = 0; // when bytes last arrived, or the session began
    qint64 lastReplyNs_ = 0; // when the last reply went out
    bool replying_ = false;
    bool turnPosted_ = false;
    bool closed_ = false;
};

} // namespace dvpsim
