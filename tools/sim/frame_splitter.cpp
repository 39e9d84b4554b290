#include "tools/sim/frame_splitter.h"

#include "tools/sim/plc_ascii.h"
#include "tools/sim/plc_binary.h"

namespace dvpsim {

namespace {

// The longest Modbus ASCII frame; a start without LF that long is noise.
constexpr int kMaxAsciiFrame = 513;

} // namespace

void FrameSplitter::append(const QByteArray &bytes)
{
    buffer_.append(bytes);
}

QByteArray FrameSplitter::takeFrame()
{
    while (!buffer_.isEmpty()) {
        if (buffer_.at(0) == ':' && buffer_.size() < 2)
            return {};
        if (StartsAsciiFrame(buffer_)) {
            const int end = int(buffer_.indexOf('\n'));
            const int restart = int(buffer_.indexOf(':', 1));
            // A new start before the LF means the frame before it was cut.
            if (restart > 0 && (end < 0 || restart < end)) {
                buffer_.remove(0, restart);
                continue;
            }
            if (end < 0 && int(buffer_.size()) <= kMaxAsciiFrame)
                return {};
            if (end < 0) {
                buffer_.remove(0, 1);
                continue;
            }
            const QByteArray frame = buffer_.left(end + 1);
            buffer_.remove(0, end + 1);
            return frame;
        }
        if (int(buffer_.size()) < kBinaryLengthProbe)
            return {};
        const int length = BinaryFrameLength(buffer_);
        if (length > 0 && int(buffer_.size()) < length)
            return {};
        // A binary frame is only taken whole and intact, so that after noise
        // the stream falls back into step at the next good frame.
        const QByteArray frame = buffer_.left(length);
        if (length > 0 && DecodeBinaryFrame(frame)) {
            buffer_.remove(0, length);
            return frame;
        }
        buffer_.remove(0, 1);
    }
    return {};
}

} // namespace dvpsim
