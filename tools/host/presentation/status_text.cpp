/*
 * Puts a driver status, or the fault the host found, into words with the code in brackets.
 * DescribeFailure prefers the fault and falls back to DescribeStatus, which searches a table of
 * code ranges.
 */
#include "tools/host/presentation/status_text.h"

#include "dvp_driver.h"

namespace dvphost {

namespace {

struct StatusRange {
    int first;
    int last;
    const char *words;
};

// Every failure code of a base, whatever the hostCode.
constexpr StatusRange Failures(int base, const char *words)
{
    // The base itself lies outside the range: failure codes start one above it.
    return {base + 1, base + StatusHostCodeLast + 1, words};
}

constexpr StatusRange kRanges[] = {
    {StatusAccepted, StatusAccepted, "ok"},
    {StatusResendPending, StatusResendPending, "resend pending"},
    Failures(StatusRejected, "bad checksum"),
    Failures(StatusNothingReceived, "no reply"),
    Failures(StatusWrongLength, "wrong length"),
    {StatusAcceptedOutdated, StatusAcceptedOutdated, "ok, not stored"},
    Failures(StatusOutdatedOffset + StatusRejected, "bad checksum on an outdated request"),
    Failures(StatusOutdatedOffset + StatusNothingReceived, "no reply to an outdated request"),
    Failures(StatusOutdatedOffset + StatusWrongLength, "wrong length on an outdated request"),
    {StatusUnknownFailure, StatusUnknownFailure, "unknown failure kind"},
};

} // namespace

QString DescribeStatus(int status)
{
    // Both ends of a range count, and the first match wins. A code in no range still gets words,
    // so the result is not empty.
    for (const StatusRange &range : kRanges) {
        if (status >= range.first && status <= range.last)
            return QString("%1 (%2)").arg(QLatin1String(range.words)).arg(status);
    }
    return QString("unknown status (%1)").arg(status);
}

QString DescribeFailure(int status, const ReplyFault &fault)
{
    if (fault.kind == ReplyFault::None)
        return DescribeStatus(status);
    // Neither fault comes with a driver code, so none is printed.
    if (fault.kind == ReplyFault::LinkLost || fault.kind == ReplyFault::Offline)
        return FaultWords(fault);
    return QString("%1 (%2)").arg(FaultWords(fault)).arg(status);
}

} // namespace dvphost
