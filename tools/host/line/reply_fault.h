// Why an exchange failed, in the driver's judgement of the reply and in what
// the line adds to it, with one table of the kinds: the words a person reads
// beside the driver's bare code, the JSON key, the live view's mark and how
// far the request got.
#pragma once

#include "dvp_driver.h"
#include "rules/frame_variant.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace dvphost {

struct ReplyFault {
    // From NoReply to UncheckedRequest the checker's reasons, as
    // dvp::ReplyReason tells them; the line's own follow.
    enum Kind {
        None, // nothing the host can name: the driver's code says it
        NoReply,
        Incomplete,
        Garbled,
        NoCrLf,
        BadChecksum,
        ForeignStation,
        PlcException,
        WrongFunction,
        WrongByteCount,
        WrongLength,
        EchoOfRequest,
        WriteOtherAddress,
        WriteOtherQuantity,
        WriteOtherValue,
        UncheckedRequest,
        LinkLost,
        Offline,   // the station was off scan: nothing was sent
        LateReply, // none in time, one thrown away while the line settled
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

// For a walk over every kind.
constexpr int kFaultKinds = ReplyFault::LateReply + 1;

// How far the request got before it failed. A fault of kind None is taken
// as Answered: the driver judged something it received.
enum class FaultReach {
    Answered,   // a reply came back, and the driver or the host refused it
    Unanswered, // sent, and nothing came back in time
    NotSent,    // the station was off scan
    LinkGone,
};

// The reply judged as the driver judges it: `asked` is the frame entry as
// ComCommunication gave it, kept past the DataCom that ends it. None exactly
// when the driver accepts the reply.
ReplyFault ClassifyReply(const ComFrame &asked, dvp::FrameVariant variant, const QByteArray &reply);

// "PLC exception 02 (illegal data address)", "reply from station 3"...
QString FaultWords(const ReplyFault &fault);
// The JSON name of a kind: "plc-exception", "foreign-station"...
QString FaultKey(ReplyFault::Kind kind);
// The live view's word beside a value that failed: "no reply", "checksum"...
QString FaultMark(ReplyFault::Kind kind);
FaultReach ReachOf(ReplyFault::Kind kind);
// A fault only a write's reply can have, which no cell of the view shows.
bool IsWriteReplyFault(ReplyFault::Kind kind);

// "01, 02, 03, 0A or 0B": the PLC's exceptions that end a job at once.
QString FinalExceptionCodes();

} // namespace dvphost
