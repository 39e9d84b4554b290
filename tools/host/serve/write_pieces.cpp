#include "tools/host/serve/write_pieces.h"

#include "tools/host/model/plc_variable.h"

namespace dvphost {

QVector<WritePiece> CutWrite(const ElementRange &elements, const QByteArray &values,
                             int blockLength)
{
    const int width = ValueWidth(elements.deviceType);
    // The driver writes points one at a time, and a 32-bit counter's two
    // words always in one frame.
    const int perPiece = width == 1 ? 1 : width == 4 ? qMax(1, blockLength / 2) : blockLength;
    QVector<WritePiece> pieces;
    for (int done = 0; done < elements.count; done += perPiece) {
        WritePiece piece;
        const int count = qMin(perPiece, elements.count - done);
        piece.elements = ElementRange{elements.deviceType, elements.offset + done, count};
        piece.values = values.mid(done * width, count * width);
        piece.transferCount = width == 4 ? 2 * count : count;
        pieces.append(piece);
    }
    return pieces;
}

} // namespace dvphost
