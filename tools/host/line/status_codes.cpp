#include "tools/host/line/status_codes.h"

#include "dvp_driver.h"

namespace dvphost {

bool IsAccepted(int status)
{
    return status == StatusAccepted || status == StatusAcceptedOutdated;
}

bool IsResendPending(int status)
{
    return status == StatusResendPending;
}

bool IsFailure(int status)
{
    return !IsAccepted(status) && !IsResendPending(status);
}

bool IsNoReply(int status)
{
    const auto within = [status](int base) {
        return status > base && status <= base + StatusHostCodeLast + 1;
    };
    return within(StatusNothingReceived) || within(StatusOutdatedOffset + StatusNothingReceived);
}

} // namespace dvphost
