// How long a reply waits before it goes out.
#pragma once

#include <QtGlobal>

namespace dvpsim {

// Microseconds from the request's last character to the reply: the fixed
// delay plus, at a line rate, the time the request and the reply take on a
// serial line of that speed at 10 bits per character, rounded up.
qint64 ReplyDelayUs(int fixedDelayMs, int lineRateBaud, int requestLength, int replyLength);

} // namespace dvpsim
