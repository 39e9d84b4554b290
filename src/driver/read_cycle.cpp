#include "driver/read_cycle.h"

#include <utility>

ReadCycle::ReadCycle(dvp::RequestList blocks)
{
    blocks_.reserve(size_t(blocks.size()));
    for (VarRequest &request : blocks)
        blocks_.push_back(Block{std::move(request), {}, {}});
}

const dvp::FrameList &ReadCycle::frontFrames(dvp::FrameVariant variant)
{
    Block &block = blocks_[head_];
    if (block.variant != variant) {
        block.frames = dvp::EncodeReadFrames(block.request, variant);
        block.variant = variant;
    }
    return block.frames;
}

void ReadCycle::append(const VarRequest &block)
{
    // The back is just before the head: the end, while the head is first.
    if (head_ == 0) {
        blocks_.push_back(Block{block, {}, {}});
        return;
    }
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(head_), Block{block, {}, {}});
    ++head_;
}

void ReadCycle::swap(ReadCycle &other) noexcept
{
    blocks_.swap(other.blocks_);
    std::swap(head_, other.head_);
}

void ReadCycle::rotate()
{
    if (++head_ >= blocks_.size())
        head_ = 0;
}

dvp::RequestList ReadCycle::requests() const
{
    dvp::RequestList list;
    list.reserve(int(blocks_.size()));
    for (size_t i = 0; i < blocks_.size(); ++i)
        list.append(blocks_[(head_ + i) % blocks_.size()].request);
    return list;
}
