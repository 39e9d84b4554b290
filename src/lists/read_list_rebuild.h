// Rebuild of the cyclic read list from the host's variable list: cut into
// chunks, sort, merge neighbours into blocks of at most MaxBlockLength, and
// never more than one read frame may ask for.
#pragma once

#include "lists/request_lists.h"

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

// Appends copies of `request` cut into chunks of `length` elements; the
// request is left with the values of the last chunk.
void SplitIntoChunks(int count, int length, VarRequest &request, RequestList &list);
void SortByStart(RequestList &list);
void MergeWordRequests(const RequestList &list, int limit, RequestList &readList);
void MergeBitRequests(const RequestList &list, int limitPoints, RequestList &readList);

// Items naming no offset, no element, elements the PLC does not have, or
// station 0 are skipped; merged bit blocks never reach past the device's
// last point.
RebuildResult BuildReadList(const QList<ReadVarItem> &items, const RebuildSettings &settings);

} // namespace dvp
