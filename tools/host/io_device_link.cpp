#include "tools/host/io_device_link.h"

#include "tools/host/reply_end.h"

#include <QDeadlineTimer>
#include <QIODevice>

namespace dvphost {

QByteArray IoDeviceLink::takeArrived()
{
    // One look at the device, never a wait: a peer that sends without pause
    // must not hold the next request back.
    QIODevice &io = device();
    QByteArray arrived = io.readAll();
    if (io.waitForReadyRead(0))
        arrived += io.readAll();
    return arrived;
}

bool IoDeviceLink::send(const QByteArray &bytes, QByteArray &discarded)
{
    if (!lossReason().isEmpty())
        return false;
    discarded = takeArrived();
    QIODevice &io = device();
    if (io.write(bytes) != bytes.size())
        return false;
    const QDeadlineTimer deadline(writeTimeoutMs_);
    while (io.bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !io.waitForBytesWritten(int(left)))
            return false;
    }
    return true;
}

QByteArray IoDeviceLink::receive(int replyLength, int timeoutMs)
{
    QIODevice &io = device();
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray received;
    for (;;) {
        received += io.readAll();
        const int end = ReplyEnd(received, replyLength);
        if (end >= 0)
            return received.left(end);
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !lossReason().isEmpty())
            return received;
        io.waitForReadyRead(int(left));
    }
}

QByteArray IoDeviceLink::settle(int quietMs, int limitMs)
{
    QIODevice &io = device();
    const QDeadlineTimer limit(limitMs);
    QDeadlineTimer quiet(quietMs);
    QByteArray discarded = io.readAll();
    while (lossReason().isEmpty()) {
        const qint64 wait = qMin(quiet.remainingTime(), limit.remainingTime());
        if (wait <= 0)
            break;
        if (io.waitForReadyRead(int(wait))) {
            discarded += io.readAll();
            quiet.setRemainingTime(quietMs);
        }
    }
    return discarded;
}

} // namespace dvphost
