// How long a request waits for its reply: the time-out, the time the
// request and the reply take on a slow line, and for a station that has
// answered after its time-out, longer.
#pragma once

#include <QHash>
#include <QString>

namespace dvphost {

// The pace of the serial line behind the link; baud 0: none to count.
struct LineRate {
    int baud = 0;
    int bitsPerCharacter = 10; // start, data, parity and stop bits
};

// Milliseconds that characters take on the line, rounded up.
int WireTimeMs(int characters, const LineRate &rate);

// "1.3 s", "2 s".
QString Seconds(int ms);

class StationWaits {
public:
    // longestMs: the bound of every wait, never below timeoutMs.
    StationWaits(int timeoutMs, int longestMs);

    int waitMs(int station) const { return waits_.value(station, timeoutMs_); }
    int longestMs() const { return longestMs_; }
    // A reply of station came lateMs after its request, past its wait:
    // the wait grows to half as long again, within the bound. The sentence
    // that says so, the first time for a station; empty otherwise.
    QString noteLate(int station, int lateMs);

private:
    int timeoutMs_;
    int longestMs_;
    QHash<int, int> waits_; // stations that answered late
};

} // namespace dvphost
