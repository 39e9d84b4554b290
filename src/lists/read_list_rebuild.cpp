#include "lists/read_list_rebuild.h"

#include "device/address_text.h"
#include "device/device_map.h"
#include "device/range_check.h"
#include "lists/bit_groups.h"

#include <algorithm>
#include <array>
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

// Offset of an item that a station can be asked for, or -1.
int ItemOffset(const ReadVarItem &item, int station)
{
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
void MergeWords(const ChunkList &chunks, int limit, const BlockMaker &makeBlock,
                RequestList &readList)
{
    qint64 blockStart = 0;
    qint64 blockLength = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk &chunk = chunks[i];
        const qint64 end = qint64(chunk.start) + chunk.count;
        if (i > 0) {
            const qint64 blockEnd = blockStart + blockLength;
            if (chunk.start < blockEnd && end <= blockEnd)
                continue;
            const qint64 span = end - blockStart;
            if (span <= limit) {
                blockLength = span;
                readList.last().count = int(span);
                continue;
            }
        }
        AppendRequest(readList, makeBlock(chunk));
        blockStart = chunk.start;
        blockLength = chunk.count;
    }
}

// Blocks start at a multiple of 8 and count 8-point groups.
void MergeBits(const ChunkList &chunks, int deviceType, int limitPoints,
               const BlockMaker &makeBlock, RequestList &readList)
{
    qint64 blockStart = 0;
    qint64 blockGroups = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk &chunk = chunks[i];
        const qint64 end = qint64(chunk.start) + chunk.count;
        const int inGroup = chunk.start % 8;
        Chunk block{chunk.start - inGroup, 0, chunk.item};
        if (i == 0) {
            block.count = GroupsCovering(qint64(inGroup) + chunk.count);
        } else {
            const qint64 blockEnd = blockStart + 8 * blockGroups;
            if (chunk.start < blockEnd && end <= blockEnd)
                continue;
            const qint64 span = end - blockStart;
            if (span <= limitPoints) {
                blockGroups = MergedGroups(deviceType, blockStart, span);
                readList.last().count = int(blockGroups);
                continue;
            }
            block.count = MergedGroups(deviceType, block.start, qint64(inGroup) + chunk.count);
        }
        AppendRequest(readList, makeBlock(block));
        blockStart = block.start;
        blockGroups = block.count;
    }
}

void MergeGroup(ChunkList &chunks, int deviceType, int maxBlockLength, const BlockMaker &makeBlock,
                RequestList &readList)
{
    SortByStart(chunks);
    const int limit = BlockLimit(deviceType, maxBlockLength);
    if (IsBitDevice(deviceType))
        MergeBits(chunks, deviceType, 8 * limit, makeBlock, readList);
    else
        MergeWords(chunks, limit, makeBlock, readList);
}

RequestList BuildSingleStation(const QList<ReadVarItem> &items, const BlockMaker &makeBlock,
                               int station, int maxBlockLength)
{
    // Blocks by device, in the order of the device table.
    std::array<ChunkList, kDevices> work;
    for (int i = 0; i < int(items.size()); ++i) {
        const ReadVarItem &item = items.at(i);
        const int offset = ItemOffset(item, station);
        if (offset < 0)
            continue;
        SplitIntoChunks(offset, item.count,
                        ChunkLength(item.deviceType, offset, maxBlockLength, false), i,
                        work[DeviceIndex(item.deviceType)]);
    }
    RequestList readList;
    for (size_t d = 0; d < kDevices; ++d)
        MergeGroup(work[d], kDeviceTable[d].deviceType, maxBlockLength, makeBlock, readList);
    return readList;
}

// Items are grouped by device type and station, the groups kept in the order
// of their first item.
RequestList BuildMultiStation(const QList<ReadVarItem> &items, const BlockMaker &makeBlock,
                              int maxBlockLength)
{
    struct Group {
        int deviceType;
        ChunkList chunks;
    };
    std::vector<Group> groups;
    std::vector<int> groupOfKey(kDevices * kStations, -1);
    for (int i = 0; i < int(items.size()); ++i) {
        const ReadVarItem &item = items.at(i);
        const int offset = ItemOffset(item, item.station);
        if (offset < 0 && !FixesGroupPlace(item))
            continue;
        int &group = groupOfKey[DeviceIndex(item.deviceType) * kStations + item.station];
        if (group < 0) {
            group = int(groups.size());
            groups.push_back(Group{item.deviceType, {}});
        }
        if (offset >= 0)
            SplitIntoChunks(offset, item.count,
                            ChunkLength(item.deviceType, offset, maxBlockLength, true), i,
                            groups[size_t(group)].chunks);
    }
    RequestList readList;
    for (Group &group : groups) {
        // Newest first under each key, as the grouping has always held them.
        std::reverse(group.chunks.begin(), group.chunks.end());
        MergeGroup(group.chunks, group.deviceType, maxBlockLength, makeBlock, readList);
    }
    return readList;
}

} // namespace

void SplitIntoChunks(int start, int count, int length, int item, ChunkList &chunks)
{
    const int chunkLength = std::max(length, 1);
    for (int done = 0, i = 0; done < count; ++i) {
        const int part = std::min(chunkLength, count - done);
        chunks.push_back(Chunk{int(start + qint64(i) * chunkLength), part, item});
        done += part;
    }
}

void SortByStart(ChunkList &chunks)
{
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const Chunk &a, const Chunk &b) { return a.start < b.start; });
}

RebuildResult BuildReadList(const QList<ReadVarItem> &items, const RebuildSettings &settings)
{
    RebuildResult rebuilt;
    const int maxBlockLength = std::max(settings.maxBlockLength, 1);
    const BlockMaker makeBlock(items, settings);
    if (settings.multiStation) {
        rebuilt.readList = BuildMultiStation(items, makeBlock, maxBlockLength);
        rebuilt.result = int(rebuilt.readList.size());
    } else {
        rebuilt.readList = BuildSingleStation(items, makeBlock, settings.station, maxBlockLength);
    }
    return rebuilt;
}

} // namespace dvp
