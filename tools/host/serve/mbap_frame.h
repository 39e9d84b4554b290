// Modbus TCP's framing: a 7-byte MBAP header (transaction, protocol 0,
// length of what follows, unit) ahead of each PDU. A frame is at most 260
// bytes, so a client's buffer never needs more.
#pragma once

#include <QByteArray>
#include <QString>

namespace dvphost {

constexpr int kMbapHeaderBytes = 7;
constexpr int kMaxAduBytes = 260;
constexpr int kMaxPduBytes = kMaxAduBytes - kMbapHeaderBytes;

struct MbapFrame {
    quint16 transaction = 0;
    quint8 unit = 0;
    QByteArray pdu; // function code and data
};

struct MbapTake {
    enum Outcome {
        Frame,    // frame holds the first frame, taken off the buffer
        NeedMore, // the buffer holds a frame's beginning only
        Bad,      // not Modbus TCP: the client is to be closed, fault says why
    };
    Outcome outcome = NeedMore;
    MbapFrame frame;
    QString fault;
};

// Takes the first whole frame off the front of buffer.
MbapTake TakeMbapFrame(QByteArray &buffer);

QByteArray EncodeMbap(quint16 transaction, quint8 unit, const QByteArray &pdu);

} // namespace dvphost
