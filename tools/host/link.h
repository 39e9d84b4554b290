// The transporter: moves frames to the PLC and replies back, knowing nothing
// of their content. TCP and serial lines implement it.
#pragma once

#include <QByteArray>
#include <QString>

namespace dvphost {

class Link {
public:
    virtual ~Link() = default;

    // Opens, or opens again after a loss. False with a sentence such as
    // "cannot connect to 127.0.0.1:5020: Connection refused".
    virtual bool open(QString &error) = 0;
    // Drops what has already arrived, into discarded, then sends bytes;
    // false when the link broke.
    virtual bool send(const QByteArray &bytes, QByteArray &discarded) = 0;
    // Characters received until LF, replyLength characters, timeoutMs, or
    // the link breaking.
    virtual QByteArray receive(int replyLength, int timeoutMs) = 0;
    // Discards whatever arrives until nothing has come for quietMs, and
    // returns after limitMs at the latest, however busy the line is; what
    // it discarded.
    virtual QByteArray settle(int quietMs, int limitMs) = 0;
    // Empty while the link works; why it broke, once it has.
    virtual QString lossReason() = 0;
};

} // namespace dvphost
