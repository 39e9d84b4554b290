#include "lists/read_list_rebuild.h"

#include "device/address_text.h"
#include "device/device_map.h"
#include "device/range_check.h"
#include "lists/bit_groups.h"

#include <algorithm>
#include <iterator>

namespace dvp {

namespace {

constexpr size_t kDevices = std::size(kDeviceTable);
// Item stations are 8 bits wide.
constexpr size_t kStations = 256;

// The device's row in the device table, for a device type that names one.
size_t DeviceIndex(int deviceType)
{
    return size_t(FindDevice(deviceType) - kDeviceTable);
}

// The blocks' requests: the template, with the fields of the item whose
// chunk opens the block.
class BlockMaker {
public:
    BlockMaker(const QList<ReadVarItem> &items, const RebuildSettings &settings)
        : items_(items), settings_(settings)
    {
        template_.hostRef = -1;
        template_.variantFlag = settings.frameVariant;
        template_.requestTag = settings.requestTag;
    }

    int stationOf(const ReadVarItem &item) const
    {
        return settings_.multiStation ? item.station : settings_.station;
    }

    VarRequest operator()(const Chunk &chunk) const
    {
        const ReadVarItem &item = items_.at(chunk.item);
        VarRequest request = template_;
        request.station = stationOf(item);
        request.nameText = item.nameText;
        request.addressText = item.addressText;
        request.deviceType = item.deviceType;
        request.start = chunk.start;
        request.count = chunk.count;
        return request;
    }

private:
    const QList<ReadVarItem> &items_;
    const RebuildSettings &settings_;
    VarRequest template_{};
};

// Offset of an item that a station can be asked for in the frame variant,
// or -1.
int ItemOffset(const ReadVarItem &item, int station, int frameVariant)
{
    if (frameVariant != 0 && !ReadableInBinaryVariant(item.deviceType))
        return -1;
    const int offset = ConvertAddressText(item.deviceType, item.addressText);
    if (offset < 0 || !ReadableElements(station, item.deviceType, offset, item.count))
        return -1;
    return offset;
}

// An item of no element reads nothing, yet in multi-station mode it still
// gives its group the place in the read order that the item's own place
// gives it.
bool FixesGroupPlace(const ReadVarItem &item)
{
    if (item.count != 0 || !IsDeviceType(item.deviceType))
        return false;
    const int offset = ConvertAddressText(item.deviceType, item.addressText);
    return offset >= 0 && ElementsInRange(item.deviceType, offset, 0);
}

// Block length in list-form units, within what one read frame may ask for.
int BlockLimit(int deviceType, int maxBlockLength)
{
    return std::min(maxBlockLength, MaxReadUnits(deviceType));
}

// Groups of a merged bit block: the spare group the merge adds to a span of
// whole groups is left out where the frame could not carry it; the groups
// the span needs always fit, as the chunks and the merge limit see to.
int MergedGroups(int deviceType, qint64 alignedStart, qint64 points)
{
    return std::min(GroupsWithSpare(deviceType, alignedStart, points), MaxReadUnits(deviceType));
}

int ChunkLength(int deviceType, int offset, int maxBlockLength, bool multiStation)
{
    const int limit = BlockLimit(deviceType, maxBlockLength);
    // A chunk that starts inside a group covers one group more than its
    // points fill; the chunks of an item all start at the same place in
    // their groups.
    if (IsBitDevice(deviceType))
        return 8 * (offset % 8 == 0 ? limit : std::min(limit, MaxReadUnits(deviceType) - 1));
    // A single-station DevCV32 chunk is half a block; never let it vanish.
    if (ElementKindOf(deviceType) == ElementKind::DoubleWord && !multiStation)
        return std::max(std::min(maxBlockLength / 2, limit), 1);
    return limit;
}

// No gap limit: a far chunk still joins the block while the span fits.
void MergeWords(const Chunk *first, const Chunk *last, int limit, ChunkList &blocks)
{
    qint64 blockStart = 0;
    qint64 blockLength = 0;
    for (const Chunk *chunk = first; chunk != last; ++chunk) {
        const qint64 end = qint64(chunk->start) + chunk->count;
        if (chunk != first) {
            const qint64 blockEnd = blockStart + blockLength;
            if (chunk->start < blockEnd && end <= blockEnd)
                continue;
            const qint64 span = end - blockStart;
            if (span <= limit) {
                blockLength = span;
                blocks.back().count = int(span);
                continue;
            }
        }
        blocks.push_back(*chunk);
        blockStart = chunk->start;
        blockLength = chunk->count;
    }
}

// Blocks start at a multiple of 8 and count 8-point groups.
void MergeBits(const Chunk *first, const Chunk *last, int deviceType, int limitPoints,
               ChunkList &blocks)
{
    qint64 blockStart = 0;
    qint64 blockGroups = 0;
    for (const Chunk *chunk = first; chunk != last; ++chunk) {
        const qint64 end = qint64(chunk->start) + chunk->count;
        const int inGroup = chunk->start % 8;
        Chunk block{chunk->start - inGroup, 0, chunk->item};
        if (chunk == first) {
            block.count = GroupsCovering(qint64(inGroup) + chunk->count);
        } else {
            const qint64 blockEnd = blockStart + 8 * blockGroups;
            if (chunk->start < blockEnd && end <= blockEnd)
                continue;
            const qint64 span = end - blockStart;
            if (span <= limitPoints) {
                blockGroups = MergedGroups(deviceType, blockStart, span);
                blocks.back().count = int(blockGroups);
                continue;
            }
            block.count = MergedGroups(deviceType, block.start, qint64(inGroup) + chunk->count);
        }
        blocks.push_back(block);
        blockStart = block.start;
        blockGroups = block.count;
    }
}

// Where an item's chunks go, and how it is cut into them.
struct ItemPlace {
    int group = -1; // none: the item reads nothing
    int offset = 0;
    int count = 0;
    int length = 1;
};

// Every group's chunks in one array, each group's run after the one before,
// so that a group costs no allocation of its own, however few its chunks.
// Groups are numbered in the order they are read.
class Grouping {
public:
    explicit Grouping(int items) : places_(size_t(items)) {}

