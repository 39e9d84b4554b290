#include "driver/status_codes.h"

namespace dvp {

int32_t MakeStatusCode(int kind, int32_t hostCode)
{
    // Hosts number their own requests 0 to 11; anything else reports as 0.
    const int32_t addend = (hostCode >= 0 && hostCode <= StatusHostCodeLast) ? hostCode + 1 : 1;
    switch (kind) {
    case DecodedAccepted: return StatusAccepted;
    case DecodedRejected: return StatusRejected + addend;
    case DecodedNothingReceived: return StatusNothingReceived + addend;
    case DecodedWrongLength: return StatusWrongLength + addend;
    case CheckedAccepted: return StatusAcceptedOutdated;
    case CheckedRejected: return StatusOutdatedOffset + StatusRejected + addend;
    case CheckedNothingReceived: return StatusOutdatedOffset + StatusNothingReceived + addend;
    case CheckedWrongLength: return StatusOutdatedOffset + StatusWrongLength + addend;
    default: return StatusUnknownFailure;
    }
}

bool IsAcceptedStatus(int32_t status)
{
    return status == StatusAccepted || status == StatusAcceptedOutdated;
}

} // namespace dvp
