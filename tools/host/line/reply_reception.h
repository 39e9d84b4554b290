// One reply's reception, as a machine fed bytes and time: the echo of the
// request is dropped on the way, and a copy of an earlier reply is told from
// the reply by what follows it. It reads no clock and touches no link: the
// caller feeds it what arrived and asks it how long to read on.
#pragma once

#include "tools/host/line/line_learning.h"
#include "tools/host/line/line_step.h"

#include <QList>
#include <QString>

namespace dvphost {

// Something the reception saw, for the frame log.
struct LineNote {
    QString event; // "echo", "copy"
    QByteArray frame;
};

class ReplyReception {
public:
    // The reply to request, ending at LF or at replyLength characters, within
    // waitMs of nowMs; pending: bytes that arrived before and are not taken
    // yet. stripEcho: look for the request's echo (Modbus ASCII only).
    ReplyReception(const QByteArray &request, int replyLength, int waitMs, bool stripEcho,
                   QByteArray pending, qint64 nowMs, LineLearning &learning);

    void feed(const QByteArray &bytes, qint64 nowMs);
    LineStep next(qint64 nowMs);
    // Nothing more can come: what arrived is all there is.
    void linkLost() { lost_ = true; }

    // Once done: what came, possibly incomplete or empty.
    const QByteArray &reply() const { return reply_; }
    // Once done: what arrived after the reply.
    QByteArray takeLeftover() { return std::exchange(pending_, QByteArray()); }
    const QList<LineNote> &notes() const { return notes_; }

private:
    enum class Phase { Reply, AfterEcho, BehindCopy, Done };

    // The next frame of pending_, up to LF or scan_ characters, or what came
    // by the wait's end; empty: wait on.
    bool takeFrame(qint64 nowMs, QByteArray &frame);
    qint64 waitEndMs() const;
    void onFirstFrame(QByteArray frame, qint64 nowMs);
    void consider(QByteArray frame, qint64 nowMs);
    void onBehindCopy(QByteArray frame, qint64 nowMs);
    void finish(QByteArray frame, qint64 nowMs);

    const QByteArray request_;
    const int replyLength_;
    const qint64 deadlineMs_;
    const bool stripEcho_;
    LineLearning &learning_;
    int scan_ = 0;
    Phase phase_ = Phase::Reply;
    QByteArray pending_;
    QByteArray candidate_;       // BehindCopy: the frame that may be a copy
    qint64 firstByteEndMs_ = -1; // BehindCopy: by when a reply must begin to follow it
    bool lost_ = false;
    QByteArray reply_;
    QList<LineNote> notes_;
};

} // namespace dvphost
