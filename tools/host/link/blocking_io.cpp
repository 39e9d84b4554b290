#include "tools/host/link/blocking_io.h"

#include "tools/host/link/link.h"

#include <QDeadlineTimer>
#include <QIODevice>

namespace dvphost {

bool WriteWhole(QIODevice &io, const QByteArray &bytes, int timeoutMs)
{
    if (io.write(bytes) != bytes.size())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (io.bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !io.waitForBytesWritten(int(left)))
            return false;
    }
    return true;
}

bool ReadSome(QIODevice &io, QByteArray &into, int waitMs)
{
    // A look without a wait when waitMs is 0: a peer that sends without
    // pause must not hold the next request back.
    if (io.bytesAvailable() == 0 && !io.waitForReadyRead(waitMs))
        return false;
    const QByteArray chunk = io.read(kReadChunkBytes);
    into.append(chunk);
    return !chunk.isEmpty();
}

} // namespace dvphost
