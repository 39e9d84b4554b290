// Where a reply ends in the characters received so far.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

namespace dvphost {

// Characters of the complete reply, or -1 while it is incomplete: a reply
// ends at LF, or once replyLength characters have arrived (replyLength <= 0:
// at LF only).
int ReplyEnd(const QByteArray &received, int replyLength);

// Reads until ReplyEnd finds the reply's end or timeoutMs has passed:
// readMore(received, waitMs) appends what arrives within waitMs, and is false
// once nothing more can come. The reply, or what came before it stopped.
template <typename ReadMore>
QByteArray ReceiveReply(int replyLength, int timeoutMs, ReadMore readMore)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray received;
    for (;;) {
        const int end = ReplyEnd(received, replyLength);
        if (end >= 0)
            return received.left(end);
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !readMore(received, int(left)))
            return received;
    }
}

} // namespace dvphost
