#include "image/reply_decoding.h"

#include "device/device_table.h"
#include "image/index_range.h"
#include "rules/checksums.h"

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

// Each element of the reply data, 2 * sizeof(Value) digits, replaces
// data[start + i]; only elements complete in the reply and landing inside
// the array are taken.
template <typename Value> void DecodeValues(const QByteArray &reply, int dataOffset, int dataLength,
                                            int start, Value *data, int size)
{
    constexpr int digits = 2 * int(sizeof(Value));
    const int count = dataLength / digits;
    const IndexRange elements = Intersect(CompleteElements(dataOffset, count, digits, reply.size()),
                                          IndicesInside(start, count, size));
    for (int i = elements.begin; i < elements.end; ++i)
        data[start + i] = Value(HexAt(reply, dataOffset + digits * i, digits));
}

// Every element gets its entry, emptied; a complete one then holds its value
// bytes, least significant first (for bits: the one byte of 8 points).
void DecodeMultiStation(const QByteArray &reply, int dataOffset, int dataLength,
                        const VarRequest &request, const DeviceRow &row, StationRegisterList &store)
{
    const int digits = row.replyChars;
    if (digits == 0)
        return;
    const int keyStride = row.kind == ElementKind::Bit ? 8 : 1;
    const int elements = dataLength / digits;
    const IndexRange keys = IndicesInside(request.start, elements, row.elementsHeld, keyStride);
    const IndexRange complete = CompleteElements(dataOffset, elements, digits, reply.size());
    if (keys.empty())
        return;
    StationDevice &device = store.device(request.station, request.deviceType);
    for (int i = keys.begin; i < keys.end; ++i) {
        const int key = int(request.start + int64_t(keyStride) * i);
        StationValue &value = store.findOrAdd(device, key);
        if (i < complete.begin || i >= complete.end) {
            value.clear();
            continue;
        }
        const uint32_t element = HexAt(reply, dataOffset + digits * i, digits);
        char bytes[StationValue::kMaxBytes];
        for (int b = 0; b < digits / 2; ++b)
            bytes[b] = char((element >> (8 * b)) & 0xFF);
        value.assign(bytes, digits / 2);
    }
}

void DecodeBits(const QByteArray &reply, int dataOffset, int dataLength, int start, BitSpan bits)
{
    // Each data byte replaces a whole byte of 8 points.
    DecodeValues(reply, dataOffset, dataLength, start / 8, bits.data, bits.points / 8);
}

void DecodeWords(const QByteArray &reply, int dataOffset, int dataLength, int start, WordSpan words)
{
    DecodeValues(reply, dataOffset, dataLength, start, words.data, words.count);
}

void DecodeDoubleWords(const QByteArray &reply, int dataOffset, int dataLength, int start,
                       DoubleWordSpan values)
{
    // A counter number below 200 has no offset.
    if (start < 0)
        return;
    DecodeValues(reply, dataOffset, dataLength, start, values.data, values.count);
}

} // namespace

void DecodeReply(const QByteArray &reply, const ComFrame &frame, bool multiStation,
                 RegisterImage &image, StationRegisterList &store)
{
    const VarRequest &request = frame.request;
    // The one lookup of the device: everything below takes its row.
    const DeviceRow *device = FindDevice(request.deviceType);
    if (!device)
        return;
    if (multiStation) {
        DecodeMultiStation(reply, frame.dataOffset, frame.dataLength, request, *device, store);
        return;
    }
    switch (device->kind) {
    case ElementKind::Bit:
        DecodeBits(reply, frame.dataOffset, frame.dataLength, request.start,
                   BitsOf(image, *device));
        break;
    case ElementKind::Word:
        DecodeWords(reply, frame.dataOffset, frame.dataLength, request.start,
                    WordsOf(image, *device));
        break;
    case ElementKind::DoubleWord:
        DecodeDoubleWords(reply, frame.dataOffset, frame.dataLength, request.start,
                          DoubleWordsOf(image, *device));
        break;
    case ElementKind::None: break;
    }
}

} // namespace dvp
