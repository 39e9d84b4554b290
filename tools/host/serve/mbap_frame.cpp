#include "tools/host/serve/mbap_frame.h"

#include "tools/host/serve/big_endian.h"

namespace dvphost {

MbapTake TakeMbapFrame(QByteArray &buffer)
{
    MbapTake take;
    // The length field says what follows it: the unit and the PDU.
    constexpr int kLengthEnd = 6;
    if (buffer.size() < kLengthEnd)
        return take;
    const int protocol = BigEndianWord(buffer, 2);
    const int length = BigEndianWord(buffer, 4);
    take.outcome = MbapTake::Bad;
    if (protocol != 0) {
        take.fault = QString("protocol id %1, not Modbus").arg(protocol);
        return take;
    }
    if (length < 2) {
        take.fault = QString("MBAP length %1 leaves no function code").arg(length);
        return take;
    }
    if (kLengthEnd + length > kMaxAduBytes) {
        take.fault = QString("MBAP length %1: a frame of %2 bytes, over %3")
                         .arg(length)
                         .arg(kLengthEnd + length)
                         .arg(kMaxAduBytes);
        return take;
    }
    if (buffer.size() < kLengthEnd + length) {
        take.outcome = MbapTake::NeedMore;
        return take;
    }
    take.outcome = MbapTake::Frame;
    take.frame.transaction = quint16(BigEndianWord(buffer, 0));
    take.frame.unit = quint8(buffer[6]);
    take.frame.pdu = buffer.mid(kMbapHeaderBytes, length - 1);
    buffer.remove(0, kLengthEnd + length);
    return take;
}

QByteArray EncodeMbap(quint16 transaction, quint8 unit, const QByteArray &pdu)
{
    QByteArray frame;
    frame.reserve(kMbapHeaderBytes + int(pdu.size()));
    AppendBigEndianWord(frame, transaction);
    AppendBigEndianWord(frame, 0);
    AppendBigEndianWord(frame, int(pdu.size()) + 1);
    frame.append(char(unit));
    frame.append(pdu);
    return frame;
}

} // namespace dvphost
