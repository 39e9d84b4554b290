// The transporter: moves frames to the PLC and replies back, knowing nothing
// of their content. TCP and serial lines implement it.
#pragma once

#include <QByteArray>
#include <QString>

namespace dvphost {

class Link {
public:
    virtual ~Link() = default;

    // False with a sentence such as "cannot connect to 127.0.0.1:5020:
    // Connection refused".
    virtual bool open(QString &error) = 0;
    // Drops whatever arrived late for an earlier frame, then sends bytes.
    virtual bool send(const QByteArray &bytes) = 0;
    // Characters received until LF, replyLength characters, or timeoutMs.
    virtual QByteArray receive(int replyLength, int timeoutMs) = 0;
};

} // namespace dvphost
