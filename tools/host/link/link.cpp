#include "tools/host/link/link.h"

namespace dvphost {

void Discarded::add(const QByteArray &bytes)
{
    if (head.size() < kKeptBytes)
        head.append(bytes.left(kKeptBytes - int(head.size())));
    count += bytes.size();
}

void Link::dropArrived(Discarded &discarded)
{
    // What is there now, as one look: a peer that sends without pause
    // would keep a drain going.
    constexpr qint64 kOneLook = 1 << 16;
    QByteArray chunk;
    while (discarded.count < kOneLook && readSome(chunk, 0)) {
        discarded.add(chunk);
        chunk.clear();
    }
}

} // namespace dvphost
