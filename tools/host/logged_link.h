// A link that writes every frame it sends and receives, and the bytes it
// discards, to the frame log, in the same lines as dvp-sim's --log, so the
// two logs read side by side.
#pragma once

#include "tools/host/link.h"

#include <memory>

namespace dvphost {

class LoggedLink : public Link {
public:
    // peer: how the log names the other end, e.g. 127.0.0.1:5020 or /dev/ttyUSB0.
    LoggedLink(std::unique_ptr<Link> link, QString peer);

    bool open(QString &error) override;
    bool send(const QByteArray &bytes, QByteArray &discarded) override;
    QByteArray receive(int replyLength, int timeoutMs) override;
    QByteArray settle(int quietMs, int limitMs) override;
    QString lossReason() override;

private:
    // What the link threw away unread: late replies and noise.
    void logDiscarded(const QByteArray &bytes) const;

    std::unique_ptr<Link> link_;
    QString peer_;
};

} // namespace dvphost
