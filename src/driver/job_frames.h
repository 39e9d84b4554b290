// The frame queue: the frames of the job under way, the head first. A job
// has one frame, or two for a range split at a segment boundary, all queued
// when it starts, so the queue is a fixed array that no exchange allocates.
#pragma once

#include "dvp_driver.h"
#include "protocol/frame_entry.h"

#include <array>

class JobFrames {
public:
    bool empty() const { return head_ == size_; }
    int size() const { return size_ - head_; }
    // Stays where it is until pop_front: the host holds a pointer to it.
    ComFrame &front() { return slots_[size_t(head_)]; }
    const ComFrame &front() const { return slots_[size_t(head_)]; }

    // Replaces the queue with the job's frames; queues nothing for more
    // than a job can have.
    void assign(const dvp::FrameList &frames);
    void pop_front();
    void clear();

private:
    std::array<ComFrame, dvp::kMaxJobFrames> slots_{};
    int head_ = 0;
    int size_ = 0;
};
