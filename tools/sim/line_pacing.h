// How long a reply waits before it goes out.
#pragma once

namespace dvpsim {

// The fixed delay plus, at a line rate, the time the request and the reply
// take on a serial line of that speed at 10 bits per character.
int ReplyDelayMs(int fixedDelayMs, int lineRateBaud, int requestLength, int replyLength);

} // namespace dvpsim
