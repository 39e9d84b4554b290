// Arbitrary bytes from a client, cut into frames the way a connection cuts
// them and answered by a line of simulated stations, must never crash, hang
// or give a reply that is not one whole ASCII frame.
//
// Input: one byte of chunk size (the stream arrives in pieces of 1 + that
// value), then the stream itself.
#include "tools/sim/frame_splitter.h"
#include "tools/sim/plc_answer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void CheckReply(const QByteArray &reply)
{
    if (!reply.isEmpty() && (!reply.startsWith(':') || !reply.endsWith("\r\n")))
        std::abort();
}

dvpsim::PlcLine StationsOneAndTwo()
{
    dvpsim::PlcLine line;
    line.insert(1, dvpsim::PlcMemory());
    line.insert(2, dvpsim::PlcMemory());
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const int chunk = 1 + data[0];
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));
    dvpsim::PlcLine line = StationsOneAndTwo();

    // The whole stream as one request, as a caller of Answer may pass it.
    CheckReply(dvpsim::Answer(line, stream));
    CheckReply(dvpsim::AnswerWithException(line, stream, 4));

    dvpsim::FrameSplitter splitter;
    for (int at = 0; at < int(stream.size()); at += chunk) {
        splitter.append(stream.mid(at, chunk));
        for (QByteArray frame = splitter.takeFrame(); !frame.isEmpty();
             frame = splitter.takeFrame()) {
            CheckReply(dvpsim::Answer(line, frame));
            CheckReply(dvpsim::AnswerWithException(line, frame, 4));
        }
    }
    return 0;
}
