#include "driver/status_codes.h"

namespace dvp {

int32_t MakeStatusCode(int kind, int32_t hostCode)
{
    // Hosts number their own requests 0 to 11; anything else reports as 0.
    const int32_t addend = (hostCode >= 0 && hostCode <= 11) ? hostCode + 1 : 1;
    switch (kind) {
    case DecodedAccepted: return kStatusDecodedAccepted;
    case DecodedRejected: return 10 + addend;
    case DecodedNothingReceived: return 40 + addend;
    case DecodedWrongLength: return 70 + addend;
    case CheckedAccepted: return kStatusCheckedAccepted;
    case CheckedRejected: return 110 + addend;
    case CheckedNothingReceived: return 140 + addend;
    case CheckedWrongLength: return 170 + addend;
    default: return 200;
    }
}

bool IsAcceptedStatus(int32_t status)
{
    return status == kStatusDecodedAccepted || status == kStatusCheckedAccepted;
}

} // namespace dvp
