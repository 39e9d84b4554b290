// The life of a job. ComCommunication starts one when the frame queue is
// empty; each accepted reply takes its frame off the queue, a rejected one
// leaves it there to be resent; the job ends done once its last frame is
// answered, or abandoned once its retries are used up.
#pragma once

#include "dvp_driver.h"
#include "device/device_map.h"
#include "driver/job_frames.h"
#include "rules/frame_variant.h"

#include <atomic>
#include <cstdint>

enum JobKind : int32_t {
    JobCyclicRead = 0,
    JobWrite = 1,
    JobOnceRead = 2,
    JobNone = 100, // no job started yet
};

// Where a reply leaves the job.
enum class JobStep {
    FramesLeft,    // accepted; the job's next frame goes out next
    ResendPending, // rejected; the same frame goes out again
    Done,          // accepted, and it was the job's last frame
    Abandoned,     // rejected with no retry left
};

// Everything the start and the end of a job share. The host's record holds
// the rest, where its layout fixes them: JobFrameCount, CompletedFrameCount,
// RetryCount and ReadPassDone, written only where a job starts, takes a
// reply or ends, and where a rebuild starts a new pass.
struct JobState {
    JobFrames frames;
    JobKind kind = JobNone;
    // Of the job's own request: the result record may still describe an
    // earlier job when the job's list was emptied meanwhile.
    int32_t station = 0;
    int32_t hostCode = 0;
    int32_t hostRef = 0;
    // The encoding of the job's frames, which their replies are held to.
    dvp::FrameVariant variant = dvp::FrameVariant::Ascii;
    // Jobs each list started since the last cyclic read.
    int32_t writeBurst = 0;
    int32_t onceReadBurst = 0;
    // Cyclic reads ended in a row on the decoding path towards ReadPassDone.
    std::atomic<int32_t> readPassCount{0};
    // Set by a rejected reply, cleared by an accepted one.
    std::atomic<bool> communicationFailed{false};
    // The last rejected reply was the PLC's exception: its station answers,
    // so giving the job up loses nothing else queued for it.
    bool stationAnswered = false;
    // The write job's values went into the image when its frames were built.
    bool writeInImage = false;
};
