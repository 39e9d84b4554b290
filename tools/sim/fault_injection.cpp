#include "tools/sim/fault_injection.h"

#include "tools/sim/plc_ascii.h"

namespace dvpsim {

FaultInjector::FaultInjector(const FaultSettings &settings)
    : settings_(settings), random_(settings.seed)
{
}

bool FaultInjector::happens(double probability)
{
    if (probability <= 0)
        return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < probability;
}

FaultKind FaultInjector::nextRequestFault()
{
    if (happens(settings_.dropProbability))
        return FaultKind::Drop;
    if (happens(settings_.exceptionProbability))
        return FaultKind::Exception;
    return FaultKind::None;
}

QByteArray FaultInjector::maybeCorrupt(const QByteArray &reply)
{
    // The digits lie between ":" and CR LF; one changed digit moves the byte
    // sum by less than 256, so the LRC always catches it.
    const int digits = int(reply.size()) - 3;
    if (digits < 1 || !happens(settings_.corruptProbability))
        return reply;
    const int at = 1 + std::uniform_int_distribution<int>(0, digits - 1)(random_);
    const int shift = std::uniform_int_distribution<int>(1, 15)(random_);
    QByteArray corrupted = reply;
    corrupted[at] = HexDigit(HexDigitValue(reply.at(at)) + shift);
    return corrupted;
}

qint64 FaultInjector::lateByUs()
{
    if (!happens(settings_.lateProbability))
        return 0;
    const qint64 mostUs = qint64(settings_.lateMaxMs) * 1000;
    return std::uniform_int_distribution<qint64>(0, mostUs)(random_);
}

int FaultInjector::copyAfterMs()
{
    if (!happens(settings_.duplicateProbability))
        return -1;
    return std::uniform_int_distribution<int>(0, settings_.duplicateMaxMs)(random_);
}

} // namespace dvpsim
