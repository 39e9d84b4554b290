// Why a reply was refused, told from the request the host sent and the reply
// it passed on: the words a person reads beside the driver's bare code.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace dvphost {

struct ReplyFault {
    enum Kind {
        None, // nothing the host can name: the driver's code says it
        NoReply,
        Incomplete,
        Garbled,
        BadChecksum,
        ForeignStation,
        WrongFunction,
        PlcException,
        WrongByteCount,
        EchoOfRequest,      // the request itself came back
        WriteOtherAddress,  // a write reply naming another address
        WriteOtherQuantity, // ... another number of registers or points
        WriteOtherValue,    // ... another value of the single coil or register
        LinkLost,
        Offline,   // the station was off scan: nothing was sent
        LateReply, // none in time, one thrown away while the line settled
        NoCrLf,    // ends in LF alone, or in CR alone
    };

    Kind kind = None;
    int station = 0;     // ForeignStation: the station that answered
    int function = 0;    // WrongFunction: the function code of the reply
    int exception = 0;   // PlcException: the PLC's exception code
    QString reason;      // LinkLost
    QDateTime nextProbe; // Offline: when a frame goes to the station again
    int lateMs = 0;      // LateReply: from the request to the reply's end
    int timeoutMs = 0;   // LateReply: the --timeout it missed
};

// request: the frame as sent; binary: a frame of the binary variant, whose
// requests carry their station at byte 4 and no function code.
ReplyFault ClassifyReply(const QByteArray &request, bool binary, const QByteArray &reply);

// An exception that a resend cannot change (an illegal address, a
// gateway without a path): the job ends at once. Busy and the like are
// resent.
bool IsFinalException(int code);

// "PLC exception 02 (illegal data address)", "reply from station 3"...
QString FaultWords(const ReplyFault &fault);
// The JSON name of a kind: "plc-exception", "foreign-station"...
QString FaultKey(ReplyFault::Kind kind);

} // namespace dvphost
