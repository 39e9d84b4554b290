#include "tools/host/io_device_link.h"

#include "tools/host/reply_end.h"

#include <QDeadlineTimer>
#include <QIODevice>

namespace dvphost {

void IoDeviceLink::discardArrived()
{
    // One look at the device, never a wait: a peer that sends without pause
    // must not hold the next request back.
    QIODevice &io = device();
    io.readAll();
    if (io.waitForReadyRead(0))
        io.readAll();
}

bool IoDeviceLink::send(const QByteArray &bytes)
{
    if (!lossReason().isEmpty())
        return false;
    discardArrived();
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

void IoDeviceLink::settle(int quietMs, int limitMs)
{
    QIODevice &io = device();
    const QDeadlineTimer limit(limitMs);
    QDeadlineTimer quiet(quietMs);
    io.readAll();
    while (lossReason().isEmpty()) {
        const qint64 wait = qMin(quiet.remainingTime(), limit.remainingTime());
        if (wait <= 0)
            return;
        if (io.waitForReadyRead(int(wait))) {
            io.readAll();
            quiet.setRemainingTime(quietMs);
        }
    }
}

} // namespace dvphost
