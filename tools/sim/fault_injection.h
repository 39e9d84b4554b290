// Faults a test asks the simulated line to make: lost requests, injected
// exceptions, corrupted replies. Seeded, so that a test run repeats.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <random>

namespace dvpsim {

struct FaultSettings {
    double dropProbability = 0;      // request lost: not executed, no reply
    double exceptionProbability = 0; // refused with an exception, not executed
    double corruptProbability = 0;   // reply sent with one hex digit changed
    uint32_t seed = 0;
};

enum class FaultKind { None, Drop, Exception };

class FaultInjector {
public:
    explicit FaultInjector(const FaultSettings &settings);

    // What happens to the next request.
    FaultKind nextRequestFault();
    // The reply, or a copy with one hex digit changed so its checksum fails.
    QByteArray maybeCorrupt(const QByteArray &reply);

private:
    bool happens(double probability);

    FaultSettings settings_;
    std::mt19937 random_;
};

} // namespace dvpsim
