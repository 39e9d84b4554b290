// When a write's values reach the image ahead of the PLC's reply: the one
// rule for every path a write takes.
#pragma once

#include "dvp_driver.h"
#include "rules/frame_variant.h"

namespace dvp {

enum class WriteMoment {
    Direct,     // SetRegisterData outside the queueing write mode: image only
    Queued,     // SetRegisterData has queued it for the PLC
    FrameBuilt, // its job has just built its frames
    Accepted,   // the PLC accepted its job, which did not put it in the image
};

bool WriteReachesImage(WriteMoment moment, const VarRequest &write, FrameVariant variant,
                       bool linkFailing);

} // namespace dvp
