#include "tools/sim/frame_splitter.h"

#include "tools/sim/plc_ascii.h"
#include "tools/sim/plc_binary.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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

// The index of the first LF before `limit`, or -1.
int LineFeedBefore(const QByteArray &bytes, int limit)
{
    const char *begin = bytes.constData();
    const char *found = std::find(begin, begin + limit, '\n');
    return found == begin + limit ? -1 : int(found - begin);
}

// The longest binary frame whose length byte has not wrapped.
constexpr int kShortBinaryFrame = 255;

// Checksums of long binary frames from running sums, made once per call:
// noise can claim a wrapped length at every few bytes, and summing each
// claim afresh would cost the whole claimed length per byte.
class RunningSums {
public:
    bool holds(const QByteArray &bytes, int at, int length)
    {
        if (sums_.empty()) {
            sums_.resize(std::size_t(bytes.size()) + 1, 0);
            for (int i = 0; i < int(bytes.size()); ++i)
                sums_[std::size_t(i) + 1] = uint8_t(sums_[std::size_t(i)] + uint8_t(bytes.at(i)));
        }
        const int last = at + length - 1;
        return uint8_t(sums_[std::size_t(last)] - sums_[std::size_t(at)])
            == uint8_t(bytes.at(last));
    }

private:
    std::vector<uint8_t> sums_; // [i]: low 8 bits of the sum of the first i bytes
};

} // namespace

void FrameSplitter::skipByte()
{
    ++consumed_;
    resyncing_ = true;
}

void FrameSplitter::append(const QByteArray &bytes)
{
    buffer_.append(bytes);
}

QByteArray FrameSplitter::takeFrame()
{
    // Bytes are skipped by moving an offset: removing them one at a time
    // would move the whole buffer per byte of noise.
    const QByteArray frame = nextFrame();
    buffer_.remove(0, consumed_);
    consumed_ = 0;
    return frame;
}

QByteArray FrameSplitter::nextFrame()
{
    RunningSums longChecksums;
    while (consumed_ < int(buffer_.size())) {
        const QByteArray pending = QByteArray::fromRawData(buffer_.constData() + consumed_,
                                                           int(buffer_.size()) - consumed_);
        if (pending.at(0) == ':' && pending.size() < 2)
            return {};
        if (StartsAsciiFrame(pending)) {
            // A new start before the LF means the frame before it was cut;
            // the LF is looked for up to that start only, so that a run of
            // starts costs one pass.
            const int restart = int(pending.indexOf(':', 1));
            const int end = LineFeedBefore(pending, restart > 0 ? restart : int(pending.size()));
            if (restart > 0 && end < 0) {
                consumed_ += restart;
                resyncing_ = true;
                continue;
            }
            if (end < 0 && int(pending.size()) <= kMaxAsciiFrame)
                return {};
            if (end < 0) {
                skipByte();
                continue;
            }
            const QByteArray frame(pending.constData(), end + 1);
            consumed_ += end + 1;
            resyncing_ = false;
            return frame;
        }
        if (int(pending.size()) < kBinaryLengthProbe)
            return {};
        // A binary frame is only taken whole and intact, so that after noise
        // the stream falls back into step at the next good frame. While out
        // of step, a complete ASCII frame further on beats waiting for bytes
        // that noise may have promised.
        const int length = BinaryFrameLength(pending);
        if (length > 0 && int(pending.size()) < length) {
            if (!resyncing_ || !HoldsLaterAsciiFrame(pending))
                return {};
        } else if (length > 0
                   && (length <= kShortBinaryFrame
                       || longChecksums.holds(buffer_, consumed_, length))) {
            const QByteArray frame(pending.constData(), length);
            if (DecodeBinaryFrame(frame)) {
                consumed_ += length;
                resyncing_ = false;
                return frame;
            }
        }
        skipByte();
    }
    return {};
}

} // namespace dvpsim
