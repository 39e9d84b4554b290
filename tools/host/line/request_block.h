// What a request asks of its station, as its lateness is learned and named
// by: a PLC may take longer over a larger block, so a station late only on
// its large block is waited for longer on that block alone.
#pragma once

#include <QByteArray>
#include <QString>

namespace dvphost {

struct RequestBlock {
    // Of the request and its reply as the driver built them: what the
    // station must take in and give out, the measure blocks are ordered by.
    int characters = 0;
    int function = -1; // a read or write function; -1 for a frame that names no block
    int elements = 0;
};

// requestFrame: Modbus ASCII, as the driver built it; replyLength: the
// characters of its reply.
RequestBlock BlockOf(const QByteArray &requestFrame, int replyLength);
// "100-register reads"; empty for a frame that names no block.
QString WordsOf(const RequestBlock &block);

} // namespace dvphost
