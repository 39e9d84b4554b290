#include "lists/read_list_rebuild.h"

#include "device/address_text.h"
#include "device/device_map.h"
#include "device/range_check.h"
#include "lists/bit_groups.h"

#include <QMap>
#include <QPair>

#include <algorithm>
#include <array>
#include <iterator>

namespace dvp {

namespace {

// A pair cannot collide: station 255 of one device type stays apart from
// station 0 of the next.
using GroupKey = QPair<int, int>; // device type, station

VarRequest TemplateRequest(const RebuildSettings &settings)
{
    VarRequest request{};
    request.hostRef = -1;
    request.variantFlag = settings.frameVariant;
    request.requestTag = settings.requestTag;
    return request;
}

// Offset of an item that a station can be asked for, or -1.
int ItemOffset(const ReadVarItem &item, int station)
{
    const int offset = ConvertAddressText(item.deviceType, item.addressText);
    if (offset < 0 || !ReadableElements(station, item.deviceType, offset, item.count))
        return -1;
    return offset;
}

// Block length in list-form units, within what one read frame may ask for.
// A merged bit block may take one group more than its span needs, so its
// limit leaves room for that group.
int BlockLimit(int deviceType, int maxBlockLength)
{
    const int frameLimit = MaxReadUnits(deviceType) - (IsBitDevice(deviceType) ? 1 : 0);
    return std::min(maxBlockLength, frameLimit);
}

void FillFromItem(VarRequest &request, const ReadVarItem &item, int offset, int station)
{
    request.station = station;
    request.nameText = item.nameText;
    request.addressText = item.addressText;
    request.deviceType = item.deviceType;
    request.start = offset;
    request.count = item.count;
}

int ChunkLength(int deviceType, int maxBlockLength, bool multiStation)
{
    const int limit = BlockLimit(deviceType, maxBlockLength);
    if (IsBitDevice(deviceType))
        return 8 * limit;
    // A single-station DevCV32 chunk is half a block; never let it vanish.
    if (ElementKindOf(deviceType) == ElementKind::DoubleWord && !multiStation)
        return std::max(std::min(maxBlockLength / 2, limit), 1);
    return limit;
}

void MergeGroup(RequestList &list, int deviceType, int maxBlockLength, RequestList &readList)
{
    SortByStart(list);
    const int limit = BlockLimit(deviceType, maxBlockLength);
    if (IsBitDevice(deviceType))
        MergeBitRequests(list, 8 * limit, readList);
    else
        MergeWordRequests(list, limit, readList);
}

RequestList BuildSingleStation(const QList<ReadVarItem> &items, const RebuildSettings &settings,
                               int maxBlockLength)
{
    // Blocks by device, in the order of the device table.
    std::array<RequestList, std::size(kDeviceTable)> work;
    VarRequest request = TemplateRequest(settings);
    for (const ReadVarItem &item : items) {
        const int offset = ItemOffset(item, settings.station);
        if (offset < 0)
            continue;
        FillFromItem(request, item, offset, settings.station);
        SplitIntoChunks(item.count, ChunkLength(item.deviceType, maxBlockLength, false), request,
                        work[FindDevice(item.deviceType) - kDeviceTable]);
    }
    RequestList readList;
    for (size_t i = 0; i < work.size(); ++i)
        MergeGroup(work[i], kDeviceTable[i].deviceType, maxBlockLength, readList);
    return readList;
}

RequestList BuildMultiStation(const QList<ReadVarItem> &items, const RebuildSettings &settings,
                              int maxBlockLength)
{
    QMap<GroupKey, RequestList> groups;
    QList<GroupKey> keys; // in the order of first appearance
    VarRequest request = TemplateRequest(settings);
    for (const ReadVarItem &item : items) {
        const int offset = ItemOffset(item, item.station);
        if (offset < 0)
            continue;
        FillFromItem(request, item, offset, item.station);
        RequestList chunks;
        SplitIntoChunks(item.count, ChunkLength(item.deviceType, maxBlockLength, true), request,
                        chunks);
        const GroupKey key(item.deviceType, item.station);
        RequestList &group = groups[key];
        // Newest first under each key, as the grouping has always held them.
        for (const VarRequest &chunk : chunks)
            group.prepend(chunk);
        if (!keys.contains(key))
            keys.append(key);
    }
    RequestList readList;
    for (const GroupKey &key : keys)
        MergeGroup(groups[key], key.first, maxBlockLength, readList);
    return readList;
}

} // namespace

void SplitIntoChunks(int count, int length, VarRequest &request, RequestList &list)
{
    if (count <= 0)
        return;
    const int chunkLength = std::max(length, 1);
    const int first = request.start;
    for (int done = 0, i = 0; done < count; done += request.count, ++i) {
        request.start = int(first + qint64(i) * chunkLength);
        request.count = std::min(chunkLength, count - done);
        AppendRequest(list, request);
    }
}

void SortByStart(RequestList &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const VarRequest &a, const VarRequest &b) { return a.start < b.start; });
}

void MergeWordRequests(const RequestList &list, int limit, RequestList &readList)
{
    qint64 blockStart = 0;
    qint64 blockLength = 0;
    for (int i = 0; i < int(list.size()); ++i) {
        const VarRequest &request = list.at(i);
        const qint64 end = qint64(request.start) + request.count;
        if (i > 0) {
            const qint64 blockEnd = blockStart + blockLength;
            if (request.start < blockEnd && end <= blockEnd)
                continue;
            const qint64 span = end - blockStart;
            // No gap limit: a far request still joins while the span fits.
            if (span <= limit) {
                blockLength = span;
                readList.last().count = int(span);
                continue;
            }
        }
        AppendRequest(readList, request);
        blockStart = request.start;
        blockLength = request.count;
    }
}

void MergeBitRequests(const RequestList &list, int limitPoints, RequestList &readList)
{
    qint64 blockStart = 0;
    qint64 blockGroups = 0;
    for (int i = 0; i < int(list.size()); ++i) {
        const VarRequest &request = list.at(i);
        const qint64 end = qint64(request.start) + request.count;
        const int inGroup = request.start % 8;
        VarRequest block = request;
        block.start = request.start - inGroup;
        if (i == 0) {
            block.count = GroupsCovering(qint64(inGroup) + request.count);
        } else {
            const qint64 blockEnd = blockStart + 8 * blockGroups;
            if (request.start < blockEnd && end <= blockEnd)
                continue;
            const qint64 span = end - blockStart;
            if (span <= limitPoints) {
                blockGroups = GroupsWithSpare(request.deviceType, blockStart, span);
                readList.last().count = int(blockGroups);
                continue;
            }
            block.count = GroupsWithSpare(request.deviceType, block.start,
                                          qint64(inGroup) + request.count);
        }
        AppendRequest(readList, block);
        blockStart = block.start;
        blockGroups = block.count;
    }
}

RebuildResult BuildReadList(const QList<ReadVarItem> &items, const RebuildSettings &settings)
{
    RebuildResult rebuilt;
    const int maxBlockLength = std::max(settings.maxBlockLength, 1);
    if (settings.multiStation) {
        rebuilt.readList = BuildMultiStation(items, settings, maxBlockLength);
        rebuilt.result = int(rebuilt.readList.size());
    } else {
        rebuilt.readList = BuildSingleStation(items, settings, maxBlockLength);
    }
    return rebuilt;
}

} // namespace dvp
