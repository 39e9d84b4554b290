#include "tools/sim/reply_session.h"

#include <QTimer>

namespace dvpsim {

namespace {

// A frame left unfinished this long is dropped: the sender has given up on it.
constexpr int kStalePartialMs = 500;

} // namespace

ReplySession::ReplySession(LineService &service, const QString &peer, Sender send, QObject *parent)
    : QObject(parent), service_(service), peer_(peer), send_(std::move(send))
{
    sinceLastBytes_.start();
}

void ReplySession::receive(const QByteArray &bytes)
{
    if (splitter_.hasPartial() && sinceLastBytes_.elapsed() > kStalePartialMs)
        splitter_.clear();
    sinceLastBytes_.restart();
    splitter_.append(bytes);
    answerPending();
}

void ReplySession::answerPending()
{
    while (!replying_) {
        const QByteArray request = splitter_.takeFrame();
        if (request.isEmpty())
            return;
        const Outgoing outgoing = service_.respond(request, peer_);
        if (outgoing.reply.isEmpty())
            continue;
        replying_ = true;
        QTimer::singleShot(outgoing.delayMs, this, [this, reply = outgoing.reply] {
            send_(reply);
            replying_ = false;
            answerPending();
        });
    }
}

} // namespace dvpsim
