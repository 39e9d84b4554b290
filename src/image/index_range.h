// Which elements of a run may be touched: the image arrays and the reply are
// never indexed outside, whatever a request says.
#pragma once

#include <algorithm>
#include <cstdint>

namespace dvp {

struct IndexRange {
    int begin = 0; // first element index of the run, inclusive
    int end = 0;   // exclusive; begin == end when none

    bool empty() const { return begin >= end; }
};

inline IndexRange MakeIndexRange(int64_t begin, int64_t end)
{
    if (begin >= end)
        return {};
    return {int(begin), int(end)};
}

// Elements i of [0, count) whose position first + stride * i lies in [0, size).
inline IndexRange IndicesInside(int64_t first, int64_t count, int64_t size, int stride = 1)
{
    const int64_t begin = first >= 0 ? 0 : (-first + stride - 1) / stride;
    const int64_t room = size - first;
    const int64_t end = room > 0 ? std::min<int64_t>(count, (room + stride - 1) / stride) : 0;
    return MakeIndexRange(begin, end);
}

// Elements i of [0, count), `width` characters each from `offset`, whose
// characters all lie in [0, size).
inline IndexRange CompleteElements(int64_t offset, int64_t count, int width, int64_t size)
{
    const int64_t begin = offset >= 0 ? 0 : (-offset + width - 1) / width;
    const int64_t room = size - offset;
    const int64_t end = room >= width ? std::min<int64_t>(count, room / width) : 0;
    return MakeIndexRange(begin, end);
}

inline IndexRange Intersect(IndexRange a, IndexRange b)
{
    return MakeIndexRange(std::max(a.begin, b.begin), std::min(a.end, b.end));
}

} // namespace dvp
