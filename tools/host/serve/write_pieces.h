// A client's write cut into pieces the driver sends as one job each: a
// point, or a block of registers one frame carries. Queued one at a time,
// each after the one before was confirmed, so that a failure part-way
// names the elements written.
#pragma once

#include "tools/host/serve/protocol_map.h"

#include <QByteArray>
#include <QVector>

namespace dvphost {

struct WritePiece {
    ElementRange elements;
    QByteArray values;     // the driver's value bytes of elements
    int transferCount = 0; // as SetRegisterData counts: 32-bit counters in 16-bit words
};

// values: the driver's value bytes of all of elements; blockLength: the
// largest number of words in one request (--block).
QVector<WritePiece> CutWrite(const ElementRange &elements, const QByteArray &values,
                             int blockLength);

} // namespace dvphost
