#include "tools/host/com_port_link.h"

#include "tools/host/reply_end.h"

#include <QDeadlineTimer>

namespace dvphost {

namespace {

// What one read asks for while the reply's length is not known.
constexpr int kReadChunk = 512;

} // namespace

ComPortLink::ComPortLink(const LinkSettings &settings) : settings_(settings)
{
}

bool ComPortLink::open(QString &error)
{
    if (port_.open(settings_.device, settings_.line, error) && port_.setLine(settings_.line, error))
        return true;
    port_.close();
    error = QString("cannot open %1: %2").arg(settings_.device, error);
    return false;
}

bool ComPortLink::send(const QByteArray &bytes, QByteArray & /*discarded*/)
{
    if (!lossReason().isEmpty())
        return false;
    // Purged unseen: a read that could show them costs a wait on each send.
    port_.discardInput();
    return port_.write(bytes);
}

QByteArray ComPortLink::receive(int replyLength, int timeoutMs)
{
    return ReceiveReply(
        replyLength, timeoutMs, [this, replyLength](QByteArray &received, int waitMs) {
            const int wanted =
                replyLength > received.size() ? replyLength - received.size() : kReadChunk;
            return port_.read(received, wanted, waitMs);
        });
}

QByteArray ComPortLink::settle(int quietMs, int limitMs)
{
    const QDeadlineTimer limit(limitMs);
    QDeadlineTimer quiet(quietMs);
    QByteArray discarded;
    for (;;) {
        const qint64 wait = qMin(quiet.remainingTime(), limit.remainingTime());
        if (wait <= 0)
            return discarded;
        const int before = discarded.size();
        if (!port_.read(discarded, kReadChunk, int(wait)))
            return discarded;
        if (discarded.size() > before)
            quiet.setRemainingTime(quietMs);
    }
}

} // namespace dvphost
