// How long a request waits for its reply: the time-out, the time the
// request and the reply take on a slow line, and for a block of a station
// that has answered it after its time-out, longer.
#pragma once

#include "tools/host/line/request_block.h"

#include <QHash>
#include <QMap>
#include <QString>

namespace dvphost {

// The pace of the serial line behind the link; baud 0: none to count.
struct LineRate {
    int baud = 0;
    int bitsPerCharacter = 10; // start, data, parity and stop bits
};

// Milliseconds and microseconds that characters take on the line, rounded
// up.
int WireTimeMs(int characters, const LineRate &rate);
qint64 WireTimeUs(int characters, const LineRate &rate);

// "1.3 s", "2 s".
QString Seconds(int ms);

class StationWaits {
public:
    // longestMs: the bound of every wait, never below timeoutMs.
    StationWaits(int timeoutMs, int longestMs);

    // The longest wait learned for the station's blocks of this size or
    // smaller (a larger block takes no less), else the time-out.
    int waitMs(int station, const RequestBlock &block) const;
    int longestMs() const { return longestMs_; }
    // A block goes to station: a late block is late alone (and named so)
    // when the station has been sent smaller ones.
    void noteSent(int station, const RequestBlock &block);
    // A reply of station to block came lateMs after its request, past its
    // wait: the wait of that block and larger, or of every block where it
    // is the smallest sent, grows to half as long again, within the bound.
    // The sentence that says so, the first time for a station's block;
    // empty otherwise.
    QString noteLate(int station, const RequestBlock &block, int lateMs);
    // A reply of station to block came ageMs after its request. Within the
    // time-out, from a block smaller than the one that made the whole
    // station late, it shows that lateness to be the larger block's.
    void noteAnswered(int station, const RequestBlock &block, qint64 ageMs);

private:
    struct Learned {
        int smallestCharacters = -1; // of the blocks sent to it
        QMap<int, int> waitMs;       // from blocks of these characters on -> wait
        // Of the smallest block that made the station late as a whole (the
        // wait from 0 characters on).
        int wholeFromCharacters = 0;
    };

    int timeoutMs_;
    int longestMs_;
    QHash<int, Learned> stations_;
};

} // namespace dvphost
