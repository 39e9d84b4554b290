#include "tools/sim/reply_session.h"

#include <QTimer>

namespace dvpsim {

namespace {

// A frame left unfinished this long is dropped: the sender has given up on it.
constexpr int kStalePartialMs = 500;

} // namespace

ReplySession::ReplySession(LineService &service, const QString &peer, Source take, Sender send,
                           QObject *parent)
    : QObject(parent), service_(service), peer_(peer), take_(std::move(take)),
      send_(std::move(send))
{
    sinceLastBytes_.start();
}

void ReplySession::readable()
{
    if (splitter_.hasPartial() && sinceLastBytes_.elapsed() > kStalePartialMs)
        splitter_.clear();
    sinceLastBytes_.restart();
    answerPending();
}

bool ReplySession::takeMore()
{
    qint64 room = kMaxPendingRequestBytes - splitter_.size();
    if (room <= 0) {
        // So many bytes without one frame the splitter takes are noise.
        splitter_.clear();
        room = kMaxPendingRequestBytes;
    }
    const QByteArray bytes = take_(room);
    if (bytes.isEmpty())
        return false;
    splitter_.append(bytes);
    return true;
}

void ReplySession::answerPending()
{
    while (!replying_ && !closed_) {
        const QByteArray request = splitter_.takeFrame();
        if (request.isEmpty()) {
            if (!takeMore())
                return;
            continue;
        }
        const Outgoing outgoing = service_.respond(request, peer_);
        if (outgoing.reply.isEmpty())
            continue;
        replying_ = true;
        QTimer::singleShot(outgoing.delayMs, this, [this, reply = outgoing.reply] {
            closed_ = !send_(reply);
            replying_ = false;
            answerPending();
        });
    }
}

} // namespace dvpsim
