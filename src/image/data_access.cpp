#include "image/data_access.h"

#include "device/device_map.h"
#include "image/index_range.h"

namespace dvp {

namespace {

uint8_t ByteAt(const QByteArray &bytes, int index)
{
    return uint8_t(bytes.at(index));
}

// A value byte of 1 turns the point on, any other turns it off.
uint8_t WithPoint(uint8_t group, int point, uint8_t value)
{
    const uint8_t bit = uint8_t(1u << (point & 7));
    return value == 1 ? uint8_t(group | bit) : uint8_t(group & ~bit);
}

// Elements a store takes: inside the array and with all `width` of their
// value bytes given.
IndexRange StoredElements(int start, int count, int size, const QByteArray &values, int width)
{
    return Intersect(IndicesInside(start, count, size),
                     MakeIndexRange(0, int(values.size()) / width));
}

// Elements a fetch writes out. A range that starts before the array would
// leave a gap in the output, so it writes none.
IndexRange FetchedElements(int start, int count, int size)
{
    return start < 0 ? IndexRange{} : IndicesInside(start, count, size);
}

// Room for `size` output bytes; bytes past the old end start as zero, the
// rest keep what the caller had there.
char *OutputOfSize(QByteArray &out, int size)
{
    if (int(out.size()) < size)
        out.append(QByteArray(size - int(out.size()), '\0'));
    return out.data();
}

// Little-endian values of sizeof(Value) bytes each; an element whose bytes
// are missing keeps its old value.
template <typename Value>
void StoreValues(Value *data, int size, int start, int elements, const QByteArray &bytes)
{
    constexpr int width = int(sizeof(Value));
    const IndexRange range = StoredElements(start, elements, size, bytes, width);
    for (int k = range.begin; k < range.end; ++k) {
        uint32_t value = 0;
        for (int b = width - 1; b >= 0; --b)
            value = (value << 8) | ByteAt(bytes, width * k + b);
        data[start + k] = Value(value);
    }
}

template <typename Value>
void FetchValues(const Value *data, int size, int start, int elements, QByteArray &out)
{
    constexpr int width = int(sizeof(Value));
    const IndexRange range = FetchedElements(start, elements, size);
    if (range.empty())
        return;
    char *bytes = OutputOfSize(out, width * range.end);
    for (int k = range.begin; k < range.end; ++k) {
        const uint32_t value = data[start + k];
        for (int b = 0; b < width; ++b)
            bytes[width * k + b] = char((value >> (8 * b)) & 0xFF);
    }
}

// Word devices and DevCV32 in the station store: one entry per element
// holding its `width` value bytes.
void StoreStationValues(StationRegisterList &store, const VarRequest &request, int elements,
                        int width)
{
    const IndexRange range = StoredElements(
        request.start, elements, ElementsHeld(request.deviceType), request.valueBytes, width);
    if (range.empty())
        return;
    StationDevice &device = store.device(request.station, request.deviceType);
    const char *bytes = request.valueBytes.constData();
    for (int k = range.begin; k < range.end; ++k)
        store.findOrAdd(device, request.start + k).assign(bytes + width * k, width);
}

void StoreStationBits(StationRegisterList &store, const VarRequest &request)
{
    const IndexRange range = StoredElements(
        request.start, request.count, ElementsHeld(request.deviceType), request.valueBytes, 1);
    if (range.empty())
        return;
    StationDevice &device = store.device(request.station, request.deviceType);
    for (int i = range.begin; i < range.end; ++i) {
        const int point = request.start + i;
        StationValue &group = store.findOrAdd(device, point & ~7);
        const uint8_t old = group.size() > 0 ? group.at(0) : 0;
        const char updated = char(WithPoint(old, point, ByteAt(request.valueBytes, i)));
        group.assign(&updated, 1);
    }
}

void FetchStationValues(StationRegisterList &store, int deviceType, int start, int station,
                        int elements, int width, QByteArray &out)
{
    const IndexRange range = FetchedElements(start, elements, ElementsHeld(deviceType));
    if (range.empty())
        return;
    char *bytes = OutputOfSize(out, width * range.end);
    StationDevice &device = store.device(station, deviceType);
    for (int k = range.begin; k < range.end; ++k) {
        const StationValue &value = store.findOrAdd(device, start + k);
        const bool complete = value.size() >= width;
        for (int b = 0; b < width; ++b)
            bytes[width * k + b] = complete ? char(value.at(b)) : '\0';
    }
}

void FetchStationBits(StationRegisterList &store, int deviceType, int start, int station, int count,
                      QByteArray &out)
{
    const IndexRange range = FetchedElements(start, count, ElementsHeld(deviceType));
    if (range.empty())
        return;
    char *bytes = OutputOfSize(out, range.end);
    StationDevice &device = store.device(station, deviceType);
    for (int i = range.begin; i < range.end; ++i) {
        const int point = start + i;
        const StationValue &group = store.findOrAdd(device, point & ~7);
        bytes[i] = char(group.size() > 0 ? (group.at(0) >> (point & 7)) & 1 : 0);
    }
}

void StoreBits(BitSpan bits, int start, int count, const QByteArray &values)
{
    const IndexRange range = StoredElements(start, count, bits.points, values, 1);
    for (int i = range.begin; i < range.end; ++i) {
        const int point = start + i;
        uint8_t &group = bits.data[point / 8];
        group = WithPoint(group, point, ByteAt(values, i));
    }
}

void StoreWords(WordSpan words, int start, int count, const QByteArray &values)
{
    StoreValues(words.data, words.count, start, count, values);
}

void StoreDoubleWords(DoubleWordSpan values, int start, int countWords, const QByteArray &bytes)
{
    StoreValues(values.data, values.count, start, countWords / 2, bytes);
}

void FetchBits(BitSpan bits, int start, int count, QByteArray &out)
{
    const IndexRange range = FetchedElements(start, count, bits.points);
    if (range.empty())
        return;
    char *bytes = OutputOfSize(out, range.end);
    for (int i = range.begin; i < range.end; ++i) {
        const int point = start + i;
        bytes[i] = char((bits.data[point / 8] >> (point % 8)) & 1);
    }
}

void FetchWords(WordSpan words, int start, int count, QByteArray &out)
{
    FetchValues(words.data, words.count, start, count, out);
}

void FetchDoubleWords(DoubleWordSpan values, int start, int countWords, QByteArray &out)
{
    FetchValues(values.data, values.count, start, countWords / 2, out);
}

} // namespace

void ApplyWriteToImage(const VarRequest &request, bool multiStation, RegisterImage &image,
                       StationRegisterList &store)
{
    const DeviceRow *device = FindDevice(request.deviceType);
    if (!device)
        return;
    if (multiStation) {
        switch (device->kind) {
        case ElementKind::Bit: StoreStationBits(store, request); break;
        case ElementKind::Word: StoreStationValues(store, request, request.count, 2); break;
        case ElementKind::DoubleWord:
            StoreStationValues(store, request, request.count / 2, 4);
            break;
        case ElementKind::None: break;
        }
        return;
    }
    switch (device->kind) {
    case ElementKind::Bit:
        StoreBits(BitsOf(image, *device), request.start, request.count, request.valueBytes);
        break;
    case ElementKind::Word:
        StoreWords(WordsOf(image, *device), request.start, request.count, request.valueBytes);
        break;
    case ElementKind::DoubleWord:
        StoreDoubleWords(DoubleWordsOf(image, *device), request.start, request.count,
                         request.valueBytes);
        break;
    case ElementKind::None: break;
    }
}

void FetchRegisterData(int deviceType, int offset, int station, int count, bool multiStation,
                       RegisterImage &image, StationRegisterList &store, QByteArray &out)
{
    const DeviceRow *device = FindDevice(deviceType);
    if (!device)
        return;
    if (multiStation) {
        switch (device->kind) {
        case ElementKind::Bit:
            FetchStationBits(store, deviceType, offset, station, count, out);
            break;
        case ElementKind::Word:
            FetchStationValues(store, deviceType, offset, station, count, 2, out);
            break;
        case ElementKind::DoubleWord:
            FetchStationValues(store, deviceType, offset, station, count / 2, 4, out);
            break;
        case ElementKind::None: break;
        }
        return;
    }
    switch (device->kind) {
    case ElementKind::Bit: FetchBits(BitsOf(image, *device), offset, count, out); break;
    case ElementKind::Word: FetchWords(WordsOf(image, *device), offset, count, out); break;
    case ElementKind::DoubleWord:
        FetchDoubleWords(DoubleWordsOf(image, *device), offset, count, out);
        break;
    case ElementKind::None: break;
    }
}

} // namespace dvp
