#include "tools/sim/frame_splitter.h"

#include "tools/sim/plc_ascii.h"
#include "tools/sim/plc_binary.h"

namespace dvpsim {

namespace {

// The longest Modbus ASCII frame; a start without LF that long is noise.
constexpr int kMaxAsciiFrame = 513;

// Whether a whole ASCII frame, ":" to LF, starts after the first byte. A LF
// after any later start is also after the first one, so one pass will do: a
// noisy client must not cost the line a scan per start per byte it sends.
bool HoldsLaterAsciiFrame(const QByteArray &buffer)
{
    int at = int(buffer.indexOf(':', 1));
    while (at > 0 && !StartsAsciiFrame(buffer.mid(at, 2)))
        at = int(buffer.indexOf(':', at + 1));
    return at > 0 && buffer.indexOf('\n', at) > at;
}

} // namespace

void FrameSplitter::skipByte()
{
    buffer_.remove(0, 1);
    resyncing_ = true;
}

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
                resyncing_ = true;
                continue;
            }
            if (end < 0 && int(buffer_.size()) <= kMaxAsciiFrame)
                return {};
            if (end < 0) {
                skipByte();
                continue;
            }
            const QByteArray frame = buffer_.left(end + 1);
            buffer_.remove(0, end + 1);
            resyncing_ = false;
            return frame;
        }
        if (int(buffer_.size()) < kBinaryLengthProbe)
            return {};
        // A binary frame is only taken whole and intact, so that after noise
        // the stream falls back into step at the next good frame. While out
        // of step, a complete ASCII frame further on beats waiting for bytes
        // that noise may have promised.
        const int length = BinaryFrameLength(buffer_);
        if (length > 0 && int(buffer_.size()) < length) {
            if (!resyncing_ || !HoldsLaterAsciiFrame(buffer_))
                return {};
        } else if (length > 0 && DecodeBinaryFrame(buffer_.left(length))) {
            const QByteArray frame = buffer_.left(length);
            buffer_.remove(0, length);
            resyncing_ = false;
            return frame;
        }
        skipByte();
    }
    return {};
}

} // namespace dvpsim