    int addGroup(int deviceType)
    {
        deviceTypes_.push_back(deviceType);
        runs_.push_back(0);
        return int(deviceTypes_.size()) - 1;
    }
    void place(int item, int group, int offset, int count, int length)
    {
        places_[size_t(item)] = ItemPlace{group, offset, count, std::max(length, 1)};
        runs_[size_t(group)] += size_t(ChunkCount(count, std::max(length, 1)));
    }

    // Each group's chunks sorted by start and merged into blocks, the groups
    // in their order. Of equal starts, the first item's chunk opens the
    // block, or the last one's with newestFirst.
    ChunkList blocks(int maxBlockLength, bool newestFirst);

private:
    // Chunks in item order, each group's reversed with newestFirst; runs_
    // become the ends of the groups' runs.
    void layOut(bool newestFirst);

    std::vector<ItemPlace> places_;
    std::vector<int> deviceTypes_;
    std::vector<size_t> runs_; // per group: its chunks, then the end of its run
    ChunkList chunks_;
};

void Grouping::layOut(bool newestFirst)
{
    // Where each group's next chunk goes: from its run's far end with newestFirst.
    std::vector<size_t> next(runs_.size());
    size_t end = 0;
    for (size_t g = 0; g < runs_.size(); ++g) {
        next[g] = newestFirst ? end + runs_[g] : end;
        end += runs_[g];
        runs_[g] = end;
    }
    chunks_.resize(end);
    for (int i = 0; i < int(places_.size()); ++i) {
        const ItemPlace &place = places_[size_t(i)];
        if (place.group < 0)
            continue;
        size_t &at = next[size_t(place.group)];
        for (int k = 0, n = ChunkCount(place.count, place.length); k < n; ++k)
            chunks_[newestFirst ? --at : at++] =
                NthChunk(place.offset, place.count, place.length, i, k);
    }
}

ChunkList Grouping::blocks(int maxBlockLength, bool newestFirst)
{
    layOut(newestFirst);
    ChunkList blocks;
    for (size_t g = 0; g < runs_.size(); ++g) {
        Chunk *first = chunks_.data() + (g == 0 ? 0 : runs_[g - 1]);
        Chunk *last = chunks_.data() + runs_[g];
        SortChunks(first, last);
        const int deviceType = deviceTypes_[g];
        const int limit = BlockLimit(deviceType, maxBlockLength);
        if (IsBitDevice(deviceType))
            MergeBits(first, last, deviceType, 8 * limit, blocks);
        else
            MergeWords(first, last, limit, blocks);
    }
    return blocks;
}

// Blocks by device, in the order of the device table.
ChunkList SingleStationBlocks(const QList<ReadVarItem> &items, int station, int maxBlockLength,
                              int frameVariant)
{
    Grouping grouping(int(items.size()));
    for (const DeviceRow &row : kDeviceTable)
        grouping.addGroup(row.deviceType);
    for (int i = 0; i < int(items.size()); ++i) {
        const ReadVarItem &item = items.at(i);
        const int offset = ItemOffset(item, station, frameVariant);
        if (offset >= 0)
            grouping.place(i, int(DeviceIndex(item.deviceType)), offset, item.count,
                           ChunkLength(item.deviceType, offset, maxBlockLength, false));
    }
    return grouping.blocks(maxBlockLength, false);
}

// Items are grouped by device type and station, the groups kept in the order
// of their first item; under each key the newest item comes first, as the
// grouping has always held them.
ChunkList MultiStationBlocks(const QList<ReadVarItem> &items, int maxBlockLength, int frameVariant)
{
    Grouping grouping(int(items.size()));
    std::vector<int> groupOfKey(kDevices * kStations, -1);
    for (int i = 0; i < int(items.size()); ++i) {
        const ReadVarItem &item = items.at(i);
        const int offset = ItemOffset(item, item.station, frameVariant);
        if (offset < 0 && !FixesGroupPlace(item))
            continue;
        int &group = groupOfKey[DeviceIndex(item.deviceType) * kStations + item.station];
        if (group < 0)
            group = grouping.addGroup(item.deviceType);
        if (offset >= 0)
            grouping.place(i, group, offset, item.count,
                           ChunkLength(item.deviceType, offset, maxBlockLength, true));
    }
    return grouping.blocks(maxBlockLength, true);
}

} // namespace

int ChunkCount(int count, int length)
{
    return count > 0 ? int((qint64(count) + length - 1) / length) : 0;
}

Chunk NthChunk(int start, int count, int length, int item, int k)
{
    const qint64 done = qint64(k) * length;
    return Chunk{int(start + done), int(std::min(qint64(length), count - done)), item};
}

void SortChunks(Chunk *first, Chunk *last)
{
    std::stable_sort(first, last, [](const Chunk &a, const Chunk &b) { return a.start < b.start; });
}

RebuildResult BuildReadList(const QList<ReadVarItem> &items, const RebuildSettings &settings)
{
    const int maxBlockLength = std::max(settings.maxBlockLength, 1);
    const ChunkList blocks = settings.multiStation
        ? MultiStationBlocks(items, maxBlockLength, settings.frameVariant)
        : SingleStationBlocks(items, settings.station, maxBlockLength, settings.frameVariant);
    const BlockMaker makeBlock(items, settings);
    RebuildResult rebuilt;
    rebuilt.readList.reserve(int(blocks.size()));
    for (const Chunk &block : blocks)
        AppendRequest(rebuilt.readList, makeBlock(block));
    if (settings.multiStation)
        rebuilt.result = int(rebuilt.readList.size());
    return rebuilt;
}

} // namespace dvp
