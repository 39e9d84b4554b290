// The Modbus ASCII envelope: ":" + hex of the message bytes + LRC + CR LF.
#pragma once

#include <QByteArray>

namespace dvp {

QByteArray EncodeAsciiFrame(const QByteArray &message);

} // namespace dvp
