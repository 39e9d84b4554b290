// The cyclic read list: its blocks are read in turn, the head first, and
// each moves to the back once read. A block keeps the frames it was read
// with, so that a pass builds again only what a change of the frame
// variant asks for; whatever else the frames depend on is fixed in the
// block until the next rebuild.
#pragma once

#include "lists/request_lists.h"
#include "protocol/request_frames.h"

#include <optional>
#include <vector>

class ReadCycle {
public:
    ReadCycle() = default;
    explicit ReadCycle(dvp::RequestList blocks);

    bool isEmpty() const { return blocks_.empty(); }
    int size() const { return int(blocks_.size()); }
    const VarRequest &front() const { return blocks_[head_].request; }
    // The head block's frames in the variant asked for, built when the block
    // has none in it yet.
    const dvp::FrameList &frontFrames(dvp::FrameVariant variant);

    void append(const VarRequest &block);
    void swap(ReadCycle &other) noexcept;
    // The head goes to the back.
    void rotate();
    // The blocks in the order they will be read.
    dvp::RequestList requests() const;

private:
    struct Block {
        VarRequest request;
        dvp::FrameList frames;
        std::optional<dvp::FrameVariant> variant; // of `frames`; none before the first read
    };

    // blocks_[head_] is read next; the order wraps round from the end.
    std::vector<Block> blocks_;
    size_t head_ = 0;
};
