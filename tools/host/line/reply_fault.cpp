#include "tools/host/line/reply_fault.h"

#include "tools/host/line/reply_wait.h"

#include <QVector>

#include <algorithm>

namespace dvphost {

namespace {

constexpr int kExceptionFlag = 0x80;
constexpr int kFirstReadFunction = 0x01;
constexpr int kLastReadFunction = 0x04;
constexpr int kBinaryAccessAt = 2;
constexpr int kBinaryStationAt = 4;
constexpr int kWriteSingleCoil = 0x05;
constexpr int kWriteSingleRegister = 0x06;
constexpr int kWriteMultipleCoils = 0x0F;
constexpr int kWriteMultipleRegisters = 0x10;
// Station, function, address and a 16-bit field, and the LRC.
constexpr int kWriteReplyBytes = 7;
constexpr int kWriteRequestHead = 13;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The message bytes of an ASCII frame body (":" and hex pairs, no CR LF);
// false when it is not one.
bool MessageBytes(const QByteArray &body, QVector<int> &bytes)
{
    if (!body.startsWith(':') || body.size() % 2 == 0)
        return false;
    for (int i = 1; i + 1 < int(body.size()); i += 2) {
        const int high = HexDigit(body.at(i));
        const int low = HexDigit(body.at(i + 1));
        if (high < 0 || low < 0)
            return false;
        bytes.append(high * 16 + low);
    }
    return true;
}

bool LrcMatches(const QVector<int> &bytes)
{
    int sum = 0;
    for (int i = 0; i + 1 < int(bytes.size()); ++i)
        sum += bytes.at(i);
    return ((-sum) & 0xFF) == bytes.last();
}

struct Addressee {
    int station = -1;
    int function = -1; // -1: the request names none
    int access = -1;   // binary requests: 0 read, 1 write
};

bool IsReadFunction(int function)
{
    return function >= kFirstReadFunction && function <= kLastReadFunction;
}

bool IsSingleWrite(int function)
{
    return function == kWriteSingleCoil || function == kWriteSingleRegister;
}

bool IsWriteFunction(int function)
{
    return IsSingleWrite(function) || function == kWriteMultipleCoils
        || function == kWriteMultipleRegisters;
}

Addressee AddresseeOf(const QByteArray &request, bool binary)
{
    Addressee addressee;
    if (binary) {
        if (request.size() > kBinaryStationAt) {
            addressee.access = quint8(request.at(kBinaryAccessAt));
            addressee.station = quint8(request.at(kBinaryStationAt));
        }
        return addressee;
    }
    QVector<int> bytes;
    if (request.size() >= 5 && MessageBytes(request.left(5), bytes)) {
        addressee.station = bytes.at(0);
        addressee.function = bytes.at(1);
    }
    return addressee;
}

ReplyFault Fault(ReplyFault::Kind kind)
{
    ReplyFault fault;
    fault.kind = kind;
    return fault;
}

// What comes back is the request's own first characters, more of them than
// a reply cut short shares with its request by chance. A single write's
// reply is its request byte for byte, so there it is the reply.
bool IsEcho(const QByteArray &request, const Addressee &addressee, const QByteArray &reply)
{
    return reply.size() >= std::min<qsizetype>(request.size(), kWriteRequestHead)
        && request.startsWith(reply) && !IsSingleWrite(addressee.function);
}

// A binary request names no function: the reply's must be of its access.
bool FunctionFitsAccess(int function, int access)
{
    return access == 0 ? IsReadFunction(function) : access != 1 || IsWriteFunction(function);
}

// A write reply repeats the address and the quantity (or value) it was sent.
ReplyFault::Kind WriteFieldsFault(const QByteArray &request, const QVector<int> &reply)
{
    QVector<int> asked;
    if (reply.size() != kWriteReplyBytes || request.size() < kWriteRequestHead
        || !MessageBytes(request.left(kWriteRequestHead), asked))
        return ReplyFault::None;
    if (asked.mid(2, 2) != reply.mid(2, 2))
        return ReplyFault::WriteOtherAddress;
    if (asked.mid(4, 2) != reply.mid(4, 2))
        return IsSingleWrite(asked.at(1)) ? ReplyFault::WriteOtherValue
                                          : ReplyFault::WriteOtherQuantity;
    return ReplyFault::None;
}

const char *ExceptionName(int code)
{
    switch (code) {
    case 0x01: return "illegal function";
    case 0x02: return "illegal data address";
    case 0x03: return "illegal data value";
    case 0x04: return "device failure";
    case 0x05: return "acknowledge";
    case 0x06: return "device busy";
    case 0x07: return "negative acknowledge";
    case 0x08: return "memory parity error";
    case 0x0A: return "gateway path unavailable";
    case 0x0B: return "gateway target failed to respond";
    default: return "unknown";
    }
}

QString Hex2(int value)
{
    return QString("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool IsFinalException(int code)
{
    switch (code) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x0A:
    case 0x0B: return true;
    default: return false;
    }
}

ReplyFault ClassifyReply(const QByteArray &request, bool binary, const QByteArray &reply)
{
    if (reply.isEmpty())
        return Fault(ReplyFault::NoReply);
    const Addressee addressee = AddresseeOf(request, binary);
    if (IsEcho(request, addressee, reply))
        return Fault(ReplyFault::EchoOfRequest);
    const bool ended = reply.endsWith("\r\n");
    if (!ended && reply.startsWith(':') && (reply.endsWith('\n') || reply.endsWith('\r')))
        return Fault(ReplyFault::NoCrLf);
    const QByteArray body = ended ? reply.chopped(2) : reply;
    QVector<int> bytes;
    if (!body.startsWith(':'))
        return Fault(ReplyFault::Garbled);
    // station, function, LRC at least
    if (!MessageBytes(body, bytes) || bytes.size() < 3)
        return Fault(ended ? ReplyFault::Garbled : ReplyFault::Incomplete);
    if (!LrcMatches(bytes))
        return Fault(ended ? ReplyFault::BadChecksum : ReplyFault::Incomplete);

    const int station = bytes.at(0);
    const int function = bytes.at(1);
    if (addressee.station > 0 && station != addressee.station) {
        ReplyFault fault = Fault(ReplyFault::ForeignStation);
        fault.station = station;
        return fault;
    }
    const bool exception = (function & kExceptionFlag) != 0
        && (addressee.function < 0 || (function & ~kExceptionFlag) == addressee.function);
    if (exception && bytes.size() == 4) {
        ReplyFault fault = Fault(ReplyFault::PlcException);
        fault.exception = bytes.at(2);
        return fault;
    }
    if ((addressee.function >= 0 && function != addressee.function)
        || !FunctionFitsAccess(function, addressee.access)) {
        ReplyFault fault = Fault(ReplyFault::WrongFunction);
        fault.function = function;
        return fault;
    }
    // station, function, byte count, data, LRC
    if (IsReadFunction(function) && (bytes.size() < 4 || bytes.at(2) != int(bytes.size()) - 4))
        return Fault(ReplyFault::WrongByteCount);
    if (IsWriteFunction(addressee.function))
        return Fault(WriteFieldsFault(request, bytes));
    return Fault(ReplyFault::None);
}

QString FaultWords(const ReplyFault &fault)
{
    switch (fault.kind) {
    case ReplyFault::None: return QString();
    case ReplyFault::NoReply: return QStringLiteral("no reply");
    case ReplyFault::Incomplete: return QStringLiteral("incomplete reply");
    case ReplyFault::Garbled: return QStringLiteral("garbled reply");
    case ReplyFault::BadChecksum: return QStringLiteral("bad checksum");
    case ReplyFault::ForeignStation: return QString("reply from station %1").arg(fault.station);
    case ReplyFault::WrongFunction: return QString("wrong function %1").arg(Hex2(fault.function));
    case ReplyFault::PlcException:
        return QString("PLC exception %1 (%2)")
            .arg(Hex2(fault.exception), QLatin1String(ExceptionName(fault.exception)));
    case ReplyFault::WrongByteCount: return QStringLiteral("wrong byte count");
    case ReplyFault::EchoOfRequest: return QStringLiteral("echo of the request");
    case ReplyFault::WriteOtherAddress: return QStringLiteral("write reply for another address");
    case ReplyFault::WriteOtherQuantity: return QStringLiteral("write reply for another quantity");
    case ReplyFault::WriteOtherValue: return QStringLiteral("write reply for another value");
    case ReplyFault::LinkLost: return QStringLiteral("link lost: ") + fault.reason;
    case ReplyFault::Offline: return QStringLiteral("offline (no reply)");
    case ReplyFault::LateReply:
        return QString("late reply (%1 after the request; --timeout %2)")
            .arg(Seconds(fault.lateMs))
            .arg(fault.timeoutMs);
    case ReplyFault::NoCrLf: return QStringLiteral("reply ends without CR LF");
    }
    return QString();
}

QString FaultKey(ReplyFault::Kind kind)
{
    switch (kind) {
    case ReplyFault::None: return QString();
    case ReplyFault::NoReply: return QStringLiteral("no-reply");
    case ReplyFault::Incomplete: return QStringLiteral("incomplete");
    case ReplyFault::Garbled: return QStringLiteral("garbled");
    case ReplyFault::BadChecksum: return QStringLiteral("bad-checksum");
    case ReplyFault::ForeignStation: return QStringLiteral("foreign-station");
    case ReplyFault::WrongFunction: return QStringLiteral("wrong-function");
    case ReplyFault::PlcException: return QStringLiteral("plc-exception");
    case ReplyFault::WrongByteCount: return QStringLiteral("wrong-byte-count");
    case ReplyFault::EchoOfRequest: return QStringLiteral("echo");
    case ReplyFault::WriteOtherAddress: return QStringLiteral("write-other-address");
    case ReplyFault::WriteOtherQuantity: return QStringLiteral("write-other-quantity");
    case ReplyFault::WriteOtherValue: return QStringLiteral("write-other-value");
    case ReplyFault::LinkLost: return QStringLiteral("link-lost");
    case ReplyFault::Offline: return QStringLiteral("offline");
    case ReplyFault::LateReply: return QStringLiteral("late-reply");
    case ReplyFault::NoCrLf: return QStringLiteral("no-cr-lf");
    }
    return QString();
}

} // namespace dvphost
