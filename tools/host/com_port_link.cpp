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
    dvptools::SerialLine line;
    line.baud = settings_.baud;
    line.parity = settings_.parity;
    line.dataBits = settings_.dataBits;
    line.stopBits = settings_.stopBits;
    line.flow = settings_.flow;
    if (port_.open(settings_.device, line, error) && port_.setLine(line, error))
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
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray received;
    for (;;) {
        const int end = ReplyEnd(received, replyLength);
        if (end >= 0)
            return received.left(end);
        const qint64 left = deadline.remainingTime();
        const int wanted =
            replyLength > received.size() ? replyLength - received.size() : kReadChunk;
        if (left <= 0 || !port_.read(received, wanted, int(left)))
            return received;
    }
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
