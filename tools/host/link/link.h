// The transporter: moves bytes to the PLC and back, knowing nothing of
// frames. TCP and serial lines implement it; LineExchange makes exchanges of
// it.
#pragma once

#include <QByteArray>
#include <QString>

namespace dvphost {

// Bytes thrown away unread: counted, only the first of them kept for the
// log, so that a peer that never stops sending costs no memory.
struct Discarded {
    static constexpr int kKeptBytes = 64;

    QByteArray head;       // the first kKeptBytes
    qint64 count = 0;      // all of them
    qint64 lineEndMs = -1; // a settle's: when the first LF came, from its start

    void add(const QByteArray &bytes);
    bool isEmpty() const { return count == 0; }
};

// The most that one readSome appends.
constexpr int kReadChunkBytes = 4096;

class Link {
public:
    virtual ~Link() = default;

    // Opens, or opens again after a loss. False with a sentence such as
    // "cannot connect to 127.0.0.1:5020: Connection refused".
    virtual bool open(QString &error) = 0;
    // Sends bytes whole; false when the link broke or they did not go out.
    virtual bool write(const QByteArray &bytes) = 0;
    // Appends what arrives within waitMs (0: only what is there already),
    // one chunk of a few KiB at most; false when nothing came or the link
    // broke.
    virtual bool readSome(QByteArray &into, int waitMs) = 0;
    // Throws away what has arrived unread, into discarded.
    virtual void dropArrived(Discarded &discarded);
    // Empty while the link works; why it broke, once it has.
    virtual QString lossReason() = 0;
    // Closes a link that works but is of no use (a connection nobody
    // answers on) as lost for reason, until the next open.
    virtual void giveUp(const QString &reason) = 0;
};

} // namespace dvphost
