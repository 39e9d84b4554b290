#include "tools/host/status_text.h"

namespace dvphost {

namespace {

struct StatusRange {
    int first;
    int last;
    const char *words;
};

// The driver adds hostCode + 1 (1 to 12) to each failure kind's base, and
// codes from 100 on come from requests whose tag no longer matched.
constexpr StatusRange kRanges[] = {
    {1, 1, "ok"},
    {0, 0, "resend pending"},
    {11, 22, "bad checksum"},
    {41, 52, "no reply"},
    {71, 82, "wrong length"},
    {100, 100, "ok, not stored"},
    {111, 122, "bad checksum on an outdated request"},
    {141, 152, "no reply to an outdated request"},
    {171, 182, "wrong length on an outdated request"},
    {200, 200, "unknown failure kind"},
};

} // namespace

bool IsAccepted(int status)
{
    return status == 1 || status == 100;
}

bool IsResendPending(int status)
{
    return status == 0;
}

bool IsFailure(int status)
{
    return !IsAccepted(status) && !IsResendPending(status);
}

QString DescribeStatus(int status)
{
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
    if (fault.kind == ReplyFault::LinkLost)
        return FaultWords(fault);
    return QString("%1 (%2)").arg(FaultWords(fault)).arg(status);
}

} // namespace dvphost
