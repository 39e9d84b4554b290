// What the line handling reads from a frame's characters, without the
// driver: whether it is Modbus ASCII, whether the PLC answers it with itself.
#pragma once

#include <QByteArray>

namespace dvphost {

bool IsAsciiFrame(const QByteArray &frame);
// A write of one point, whose reply equals its request byte for byte.
bool RepliedWithItself(const QByteArray &request);
// The read of the point that a write of one point is for.
QByteArray ReadOfSamePoint(const QByteArray &write);

} // namespace dvphost
