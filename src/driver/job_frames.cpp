#include "driver/job_frames.h"

void JobFrames::assign(const dvp::FrameList &frames)
{
    clear();
    if (frames.size() > dvp::kMaxJobFrames)
        return;
    for (const ComFrame &frame : frames)
        slots_[size_t(size_++)] = frame;
}

// An answered frame lets go of its bytes at once, as a removed entry does.
void JobFrames::pop_front()
{
    slots_[size_t(head_++)] = ComFrame{};
}

void JobFrames::clear()
{
    while (!empty())
        pop_front();
    head_ = 0;
    size_ = 0;
}
