// What the line handling reads from a frame's characters, without the
// driver: whether it is Modbus ASCII, whether the PLC answers it with itself.
#pragma once

#include <QByteArray>

namespace dvphost {

// No ASCII frame is longer; what runs on without LF is cut here.
constexpr int kLongestFrame = 1024;

bool IsAsciiFrame(const QByteArray &frame);
// The message bytes of a Modbus ASCII frame whose LRC holds, the LRC
// dropped; empty for any other frame.
QByteArray MessageOf(const QByteArray &frame);
// The LRC of message bytes, as a frame carries it.
int LrcOf(const QByteArray &message);
// The Modbus ASCII frame of message bytes, its LRC added.
QByteArray AsciiFrameOf(const QByteArray &message);
// A write of one point, whose reply equals its request byte for byte.
bool RepliedWithItself(const QByteArray &request);
// The read of the point that a write of one point is for.
QByteArray ReadOfSamePoint(const QByteArray &write);
// reply, to ReadOfSamePoint(write), holds the value write wrote.
bool HoldsWrittenPoint(const QByteArray &reply, const QByteArray &write);
// A whole Modbus ASCII frame that only a master sends: a read request,
// whose fields make no reply of its function, or a request to write several
// elements, which carries their values. A write of one element reads the
// same both ways and is not one.
bool LooksLikeRequest(const QByteArray &frame);
// Some frame from ':' to LF within bytes looks like a request.
bool HoldsRequest(const QByteArray &bytes);

} // namespace dvphost
