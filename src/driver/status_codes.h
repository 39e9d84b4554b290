// The outcome codes DataCom reports in the result record.
#pragma once

#include "dvp_driver.h"

#include <cstdint>

namespace dvp {

// Failure kinds by reply path; the code is refined by the request's hostCode.
enum ReplyKind : int {
    DecodedAccepted = 0,
    DecodedRejected = 1,
    DecodedNothingReceived = 2,
    DecodedWrongLength = 3,
    CheckedAccepted = 4,
    CheckedRejected = 5,
    CheckedNothingReceived = 6,
    CheckedWrongLength = 7,
};

int32_t MakeStatusCode(int kind, int32_t hostCode);
bool IsAcceptedStatus(int32_t status);

} // namespace dvp
