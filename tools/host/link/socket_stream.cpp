#include "tools/host/link/socket_stream.h"

#include "tools/host/link/link.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace dvphost {

namespace {

timeval Interval(int ms)
{
    timeval interval{};
    interval.tv_sec = ms / 1000;
    interval.tv_usec = (ms % 1000) * 1000;
    return interval;
}

} // namespace

void SocketStream::attach(qintptr descriptor, int writeTimeoutMs)
{
    descriptor_ = int(descriptor);
    receiveTimeoutMs_ = -1;
    loss_.clear();
    // Blocking calls with the socket's own time-outs wait without a poll.
    const int flags = fcntl(descriptor_, F_GETFL);
    fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK);
    const timeval sendTimeout = Interval(writeTimeoutMs);
    setsockopt(descriptor_, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
}

void SocketStream::setReceiveTimeout(int ms)
{
    if (ms == receiveTimeoutMs_)
        return;
    const timeval timeout = Interval(ms);
    setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    receiveTimeoutMs_ = ms;
}

bool SocketStream::readSome(QByteArray &into, int waitMs)
{
    if (!loss_.isEmpty())
        return false;
    if (waitMs > 0)
        setReceiveTimeout(waitMs);
    char chunk[kReadChunkBytes];
    for (;;) {
        const ssize_t got = recv(descriptor_, chunk, sizeof chunk, waitMs > 0 ? 0 : MSG_DONTWAIT);
        if (got > 0) {
            into.append(chunk, int(got));
            return true;
        }
        if (got == 0) {
            loss_ = QStringLiteral("The connection was closed");
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            loss_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
}

bool SocketStream::write(const QByteArray &bytes)
{
    if (!loss_.isEmpty())
        return false;
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t done = ::send(descriptor_, bytes.constData() + sent,
                                    size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0) {
            // A peer that takes nothing for a time-out is slow, not gone.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                loss_ = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        sent += done;
    }
    return true;
}

} // namespace dvphost
