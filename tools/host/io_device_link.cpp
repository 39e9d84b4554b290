#include "tools/host/io_device_link.h"

#include "tools/host/reply_end.h"

#include <QDeadlineTimer>
#include <QIODevice>

namespace dvphost {

bool IoDeviceLink::send(const QByteArray &bytes)
{
    if (!ready())
        return false;
    QIODevice &io = device();
    // A reply that came after its time-out must not pass for the next one.
    io.readAll();
    while (io.waitForReadyRead(0))
        io.readAll();
    if (io.write(bytes) != bytes.size())
        return false;
    while (io.bytesToWrite() > 0) {
        if (!io.waitForBytesWritten(writeTimeoutMs_))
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
        if (left <= 0 || !io.waitForReadyRead(int(left))) {
            received += io.readAll();
            const int lastEnd = ReplyEnd(received, replyLength);
            return lastEnd >= 0 ? received.left(lastEnd) : received;
        }
    }
}

} // namespace dvphost
