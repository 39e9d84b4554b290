#include "tools/host/logged_link.h"

#include "tools/common/frame_log.h"

#include <utility>

namespace dvphost {

LoggedLink::LoggedLink(std::unique_ptr<Link> link, QString peer)
    : link_(std::move(link)), peer_(std::move(peer))
{
}

bool LoggedLink::open(QString &error)
{
    return link_->open(error);
}

bool LoggedLink::send(const QByteArray &bytes, QByteArray &discarded)
{
    const bool sent = link_->send(bytes, discarded);
    logDiscarded(discarded);
    dvptools::LogFrame(peer_, sent ? QStringLiteral("->") : QStringLiteral("-> (not sent)"), bytes);
    return sent;
}

QByteArray LoggedLink::receive(int replyLength, int timeoutMs)
{
    const QByteArray reply = link_->receive(replyLength, timeoutMs);
    if (reply.isEmpty())
        dvptools::LogFrame(peer_, QStringLiteral("no reply"));
    else
        dvptools::LogFrame(peer_, QStringLiteral("<-"), reply);
    return reply;
}

QByteArray LoggedLink::settle(int quietMs, int limitMs)
{
    const QByteArray discarded = link_->settle(quietMs, limitMs);
    logDiscarded(discarded);
    return discarded;
}

void LoggedLink::logDiscarded(const QByteArray &bytes) const
{
    if (!bytes.isEmpty())
        dvptools::LogFrame(peer_, QStringLiteral("discarded"), bytes);
}

QString LoggedLink::lossReason()
{
    return link_->lossReason();
}

} // namespace dvphost
