// Rebuild of the cyclic read list from the host's variable list: cut into
// chunks, sort, merge neighbours into blocks of at most MaxBlockLength, and
// never more than one read frame may ask for.
#pragma once

#include "lists/request_lists.h"

#include <vector>

namespace dvp {

struct RebuildSettings {
    int maxBlockLength = 1; // values below 1 are taken as 1
    int station = 0;        // single-station mode
    bool multiStation = false;
    int frameVariant = 0;
    int requestTag = 0;
};

struct RebuildResult {
    RequestList readList;
    int result = 0; // 0 in single-station mode, block count in multi-station mode
};

// A piece of one host item: elements (points, for the bit devices) from
// `start`. The request it stands for is made only if it opens a block.
struct Chunk {
    int start;
    int count;
    int item; // index in the host's item list
};
using ChunkList = std::vector<Chunk>;

// An item of `count` elements is cut into chunks of `length` (at least 1):
// how many, and chunk k of them, which starts k * length after `start`.
int ChunkCount(int count, int length);
Chunk NthChunk(int start, int count, int length, int item, int k);
// Stable: chunks of equal starts keep their order.
void SortChunks(Chunk *first, Chunk *last);

// Items naming no offset, no element, elements the PLC does not have, a
// station no frame carries or station 0 are skipped, and in the binary
// variant the 32-bit counters, which its replies carry only half of; merged bit blocks never reach
// past the device's last point.
RebuildResult BuildReadList(const QList<ReadVarItem> &items, const RebuildSettings &settings);

} // namespace dvp
