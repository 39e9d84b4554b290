// What the driver's status codes say about a job, for the line's decisions.
#pragma once

namespace dvphost {

bool IsAccepted(int status);
bool IsResendPending(int status);
bool IsFailure(int status); // every other code: the job was given up
// A failure for want of any reply: a time-out, or a station off scan.
bool IsNoReply(int status);

} // namespace dvphost
