// What one of the line's machines asks for next: the bytes that arrive up
// to a moment of the clock, or nothing more.
#pragma once

#include <QtGlobal>

namespace dvphost {

struct LineStep {
    bool done = false;
    qint64 untilMs = 0; // not done: read what arrives until then at the latest

    static LineStep readUntil(qint64 ms) { return {false, ms}; }
    static LineStep finished() { return {true, 0}; }
};

} // namespace dvphost
