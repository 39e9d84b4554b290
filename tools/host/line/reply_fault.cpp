/*
 * Names what went wrong in an exchange and supplies all that is said about it. ClassifyReply runs
 * the driver's own check over the reply and turns the reason into a kind by searching the table;
 * the functions for words, key, mark and reach then index the same table by that kind. The table's
 * order must therefore match the enum, which the compiler checks. LinkLost, Offline and LateReply
 * never come out of ClassifyReply, though their rows are here. Nothing is kept between calls.
 */
#include "tools/host/line/reply_fault.h"

#include "rules/exception_codes.h"
#include "rules/reply_check.h"
#include "tools/host/line/reply_wait.h"

#include <iterator>

namespace dvphost {

namespace {

using Reason = dvp::ReplyReason;

// Two digits is the least width, not a limit: 2 gives 02, 10 gives 0A, 256 would give 100.
QString Hex2(int value)
{
    return QString("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

struct FaultRow {
    // Must equal the row's index, as RowOf looks rows up by position.
    ReplyFault::Kind kind;
    // The checker's reason the kind stands for; None for the kinds of the
    // line, which the checker never gives.
    Reason reason;
    const char *key;   // in JSON
    const char *words; // as printed, or the pattern that `fill` completes
    const char *mark;  // in the live view
    FaultReach reach;
    bool writeReplyOnly;
    // Null where the words are complete as they stand. A plain function pointer, so the lambdas in
    // the table cannot capture: whatever they print must come from the fault.
    QString (*fill)(const QString &pattern, const ReplyFault &fault);
};

// In the order of ReplyFault::Kind.
constexpr FaultRow kFaultRows[] = {
    {ReplyFault::None, Reason::None, "", "", "failed", FaultReach::Answered, false, nullptr},
    {ReplyFault::NoReply, Reason::NoReply, "no-reply", "no reply", "no reply",
     FaultReach::Unanswered, false, nullptr},
    {ReplyFault::Incomplete, Reason::Incomplete, "incomplete", "incomplete reply", "cut short",
     FaultReach::Answered, false, nullptr},
    {ReplyFault::Garbled, Reason::Garbled, "garbled", "garbled reply", "garbled",
     FaultReach::Answered, false, nullptr},
    {ReplyFault::NoCrLf, Reason::NoCrLf, "no-cr-lf", "reply ends without CR LF", "no CR LF",
     FaultReach::Answered, false, nullptr},
    {ReplyFault::BadChecksum, Reason::BadChecksum, "bad-checksum", "bad checksum", "checksum",
     FaultReach::Answered, false, nullptr},
    {ReplyFault::ForeignStation, Reason::ForeignStation, "foreign-station", "reply from station %1",
     "station", FaultReach::Answered, false,
     [](const QString &pattern, const ReplyFault &fault) { return pattern.arg(fault.station); }},
    {ReplyFault::PlcException, Reason::PlcException, "plc-exception", "PLC exception %1 (%2)",
     "exception", FaultReach::Answered, false,
     [](const QString &pattern, const ReplyFault &fault) {
         // Both values go into one arg call, so a percent sign in the name could not be taken for
         // a marker.
         return pattern.arg(Hex2(fault.exception),
                            QLatin1String(dvp::ExceptionName(fault.exception)));
     }},
    {ReplyFault::WrongFunction, Reason::WrongFunction, "wrong-function", "wrong function %1",
     "function", FaultReach::Answered, false,
     [](const QString &pattern, const ReplyFault &fault) {
         return pattern.arg(Hex2(fault.function));
     }},
    {ReplyFault::WrongByteCount, Reason::WrongByteCount, "wrong-byte-count", "wrong byte count",
     "bytes", FaultReach::Answered, false, nullptr},
    {ReplyFault::WrongLength, Reason::WrongLength, "wrong-length", "wrong length", "length",
     FaultReach::Answered, false, nullptr},
    {ReplyFault::EchoOfRequest, Reason::EchoOfRequest, "echo", "echo of the request", "echo",
     FaultReach::Answered, false, nullptr},
    {ReplyFault::WriteOtherAddress, Reason::WriteOtherAddress, "write-other-address",
     "write reply for another address", "write reply", FaultReach::Answered, true, nullptr},
    {ReplyFault::WriteOtherQuantity, Reason::WriteOtherQuantity, "write-other-quantity",
     "write reply for another quantity", "write reply", FaultReach::Answered, true, nullptr},
    {ReplyFault::WriteOtherValue, Reason::WriteOtherValue, "write-other-value",
     "write reply for another value", "write reply", FaultReach::Answered, true, nullptr},
    {ReplyFault::UncheckedRequest, Reason::UncheckedRequest, "unchecked-request",
     "reply to a request that no reply answers", "request", FaultReach::Answered, false, nullptr},
    {ReplyFault::LinkLost, Reason::None, "link-lost", "link lost: %1", "link lost",
     FaultReach::LinkGone, false,
     [](const QString &pattern, const ReplyFault &fault) { return pattern.arg(fault.reason); }},
    {ReplyFault::Offline, Reason::None, "offline", "offline (no reply)", "offline",
     FaultReach::NotSent, false, nullptr},
    {ReplyFault::LateReply, Reason::None, "late-reply",
     "late reply (%1 after the request; --timeout %2)", "late reply", FaultReach::Unanswered, false,
     [](const QString &pattern, const ReplyFault &fault) {
         // Each arg call fills the lowest marker left, so the time has to come before the timeout.
         return pattern.arg(Seconds(fault.lateMs)).arg(fault.timeoutMs);
     }},
};

constexpr bool InKindOrder()
{
    for (int i = 0; i < int(std::size(kFaultRows)); ++i) {
        if (kFaultRows[i].kind != i)
            return false;
    }
    return true;
}
static_assert(InKindOrder(), "a row of each fault kind, in the order of the kinds");
// The order check would still pass with rows missing at the end, so the count is compared as well:
// LateReply + 1, which is 19. A kind added after LateReply has to move kFaultKinds too.
static_assert(std::size(kFaultRows) == kFaultKinds, "a row of each fault kind");

// The index is not range-checked: kind must be one of the enumerators.
const FaultRow &RowOf(ReplyFault::Kind kind)
{
    return kFaultRows[kind];
}

// The None row comes first, so a reason of None finds it.
ReplyFault::Kind KindOf(Reason reason)
{
    for (const FaultRow &row : kFaultRows) {
        if (row.reason == reason)
            return row.kind;
    }
    // A reason new to the checker needs a row of its own, or its replies come out as None, like
    // accepted ones.
    return ReplyFault::None;
}

} // namespace

ReplyFault ClassifyReply(const ComFrame &asked, dvp::FrameVariant variant, const QByteArray &reply)
{
    const dvp::ReplyCheck check = dvp::CheckReply(reply, int(reply.size()), asked, variant);
    ReplyFault fault;
    // The three numbers below are copied whatever the kind; only the words of the matching kind
    // print them. The line's own fields, such as lateMs, keep their defaults.
    fault.kind = KindOf(check.reason);
    fault.station = check.station;
    fault.function = check.function;
    fault.exception = check.exception;
    return fault;
}

QString FaultWords(const ReplyFault &fault)
{
    const FaultRow &row = RowOf(fault.kind);
    const QString words = QLatin1String(row.words);
    // Station 3 under ForeignStation gives "reply from station 3"; a fault of kind None gives an
    // empty string.
    return row.fill ? row.fill(words, fault) : words;
}

QString FaultKey(ReplyFault::Kind kind)
{
    return QLatin1String(RowOf(kind).key);
}

QString FaultMark(ReplyFault::Kind kind)
{
    return QLatin1String(RowOf(kind).mark);
}

FaultReach ReachOf(ReplyFault::Kind kind)
{
    return RowOf(kind).reach;
}

bool IsWriteReplyFault(ReplyFault::Kind kind)
{
    return RowOf(kind).writeReplyOnly;
}

QString FinalExceptionCodes()
{
    QStringList codes;
    for (const dvp::ExceptionCode &row : dvp::kExceptionCodes) {
        if (row.outcome == dvp::ExceptionOutcome::Final)
            codes << Hex2(row.code);
    }
    // The last code is taken off before the join so that it can follow "or": 01, 02 and 03 give
    // "01, 02 or 03". A single code leaves the list empty and is returned alone, and no codes at
    // all give an empty string.
    const QString last = codes.isEmpty() ? QString() : codes.takeLast();
    return codes.isEmpty() ? last
                           : codes.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

} // namespace dvphost
