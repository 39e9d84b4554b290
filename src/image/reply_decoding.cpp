#include "image/reply_decoding.h"

#include "device/device_map.h"
#include "image/index_range.h"
#include "protocol/checksums.h"

namespace dvp {

namespace {

// Only the low 4 bits of a digit count, so lower-case digits decode like
// upper-case ones.
uint32_t HexAt(const QByteArray &reply, int index, int digits)
{
    uint32_t value = 0;
    for (int d = 0; d < digits; ++d)
        value = (value << 4) | (uint32_t(HexToNibble(uint8_t(reply.at(index + d)))) & 0xF);
    return value;
}

// Elements of the reply data that a decode may take: complete in the reply
// and landing inside the target.
IndexRange DecodableElements(const QByteArray &reply, int dataOffset, int elements, int width,
                             IndexRange inTarget)
{
    return Intersect(CompleteElements(dataOffset, elements, width, reply.size()), inTarget);
}

// Characters per element in the reply data; 0 for no device.
int DigitsPerElement(int deviceType)
{
    switch (ElementKindOf(deviceType)) {
    case ElementKind::Bit: return 2;
    case ElementKind::Word: return 4;
    case ElementKind::DoubleWord: return 8;
    case ElementKind::None: break;
    }
    return 0;
}

// Every element gets its entry, emptied; a complete one then holds its value
// bytes, least significant first (for bits: the one byte of 8 points).
void DecodeMultiStation(const QByteArray &reply, int dataOffset, int dataLength,
                        const VarRequest &request, StationRegisterList &store)
{
    const int t = request.deviceType;
    const int digits = DigitsPerElement(t);
    if (digits == 0)
        return;
    const int keyStride = IsBitDevice(t) ? 8 : 1;
    const int elements = dataLength / digits;
    const IndexRange keys = IndicesInside(request.start, elements, ElementsHeld(t), keyStride);
    const IndexRange complete = CompleteElements(dataOffset, elements, digits, reply.size());
    for (int i = keys.begin; i < keys.end; ++i) {
        const int key = int(request.start + int64_t(keyStride) * i);
        QByteArray &value = store[store.FindOrAddStationRegister(request.station, t, key)].value;
        value.clear();
        if (i < complete.begin || i >= complete.end)
            continue;
        const uint32_t element = HexAt(reply, dataOffset + digits * i, digits);
        for (int b = 0; b < digits / 2; ++b)
            value.append(char((element >> (8 * b)) & 0xFF));
    }
}

} // namespace

void DecodeBits(const QByteArray &reply, int dataOffset, int dataLength, int start, BitSpan bits)
{
    // Each data byte replaces a whole byte of 8 points.
    const int firstByte = start / 8;
    const int groups = dataLength / 2;
    const IndexRange elements = DecodableElements(reply, dataOffset, groups, 2,
                                                  IndicesInside(firstByte, groups, bits.points / 8));
    for (int i = elements.begin; i < elements.end; ++i)
        bits.data[firstByte + i] = uint8_t(HexAt(reply, dataOffset + 2 * i, 2));
}

void DecodeWords(const QByteArray &reply, int dataOffset, int dataLength, int start,
                 WordSpan words)
{
    const int count = dataLength / 4;
    const IndexRange elements =
        DecodableElements(reply, dataOffset, count, 4, IndicesInside(start, count, words.count));
    for (int i = elements.begin; i < elements.end; ++i)
        words.data[start + i] = uint16_t(HexAt(reply, dataOffset + 4 * i, 4));
}

void DecodeDoubleWords(const QByteArray &reply, int dataOffset, int dataLength, int start,
                       DoubleWordSpan values)
{
    // A counter number below 200 has no offset.
    if (start < 0)
        return;
    const int count = dataLength / 8;
    const IndexRange elements =
        DecodableElements(reply, dataOffset, count, 8, IndicesInside(start, count, values.count));
    for (int i = elements.begin; i < elements.end; ++i)
        values.data[start + i] = HexAt(reply, dataOffset + 8 * i, 8);
}

void DecodeReply(const QByteArray &reply, const ComFrame &frame, bool multiStation,
                 RegisterImage &image, StationRegisterList &store)
{
    const VarRequest &request = frame.request;
    if (multiStation) {
        DecodeMultiStation(reply, frame.dataOffset, frame.dataLength, request, store);
        return;
    }
    switch (ElementKindOf(request.deviceType)) {
    case ElementKind::Bit:
        DecodeBits(reply, frame.dataOffset, frame.dataLength, request.start,
                   BitsOf(image, request.deviceType));
        break;
    case ElementKind::Word:
        DecodeWords(reply, frame.dataOffset, frame.dataLength, request.start,
                    WordsOf(image, request.deviceType));
        break;
    case ElementKind::DoubleWord:
        DecodeDoubleWords(reply, frame.dataOffset, frame.dataLength, request.start,
                          DoubleWordsOf(image, request.deviceType));
        break;
    case ElementKind::None:
        break;
    }
}

} // namespace dvp
