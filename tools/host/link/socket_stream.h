// A connected stream socket read and written with plain system calls: a
// request and its reply cost three (a look for stale bytes, the send, one
// receive that waits), where a Qt socket without an event loop polls before
// each step. POSIX only.
#pragma once

#include <QByteArray>
#include <QString>

namespace dvphost {

class SocketStream {
public:
    // A descriptor just connected, which the caller keeps and closes.
    void attach(qintptr descriptor, int writeTimeoutMs);
    bool write(const QByteArray &bytes);
    // Appends what arrives within waitMs (0: only what is there already);
    // false when nothing came or the socket broke.
    bool readSome(QByteArray &into, int waitMs);
    // Empty while the socket works; why it broke, once it has.
    QString lossReason() const { return loss_; }

private:
    void setReceiveTimeout(int ms);

    int descriptor_ = -1;
    int receiveTimeoutMs_ = -1; // as the socket has it set
    QString loss_;
};

} // namespace dvphost
