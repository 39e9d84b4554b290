// The exception codes a PLC or a gateway answers with: their names, and
// whether a resend can change the answer. dvp-host's words, its rule for
// ending a job and its help follow from this one table; README.md lists it.
#pragma once

namespace dvp {

enum class ExceptionOutcome {
    Final,  // the same request gets the same answer: the job ends at once
    Resent, // the PLC may answer otherwise later
};

struct ExceptionCode {
    int code;
    const char *name;
    ExceptionOutcome outcome;
};

inline constexpr ExceptionCode kExceptionCodes[] = {
    {0x01, "illegal function", ExceptionOutcome::Final},
    {0x02, "illegal data address", ExceptionOutcome::Final},
    {0x03, "illegal data value", ExceptionOutcome::Final},
    {0x04, "device failure", ExceptionOutcome::Resent},
    {0x05, "acknowledge", ExceptionOutcome::Resent},
    {0x06, "device busy", ExceptionOutcome::Resent},
    {0x07, "negative acknowledge", ExceptionOutcome::Resent},
    {0x08, "memory parity error", ExceptionOutcome::Resent},
    {0x0A, "gateway path unavailable", ExceptionOutcome::Final},
    {0x0B, "gateway target failed to respond", ExceptionOutcome::Final},
};

// "unknown" for a code the table does not hold.
const char *ExceptionName(int code);
// A code the table does not hold is resent.
bool IsFinalException(int code);

} // namespace dvp
