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

bool LoggedLink::send(const QByteArray &bytes)
{
    const bool sent = link_->send(bytes);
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

void LoggedLink::settle(int quietMs, int limitMs)
{
    link_->settle(quietMs, limitMs);
}

QString LoggedLink::lossReason()
{
    return link_->lossReason();
}

} // namespace dvphost
