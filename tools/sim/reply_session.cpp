#include "tools/sim/reply_session.h"

namespace dvpsim {

namespace {

// A frame left unfinished longer than this is dropped: the sender has given
// up on it. Modbus ASCII allows up to a second between characters.
constexpr qint64 kStalePartialNs = 1000 * 1000000LL;
// Replies one session sends in a row before the other connections get a turn.
constexpr int kRepliesPerTurn = 4;

} // namespace

ReplySession::ReplySession(LineService &service, const QString &peer, Source take, Sender send,
                           SessionClock &clock, QObject *parent)
    : QObject(parent), service_(service), peer_(peer), take_(std::move(take)),
      send_(std::move(send)), clock_(clock), lastBytesNs_(clock.nowNs())
{
}

void ReplySession::readable()
{
    const qint64 now = clock_.nowNs();
    if (splitter_.hasPartial() && now - lastBytesNs_ > kStalePartialNs)
        splitter_.drop();
    lastBytesNs_ = now;
    answerPending();
}

bool ReplySession::takeMore()
{
    qint64 room = kMaxPendingRequestBytes - splitter_.size();
    if (room <= 0) {
        // So many bytes without one frame the splitter takes are noise.
        splitter_.drop();
        room = kMaxPendingRequestBytes;
    }
    const QByteArray bytes = take_(room);
    if (bytes.isEmpty())
        return false;
    splitter_.append(bytes);
    return true;
}

void ReplySession::send(const QByteArray &frame)
{
    if (!closed_)
        closed_ = !send_(frame);
}

void ReplySession::sendReply(const Outgoing &outgoing)
{
    send(outgoing.reply);
    lastReplyNs_ = clock_.nowNs();
    if (outgoing.copyAfterMs < 0)
        return;
    // The copy takes its own time: the next request may be answered before it.
    clock_.callAt(lastReplyNs_ + qint64(outgoing.copyAfterMs) * 1000000, this,
                  [this, copy = outgoing.reply] {
                      service_.note(peer_, QStringLiteral("-> (copy)"), copy);
                      send(copy);
                  });
}

void ReplySession::answerPending()
{
    int replies = 0;
    while (!replying_ && !closed_ && !turnPosted_) {
        if (replies == kRepliesPerTurn) {
            // A client that keeps sending waits behind the others.
            turnPosted_ = true;
            clock_.callAt(clock_.nowNs(), this, [this] {
                turnPosted_ = false;
                answerPending();
            });
            return;
        }
        const QByteArray request = splitter_.takeFrame();
        if (request.isEmpty()) {
            if (!takeMore())
                return;
            continue;
        }
        const Outgoing outgoing = service_.respond(request, peer_);
        if (!outgoing.echo.isEmpty())
            send(outgoing.echo);
        if (outgoing.reply.isEmpty())
            continue;
        ++replies;
        // On a line the request ends before its reply starts, and a request
        // held back here could not start before the reply ahead of it ended.
        const qint64 dueNs = qMax(lastBytesNs_, lastReplyNs_) + outgoing.delayUs * 1000;
        if (outgoing.delayUs == 0 || dueNs <= clock_.nowNs()) {
            sendReply(outgoing);
            continue;
        }
        replying_ = true;
        clock_.callAt(dueNs, this, [this, outgoing] {
            sendReply(outgoing);
            replying_ = false;
            answerPending();
        });
    }
}

} // namespace dvpsim
