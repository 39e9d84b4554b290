// Writing and reading any Qt I/O device without an event loop, for the
// serial link and, where sockets are not read directly, the TCP link.
#pragma once

#include <QByteArray>

class QIODevice;

namespace dvphost {

// Writes bytes and waits until they have left, for timeoutMs at most.
bool WriteWhole(QIODevice &io, const QByteArray &bytes, int timeoutMs);
// Appends one chunk of what arrives within waitMs (0: only what is there
// already); false when nothing came.
bool ReadSome(QIODevice &io, QByteArray &into, int waitMs);

} // namespace dvphost
