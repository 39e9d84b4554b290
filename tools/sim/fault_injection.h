// Faults a test asks the simulated line to make: lost requests, injected
// exceptions, corrupted, late and repeated replies, an echoing adapter.
// Seeded, so that a test run repeats.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <random>

namespace dvpsim {

struct FaultSettings {
    double dropProbability = 0;      // request lost: not executed, no reply
    double exceptionProbability = 0; // refused with an exception, not executed
    double corruptProbability = 0;   // reply sent with one hex digit changed
    double duplicateProbability = 0; // reply sent twice, as a repeater may
    int duplicateMaxMs = 10;         // the copy follows 0 to this many ms later
    double lateProbability = 0;      // reply held back beyond its delay
    int lateMaxMs = 0;               // by 0 to this many ms
    bool echo = false;               // every request comes back before its reply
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
    // Microseconds the next reply is late by, beyond its delay.
    qint64 lateByUs();
    // Milliseconds after the next reply its copy follows; -1 for no copy.
    int copyAfterMs();
    bool echoes() const { return settings_.echo; }

private:
    bool happens(double probability);

    FaultSettings settings_;
    std::mt19937 random_;
};

} // namespace dvpsim
