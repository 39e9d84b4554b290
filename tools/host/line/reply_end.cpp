/*
 * Cuts a reply at its first LF or at its known length, whichever comes first.
 */
#include "tools/host/line/reply_end.h"

namespace dvphost {

int ReplyEnd(const QByteArray &received, int replyLength)
{
    const int scanned =
        replyLength > 0 ? qMin(int(received.size()), replyLength) : int(received.size());
    const int lineFeed = int(received.indexOf('\n'));
    // With a replyLength of 8, an LF at index 8 is past the reply.
    if (lineFeed >= 0 && lineFeed < scanned)
        return lineFeed + 1;
    if (replyLength > 0 && int(received.size()) >= replyLength)
        return replyLength;
    return -1;
}

} // namespace dvphost
