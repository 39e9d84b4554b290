// Where a reply ends in the characters received so far.
#pragma once

#include <QByteArray>

namespace dvphost {

// Characters of the complete reply, or -1 while it is incomplete: a reply
// ends at LF, or once replyLength characters have arrived (replyLength <= 0:
// at LF only).
int ReplyEnd(const QByteArray &received, int replyLength);

} // namespace dvphost
