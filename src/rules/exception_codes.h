// The exception codes a PLC or a gateway answers with: their names, and
// whether a resend can change the answer. dvp-host's words, its rule for
// ending a job and its help follow from this one table; README.md lists it.
#pragma once

namespace dvp {

enum class ExceptionOutcome {
    Final,  // the same request gets the same answer: the job ends at once
    Resent, // the PLC may answer otherwise later
};

constexpr int kIllegalFunction = 0x01;
constexpr int kIllegalDataAddress = 0x02;
constexpr int kIllegalDataValue = 0x03;
constexpr int kDeviceFailure = 0x04;
constexpr int kAcknowledge = 0x05;
constexpr int kDeviceBusy = 0x06;
constexpr int kNegativeAcknowledge = 0x07;
constexpr int kMemoryParityError = 0x08;
constexpr int kGatewayPathUnavailable = 0x0A;
constexpr int kGatewayTargetFailed = 0x0B;

// A gateway's word that the station behind it is not there: as good as
// silence.
constexpr bool SaysStationAbsent(int code)
{
    return code == kGatewayPathUnavailable || code == kGatewayTargetFailed;
}

struct ExceptionCode {
    int code;
    const char *name;
    ExceptionOutcome outcome;
};

inline constexpr ExceptionCode kExceptionCodes[] = {
    {kIllegalFunction, "illegal function", ExceptionOutcome::Final},
    {kIllegalDataAddress, "illegal data address", ExceptionOutcome::Final},
    {kIllegalDataValue, "illegal data value", ExceptionOutcome::Final},
    {kDeviceFailure, "device failure", ExceptionOutcome::Resent},
    {kAcknowledge, "acknowledge", ExceptionOutcome::Resent},
    {kDeviceBusy, "device busy", ExceptionOutcome::Resent},
    {kNegativeAcknowledge, "negative acknowledge", ExceptionOutcome::Resent},
    {kMemoryParityError, "memory parity error", ExceptionOutcome::Resent},
    {kGatewayPathUnavailable, "gateway path unavailable", ExceptionOutcome::Final},
    {kGatewayTargetFailed, "gateway target failed to respond", ExceptionOutcome::Final},
};

// "unknown" for a code the table does not hold.
const char *ExceptionName(int code);
// A code the table does not hold is resent.
bool IsFinalException(int code);

} // namespace dvp
